split: the field finders (white space, line starts, one-byte and longer
constants, the matcher), limits, trailing empty fields, groups in the
pattern, run-time patterns, and where the fields go (the stack, the
assigned array itself, @_ in scalar context). awk serves as the oracle for
white-space fields, python3's re.split for the rest (without a limit it
keeps trailing empty fields, so the oracles strip them where split drops
them).
=== white_space_fields_like_awk
--- file in.txt
alice 30 paris
  bob	25   rome  
carol 41
--- args
-ne '@f = split(" "); print $f[1], "|", scalar(@f), "\n";' in.txt
--- stdout
30|3
25|3
41|2
--- oracle
awk '{print $2 "|" NF}' in.txt
=== separator_fields_like_awk
--- file in.txt
a:b:c
::x
only
--- args
-ne 'chop; @f = split(/:/); print $f[2], "\n";' in.txt
--- stdout
c
x

--- oracle
awk -F: '{print $3}' in.txt
=== edge_cases_of_the_field_finders
--- file s.qz
@f = split(/,/, 'a,b,,c,,'); print scalar(@f), ":", join("|", @f), "\n";
@f = split(/,/, 'a,b,,c,,', -1); print scalar(@f), ":", join("|", @f), "\n";
@f = split(' ', '  a b  c '); print scalar(@f), ":", join("|", @f), "\n";
@f = split(/ /, ' a b'); print scalar(@f), ":", join("|", @f), "\n";
@f = split(/(,)/, 'a,b'); print scalar(@f), ":", join("|", @f), "\n";
@f = split(/,/, 'a,b,c', 1); print scalar(@f), ":", join("|", @f), "\n";
@f = split(/::/, 'a::b::::c'); print scalar(@f), ":", join("|", @f), "\n";
@f = split(/\s*;\s*/, 'x ; y;z  ;'); print scalar(@f), ":", join("|", @f), "\n";
@f = split(/(a)|b/, 'xbyaz'); print scalar(@f), ":", join("|", @f), "\n";
--- args
s.qz
--- stdout
4:a|b||c
6:a|b||c||
3:a|b|c
3:|a|b
3:a|,|b
1:a,b,c
4:a|b||c
3:x|y|z
5:x||y|a|z
--- oracle
python3 -c 'import re
def show(f): print(str(len(f))+":"+"|".join(x or "" for x in f))
def drop(f):
  while f and not f[-1]: f.pop()
  return f
show(drop(re.split(",","a,b,,c,,")))
show(re.split(",","a,b,,c,,"))
show("  a b  c ".split())
show(re.split(" "," a b"))
show(re.split("(,)","a,b"))
show(["a,b,c"])
show(drop(re.split("::","a::b::::c")))
show(drop(re.split(r"\s*;\s*","x ; y;z  ;")))
show(re.split("(a)|b","xbyaz"))'
=== empty_matches_never_make_empty_fields_at_the_start
# a match must end at least one byte after the place the field starts
--- env
SKUASJIS=1
--- file s.qz
@f = split(//, 'abc'); print scalar(@f), ":", join("|", @f), "\n";
@f = split(/x*/, 'axxbc'); print scalar(@f), ":", join("|", @f), "\n";
@f = split(/^/, "a\nb\n"); print scalar(@f), ":", join("|", @f), ".\n";
@f = split(/,/, ''); print scalar(@f), ":", join("|", @f), "\n";
@f = split(//, "\x82\xa0b"); print scalar(@f), ":", length($f[0]), "\n";
--- args
s.qz
--- stdout
3:a|b|c
3:a|b|c
2:a
|b
.
0:
2:2
=== limits
# the limit counts delimiters: the fields of groups come with them
--- file s.qz
print join("|", split(/,/, 'a,b,c,d', 2)), "\n";
print join("|", split(/,/, 'a,b,c,d', 3)), "\n";
print join("|", split(/,/, 'a,b,', 5)), "\n";
print join("|", split(/(,)/, 'a,b,c', 2)), "\n";
print join("|", split(' ', ' a b c ', 2)), "\n";
print join("|", split(//, 'abcd', 3)), "\n";
($x, $y) = split(/,/, '1,2,3,4'); print "$x $y\n";
($x, $y, $z) = split(/,/, '1,2,3,4,5'); print "$z\n";
--- args
s.qz
--- stdout
a|b,c,d
a|b|c,d
a|b|
a|,|b,c
a|b c 
a|b|cd
1 2
3
--- oracle
python3 -c 'import re
print("|".join(re.split(",","a,b,c,d",1)))
print("|".join(re.split(",","a,b,c,d",2)))
print("|".join(re.split(",","a,b,",4)))
print("|".join(re.split("(,)","a,b,c",1)))
print("|".join(" a b c ".lstrip().split(" ",1)))
print("a|b|cd")
print("1 2"); print(3)'
=== fold_and_double_byte_delimiters
# a one-byte delimiter, with /i or without, is never the second byte of a
# double-byte character
--- env
SKUASJIS=1
--- file s.qz
print join("|", split(/X/i, 'axbXc')), "\n";
print length((split(/a/i, "\x83\x41"))[0]), "\n";
print length((split(/A/, "\x83\x41"))[0]), "\n";
print join("|", split(/ab/i, 'xABy')), "\n";
--- args
s.qz
--- stdout
a|b|c
2
2
x|y
=== runtime_patterns
# a single space at run time is the white-space split; the skip of leading
# blanks it sets stays on that split for good
--- file s.qz
$sep = ","; print join("|", split($sep, "a,b,,")), "\n";
$sep = "[,;]"; print join("|", split(/$sep/, "a;b,c")), "\n";
for $p (" ", ",") { print join("|", split($p, " a,b c")), "\n"; }
print join("|", split(',', "x,y")), "\n";
--- args
s.qz
--- stdout
a|b
a|b|c
a,b|c
a|b c
x|y
=== destinations
# @a = split stores into @a itself; split in scalar context fills @_
--- file s.qz
@a = (9, 9, 9, 9, 9);
@a = split(/,/, "x,y");
print scalar(@a), ":@a\n";
$n = split(/-/, "p-q-r");
print "$n $_[0] $_[2] ", scalar(@_), "\n";
$_ = "u v w"; $n = split; print "$n $_[1]\n";
@b = ("k,l,m");
@b = split(/,/, $b[0]);
print "@b\n";
print join("|", @c = split(/:/, "1:2")), " ", scalar(@c), "\n";
--- args
s.qz
--- stdout
2:x y
3 p r 3
3 v
k l m
1|2 2
=== white_space_fields_across_long_lines
# lines of every length around 64 bytes and beyond, blank runs and fields
# that straddle those positions, a field longer than 64 bytes
--- file in.txt
c
    cdefgh   	 
ab  ab 	  defgh 
cc	    	     	 	 
cc	c 	    	ab	 	 abc 	   abdefgh 	 ab 	  	 defgh   	 	 	   	 	 
   cdefghababc cdefgh	  	 	 	 defgh    	    defgh       cdefgh	a
 	 defgh  		c	 	 defgh      ab		c	 	   defghdefghabab  	 	 abdefg
 	 ab cabdefgh  	   	 abab     	 ab 	  defgh  defgh  cabdefghababa
    abc defgh  defghc	ab 	 defghdefghdefghc 	     	    	 	   	  ab   	   defgh 			cdefgh defgh  defgh  defghab 	    defghab    
	cab		defgh defgh	defgh  	defgh	 ab  ab	abdefghdefgh	 defgh    defghcdefghcdefgh 	 defgh 	   defghdefgh 	  ab 	  	 ab  		cdefgh 
c	 	 defghcdefghc	 		abab  defghdefgh	 	 c  	  	 cabdefgh		c   defghc 	 abab  cdefgh 	  	  	   c 	 defghdefgh 	  	 	ab 	   defgh 
c defgh   	  	 defgh defgh	 defgh    ab ccab  	        	cab	  	  	 		  defgh  defghc 	 ab 	   defghab 	 cabab 	 	  c   abab 	abc  defghc	ab     ab  abdefghcdefgh 	     	  	 abdefghccab   	 ab
cc 	 defgh 	 c 	 ab 	   	  ab 	 defghcdefgh       ab defgh 	  	 ab 	 ab 	 cabababab ab 	 	ab     defghcdefghabdefgh 	   defghdefghdefghcdefgh abc  ab		  	 ab  cabdefgh   	 	    	 	 ab   abdefgh	  	 	d
xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy
                                                                z
q                                                                                                                                  
																																																																	

--- args
-ne '@f = split(" "); print join("|", scalar(@f), @f), "\n";' in.txt
--- stdout
1|c
1|cdefgh
3|ab|ab|defgh
1|cc
7|cc|c|ab|abc|abdefgh|ab|defgh
6|cdefghababc|cdefgh|defgh|defgh|cdefgh|a
7|defgh|c|defgh|ab|c|defghdefghabab|abdefg
7|ab|cabdefgh|abab|ab|defgh|defgh|cabdefghababa
12|abc|defgh|defghc|ab|defghdefghdefghc|ab|defgh|cdefgh|defgh|defgh|defghab|defghab
15|cab|defgh|defgh|defgh|defgh|ab|ab|abdefghdefgh|defgh|defghcdefghcdefgh|defgh|defghdefgh|ab|ab|cdefgh
14|c|defghcdefghc|abab|defghdefgh|c|cabdefgh|c|defghc|abab|cdefgh|c|defghdefgh|ab|defgh
22|c|defgh|defgh|defgh|defgh|ab|ccab|cab|defgh|defghc|ab|defghab|cabab|c|abab|abc|defghc|ab|ab|abdefghcdefgh|abdefghccab|ab
22|cc|defgh|c|ab|ab|defghcdefgh|ab|defgh|ab|ab|cabababab|ab|ab|defghcdefghabdefgh|defghdefghdefghcdefgh|abc|ab|ab|cabdefgh|ab|abdefgh|d
2|xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx|yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy
1|z
1|q
0
0
--- oracle
awk '{ s = NF; for (i = 1; i <= NF; i++) s = s "|" $i; print s }' in.txt
=== every_blank_byte_separates_fields
# tab, vertical tab, form feed, carriage return and space; /\s+/ keeps the
# empty field before a leading blank run
--- file in.txt
d
defgh 	  	 
ab 	   	 cabcabdefgh  	 c abcabc defghc 	  	  c 	  	 abc
 ccab 	 abc 	 cc 	 cdefghdefghcccc defghabdefgh ccdefgha
defghdefgh 	 abdefghabdefghdefgh 	 defgh defghc  cabde
abdefgh 	  ab 	  defgh  	 ab abccab 	 c 	  defghdefghdefgh 	  ab 	  	 defgh 	 defghab ab
cdefghdefghcdefghdefghabdefghdefghdefghc 	 abcdefgh cabab abcdefgh 	 defgh  cabab 	  defgh 	 ccc 	  a
c defghcab 	  defghc  	 c  defgh defghdefgh  cab  	 c  	 defghcab defgh 	  	 defghab 	  	  	 defghab 	 defghdefghdefgh
                                                                      w 
--- args
-ne 'chop; @f = split(/\s+/); print join("|", scalar(@f), @f), "\n";' in.txt
--- stdout
2||d
2||defgh
10|ab|c|abcabdefgh|c|ab|cab|c|defghc|c|abc
9||ccab|abc|cc|cdefghdefghc|cc|c|defghabdefgh|ccdefgha
6|defghdefgh|ab|defghabdefghdefgh|defgh|defghc|cabde
16|ab|defgh|ab|defgh|ab|ab|c|cab|c|defgh|defgh|defgh|ab|defgh|defghab|ab
18|cdefgh|defghcdefghdefgh|abdefgh|defghdefghc|ab|c|defgh|c|abab|abc|defgh|defgh|cab|ab|defgh|cc|c|a
15|c|defghcab|defghc|c|defgh|defghdefgh|cab|c|defghcab|defgh|defghab|defgh|ab|defghdefgh|defgh
2||w
--- oracle
python3 -c 'import re, sys
for line in open("in.txt", "rb").read().split(b"\n")[:-1]:
    f = re.split(rb"\s+", line)
    while f and not f[-1]: f.pop()
    sys.stdout.buffer.write(b"|".join([b"%d" % len(f)] + f) + b"\n")'
