The transliteration operator tr/// and y///: the byte table with every
flag combination, the double-byte pair list with every flag combination
(SKUASJIS=1), byte mode, the count as result (a 16-bit count in the
default mode), the yes/no of !~, and what the rewrite does to the subject
(the cached number goes, the result may be longer than the subject).
Coreutils tr serves as the oracle for the texts where its flags mean the
same (-d, -s with one set, -c, -cd, -cs); the counts come from counting.
=== byte_table_texts_like_coreutils_tr
--- file t.qz
@t = ('hello,  wOOrld', 'aabbcc', '');
for $t (@t) {
  $_ = $t; tr/a-y/b-z/; print "$_\n";
  $_ = $t; tr/a-c//d;   print "$_\n";
  $_ = $t; tr/a-z//s;   print "$_\n";
  $_ = $t; tr/a-z//cd;  print "$_\n";
  $_ = $t; y/a-z/_/c;   print "$_\n";
  $_ = $t; tr/a-z/_/cs; print "$_\n";
}
--- args
t.qz
--- stdout
ifmmp,  xOOsme
hello,  wOOrld
helo,  wOOrld
hellowrld
hello___w__rld
hello_w_rld
bbccdd

abc
aabbcc
aabbcc
aabbcc






--- oracle
for t in 'hello,  wOOrld' aabbcc ''; do for a in 'a-y b-z' '-d a-c' '-s a-z' '-cd a-z' '-c a-z _' '-cs a-z _'; do printf %s "$t" | tr $a; echo; done; done
=== byte_table_counts_for_every_flag
# a deleted byte counts; with d the search bytes past the replacement list
# are deleted; with s a run of one replacement is written once
--- file t.qz
@t = ('hello,  wOOrld', 'aabbcc', '');
for $t (@t) {
  $_ = $t; $n = tr/a-y/b-z/;   print "$n [$_]\n";
  $_ = $t; $n = tr/a-c//d;     print "$n [$_]\n";
  $_ = $t; $n = tr/a-z//s;     print "$n [$_]\n";
  $_ = $t; $n = tr/a-z//cd;    print "$n [$_]\n";
  $_ = $t; $n = tr/a-z/_/c;    print "$n [$_]\n";
  $_ = $t; $n = tr/a-z/_/cs;   print "$n [$_]\n";
  $_ = $t; $n = tr/lo/x/ds;    print "$n [$_]\n";
  $_ = $t; $n = tr/a-k/AB/d;   print "$n [$_]\n";
  $_ = $t; $n = tr/a-z/_/cds;  print "$n [$_]\n";
  $_ = $t; $n = tr/lo/0/s;     print "$n [$_]\n";
}
--- args
t.qz
--- stdout
9 [ifmmp,  xOOsme]
0 [hello,  wOOrld]
9 [helo,  wOOrld]
5 [hellowrld]
5 [hello___w__rld]
5 [hello_w_rld]
4 [hex,  wOOrxd]
3 [llo,  wOOrl]
5 [hellowrld]
4 [he0,  wOOr0d]
6 [bbccdd]
6 []
6 [abc]
0 [aabbcc]
0 [aabbcc]
0 [aabbcc]
0 [aabbcc]
6 [AABB]
0 [aabbcc]
0 [aabbcc]
0 []
0 []
0 []
0 []
0 []
0 []
0 []
0 []
0 []
0 []
=== edge_cases_of_the_operator
# the replacement list defaults to the search list; !~ answers "1" when
# nothing was translated; a squeeze writes the first NUL replacement
--- file t.qz
$s = 'hello'; $n = ($s =~ tr/a-y/b-z/); print "$s $n\n";
$_ = 'ABCabc'; $n = tr/a-z//; print "$_ $n\n";
$_ = 'abcd'; $n = tr/a-c//d; print "$_ $n\n";
$_ = 'aabbcc'; $n = tr/a-z//s; print "$_ $n\n";
$_ = 'abc'; print "[", ($_ !~ tr/x//), "] [", ($_ !~ tr/a//), "]\n";
@a = ('one', 'two'); $a[1] =~ y/a-z/A-Z/; print "@a\n";
$_ = "a\0\0ab"; $n = tr/a/\0/s; print $n, " ", length($_), " "; tr/\0/0/; print "$_\n";
--- args
t.qz
--- stdout
ifmmp 5
ABCabc 3
d 3
abc 6
[1] []
one TWO
2 5 0000b
=== the_cached_number_goes_with_the_rewrite
--- file t.qz
$x = "12"; $x += 0; $x =~ tr/12/34/; $x += 0; print "$x\n";
$y = 15; $y =~ tr/1/9/; print $y + 1, "\n";
$z = 7; $z .= ""; $z =~ tr/0-9/a-j/; print "$z\n";
--- args
t.qz
--- stdout
34
96
h
=== pair_list_with_every_flag
# 漢 (\x8A\xBF) in the search list makes a pair list; c selects the
# characters not listed, which take the first pair's replacement; with d an
# empty replacement deletes; a character left alone ends a squeezed run
--- env
SKUASJIS=1
--- file t.qz
$t = "\x8a\xbf\x8a\xbfa\x8e\x9a\x8a\xbf1\x8a\xbf";
$_ = $t; $n = tr/\x8a\xbf/\x8e\x9a/;    print "$n $_\n";
$_ = $t; $n = tr/\x8a\xbf//;            print "$n $_\n";
$_ = $t; $n = tr/\x8a\xbf/x/c;          print "$n $_\n";
$_ = $t; $n = tr/\x8a\xbf//d;           print "$n $_\n";
$_ = $t; $n = tr/\x8a\xbf//cd;          print "$n $_\n";
$_ = $t; $n = tr/\x8a\xbf/x/s;          print "$n $_\n";
$_ = $t; $n = tr/\x8a\xbf/x/cs;         print "$n $_\n";
$_ = $t; $n = tr/\x8a\xbf\x8e\x9a/x/ds; print "$n $_\n";
$_ = $t; $n = tr/\x8a\xbf//cds;         print "$n $_\n";
$_ = $t; $n = tr/\x8a\xbfa/xy/;          print "$n $_\n";
--- args
t.qz
--- stdout escaped
4 \x8E\x9A\x8E\x9Aa\x8E\x9A\x8E\x9A1\x8E\x9A
4 \x8A\xBF\x8A\xBFa\x8E\x9A\x8A\xBF1\x8A\xBF
3 \x8A\xBF\x8A\xBFxx\x8A\xBFx\x8A\xBF
4 a\x8E\x9A1
3 \x8A\xBF\x8A\xBF\x8A\xBF\x8A\xBF
4 xa\x8E\x9Ax1x
3 \x8A\xBF\x8A\xBFx\x8A\xBFx\x8A\xBF
5 xax1x
3 \x8A\xBF\x8A\xBF\x8A\xBF\x8A\xBF
5 xxy\x8E\x9Ax1x
=== the_same_lists_as_bytes_with_shift_jis_off
# every byte is a character of its own: a byte table
--- env
SKUASJIS=0
--- file t.qz
$t = "\x8a\xbf\x8a\xbfa\x8e\x9a\x8a\xbf1\x8a\xbf";
$_ = $t; $n = tr/\x8a\xbf/\x8e\x9a/;    print "$n $_\n";
$_ = $t; $n = tr/\x8a\xbf//;            print "$n $_\n";
$_ = $t; $n = tr/\x8a\xbf/x/c;          print "$n $_\n";
$_ = $t; $n = tr/\x8a\xbf//d;           print "$n $_\n";
$_ = $t; $n = tr/\x8a\xbf//cd;          print "$n $_\n";
$_ = $t; $n = tr/\x8a\xbf/x/s;          print "$n $_\n";
$_ = $t; $n = tr/\x8a\xbf/x/cs;         print "$n $_\n";
$_ = $t; $n = tr/\x8a\xbf\x8e\x9a/x/ds; print "$n $_\n";
$_ = $t; $n = tr/\x8a\xbf//cds;         print "$n $_\n";
$_ = $t; $n = tr/\x8a\xbfa/xy/;          print "$n $_\n";
--- args
t.qz
--- stdout escaped
8 \x8E\x9A\x8E\x9Aa\x8E\x9A\x8E\x9A1\x8E\x9A
8 \x8A\xBF\x8A\xBFa\x8E\x9A\x8A\xBF1\x8A\xBF
4 \x8A\xBF\x8A\xBFxxx\x8A\xBFx\x8A\xBF
8 a\x8E\x9A1
4 \x8A\xBF\x8A\xBF\x8A\xBF\x8A\xBF
8 xa\x8E\x9Ax1x
4 \x8A\xBF\x8A\xBFx\x8A\xBFx\x8A\xBF
10 xxax1x
4 \x8A\xBF\x8A\xBF\x8A\xBF\x8A\xBF
9 xyxyy\x8E\x9Axy1xy
=== double_bytes_in_the_byte_table
# a range of double-byte characters; the plain table leaves a double-byte
# character whole even when its second byte ("a") is listed, byte mode (B)
# looks at each byte; a lone lead byte at the end is a character of its
# own; with d or s a mapped lead byte takes its second byte along (counted)
--- env
SKUASJIS=1
--- file t.qz
$_ = "\x88\x9f1\x8a\xbf\x8a\xc0"; $n = tr/\x88\x9f-\x8a\xbf/x/; print "$n $_\n";
$_ = "ab\x83\x61"; $n = tr/a-z/A-Z/;  print "$n $_\n";
$_ = "ab\x83\x61"; $n = tr/a-z/A-Z/B; print "$n $_\n";
$_ = "ab\x8a";     $n = tr/a\x8a/x!/; print "$n $_\n";
$_ = "a\x8a\xbf";  $n = tr/a/\x8e\x9a/; print "$n $_\n";
$_ = "x\x8a\xbfy"; $n = tr/\x8a/-/d; print "$n $_\n";
$_ = "x\x8a\xbfy"; $n = tr/\x8a/-/s; print "$n $_\n";
--- args
t.qz
--- stdout escaped
2 x1x\x8A\xC0
2 AB\x83a
3 AB\x83A
2 xb!
1 \x8E\x9A\x8A\xBF
2 x-y
2 x-y
=== forty_thousand_bytes_count_in_sixteen_bits
# the work buffer is the subject's size, so 40,000 bytes are rewritten; the
# count is a 16-bit count: 40,000 reads as -25,536
--- mode default
--- file t.qz
$x = ("a" x 20000) . ("a" x 20000);
$n = ($x =~ tr/a/b/); print "$n ", length($x), " ", substr($x, 0, 3), substr($x, -3), "\n";
$n = ($x =~ tr/b//d); print "$n ", length($x), "\n";
--- args
t.qz
--- stdout
-25536 40000 bbbbbb
-25536 0
=== forty_thousand_bytes_count_in_wide_mode
--- mode wide
--- file t.qz
$x = ("a" x 20000) . ("a" x 20000);
$n = ($x =~ tr/a/b/); print "$n ", length($x), " ", substr($x, 0, 3), substr($x, -3), "\n";
$n = ($x =~ tr/b//d); print "$n ", length($x), "\n";
--- args
t.qz
--- stdout
40000 40000 bbbbbb
40000 0
--- oracle
python3 -c 's="a"*40000; t=s.replace("a","b"); print(40000, len(t), t[:3]+t[39997:]); print(t.count("b"), len(t.replace("b","")))'
=== a_longer_result_grows_up_to_the_string_limit
# double-byte replacements double the text: 65,534 bytes fit, a result of
# 65,535 bytes and its terminating byte reach the limit
--- mode default
--- env
SKUASJIS=1
--- file t.qz
$x = ("a" x 20000) . ("a" x 12767); $n = ($x =~ tr/a/\x8a\xbf/); print "$n ", length($x), "\n";
$x = ("a" x 20000) . ("a" x 12767) . "b"; $n = ($x =~ tr/a/\x8a\xbf/); print "not reached\n";
--- args
t.qz
--- stdout
32767 65534
--- stderr
Allocation too large: 10000
--- status
1
=== a_longer_result_in_wide_mode
--- mode wide
--- env
SKUASJIS=1
--- file t.qz
$x = ("a" x 20000) . ("a" x 12767); $n = ($x =~ tr/a/\x8a\xbf/); print "$n ", length($x), "\n";
$x = ("a" x 20000) . ("a" x 20000) . "b"; $n = ($x =~ tr/a/\x8a\xbf/); print "$n ", length($x), " ", substr($x, 79998), "\n";
--- args
t.qz
--- stdout escaped
32767 65534
40000 80001 \x8A\xBFb
