The substitution operator s///: counts, the in-place and rebuild rewrites,
global replacement with the empty-match rule, interpolated replacements,
flags, and what the rewrite does to the subject (its cached number, its
front cut, its set magic). sed -E and python3's re serve as oracles where
they mean the same thing; python3's re.subn follows the same empty-match
rule (an empty match is not taken twice at one position, but may follow a
non-empty match directly), sed does not, so empty-match cases use python3.
=== count_and_result_single_and_global
--- file s.qz
$_ = "aaa"; $n = s/a/b/; print "$n $_\n";
$_ = "aaa"; $n = s/a/b/g; print "$n $_\n";
$_ = "aaa"; $n = s/x/b/g; print "[$n] $_\n";
$n = s/x/b/; print $n + 5, "\n";
--- args
s.qz
--- stdout
1 baa
3 bbb
[0] aaa
5
--- oracle
python3 -c 'import re;[print(*reversed(re.subn(p,"b","aaa",count=c))) for p,c in (("a",1),("a",0))];print("[0] aaa");print(5)'
=== empty_matches_step_one_position
# after an empty match the next match must end further on
--- file s.qz
@t = ("abc", "", "axc", "xxa", "abcx");
for $t (@t) { $_ = $t; $n = s/x*/-/g; print "$n $_\n"; }
$_ = "abc"; $n = s/b*/-/g; print "$n $_\n";
$_ = "abc"; $n = s/$/!/g; print "$n $_\n";
--- args
s.qz
--- stdout
4 -a-b-c-
1 -
4 -a--c-
3 --a-
5 -a-b-c--
4 -a--c-
1 abc!
--- oracle
python3 -c 'import re
for t in ("abc","","axc","xxa","abcx"): r=re.subn("x*","-",t); print(r[1],r[0])
r=re.subn("b*","-","abc"); print(r[1],r[0])
r=re.subn("$","!","abc"); print(r[1],r[0])'
=== digit_runs_like_sed
--- file in.txt
GET /api/v1/users/12345 200 5123
no digits here
7
a1b22c333d
  0099 trailing 42
--- args
-pe 's/[0-9]+/#/g;' in.txt
--- stdout
GET /api/v#/users/# # #
no digits here
#
a#b#c#d
  # trailing #
--- oracle
sed -E 's/[0-9]+/#/g' in.txt
=== first_match_per_line_like_sed
--- file in.txt
one two three
twofold two
no match
two
--- args
-pe 's/two/2/;' in.txt
--- stdout
one 2 three
2fold two
no match
2
--- oracle
sed -E 's/two/2/' in.txt
=== print_if_substituted_like_sed
# the statement's quick check finds "foo" first; the substitution
# consumes that hint
--- file in.txt
a foo b
nothing
foofoo
xfoo
--- args
-ne 'print if s/foo/bar/;' in.txt
--- stdout
a bar b
barfoo
xbar
--- oracle
sed -En 's/foo/bar/p' in.txt
=== groups_in_replacement_like_sed
--- file in.txt
alice@example bob@test
x@y
nothing at all
--- args
-pe 's/([a-z]+)@([a-z]+)/$2 at $1/g;' in.txt
--- stdout
example at alice test at bob
y at x
nothing at all
--- oracle
sed -E 's/([a-z]+)@([a-z]+)/\2 at \1/g' in.txt
=== replacement_evaluated_after_each_match
--- file s.qz
$_ = "hello big world"; $n = s/(\w+)/<$1>/g; print "$n $_\n";
$_ = "abcdef"; $n = s/(\w)(\w)/$2$1/g; print "$n $_\n";
$_ = "ab1"; $n = s/([a-z])([0-9])?/[$1|$2]/g; print "$n $_\n";
--- args
s.qz
--- stdout
3 <hello> <big> <world>
3 badcfe
2 [a|][b|1]
--- oracle
python3 -c 'import re
for p,r,t in ((r"(\w+)",r"<\1>","hello big world"),(r"(\w)(\w)",r"\2\1","abcdef"),(r"([a-z])([0-9])?",lambda m:"[%s|%s]"%(m[1],m[2] or ""),"ab1")):
  x=re.subn(p,r,t); print(x[1],x[0])'
=== constant_replacement_from_a_variable
# the replacement names no match variable: it is taken once
--- file s.qz
$r = "<>"; $_ = "a.b.c"; $n = s/\./$r/g; print "$n $_\n";
$r = ""; $_ = "a.b.c"; $n = s/\./$r/g; print "$n $_\n";
$r = "-"; $_ = "a..b"; $n = s/\.\./$r/; print "$n $_\n";
$_ = "axb"; $n = s/x/$_/g; print "$n $_\n";
--- args
s.qz
--- stdout
2 a<>b<>c
2 abc
1 a-b
1 aaxbb
=== replacement_code_may_change_the_subject
# a constant replacement is evaluated once, before matching; an evaluated
# one after each match, on a private copy of the subject, which takes the
# result at the end whatever the replacement did to it
--- file s.qz
@a = ("p", "q"); $i = 0;
$_ = "x.x"; $n = s/x/$a[$i++]/g; print "$n $_ $i\n";
$_ = "x.x"; $n = s/x/$a[($_ = "xxzz") && 0]/g; print "$n $_\n";
$_ = "a.b"; $n = s/(\w)/$a[($_ = "zz" x 300) && 0]$1/g; print "$n $_\n";
$x = "aaaa"; $n = $x =~ s!(a)!$a[($x =~ s/a/zzzzzzzzzzzzzz/g) && 0]$1!g; print "$n $x\n";
# the empty pattern inside matches with this very substitution's regex
$_ = "abab"; $n = s!(a)!$a[("xa" =~ //) + 0]<$1>!g; print "$n $_\n";
--- args
s.qz
--- stdout
2 p.p 1
2 ppzz
2 pa.pb
4 papapapa
2 q<a>bq<a>b
=== in_place_branches_keep_later_appends_right
# a replacement no longer than the match rewrites in place: from the end
# when fewer bytes follow the match, else by cutting the front off
--- file s.qz
$_ = "abcdefXY"; s/ef/Z/; $_ .= "!"; print length($_), " $_\n";
$_ = "aXYbcdef"; s/XY/Z/; $_ .= "!"; print length($_), " $_\n";
$_ = "XYabc"; s/XY/Z/; $_ .= "!"; print length($_), " $_\n";
$_ = "XYabc"; s/XY//; $_ .= "!"; print length($_), " $_\n";
$_ = "XYabc"; s/XY//; s/ab/-/; $_ = "=" . $_ . "="; print length($_), " $_\n";
$_ = "aaXXbbbbbbbb"; s/XX/Y/; s/a/b/g; print substr($_, 1, 3), " $_\n";
--- args
s.qz
--- stdout
8 abcdZXY!
8 aZbcdef!
5 Zabc!
4 abc!
4 =-c=
bYb bbYbbbbbbbb
--- oracle
python3 -c 'import re
for t,p,r in (("abcdefXY","ef","Z"),("aXYbcdef","XY","Z"),("XYabc","XY","Z"),("XYabc","XY","")): u=re.sub(p,r,t,count=1)+"!"; print(len(u),u)
u="="+re.sub("ab","-",re.sub("XY","","XYabc",count=1),count=1)+"="; print(len(u),u)
u=re.sub("a","b",re.sub("XX","Y","aaXXbbbbbbbb",count=1)); print(u[1:4],u)'
=== global_in_place_keeps_previous_byte
# "^", \b and \B after a replacement judge by the original text
--- file s.qz
$_ = "xxx"; $n = s/\bx/-/g; print "$n $_\n";
$_ = "xxx"; $n = s/\Bx/-/g; print "$n $_\n";
$_ = "xx yx"; $n = s/x\b/-/g; print "$n $_\n";
$* = 1;
$_ = "xxx"; $n = s/^x/\n/g; print "$n [$_]\n";
$_ = "xa\nxb"; $n = s/^x/-/g; print "$n [$_]\n";
$* = 0;
$_ = "xa\nxb"; $n = s/^x/-/g; print "$n [$_]\n";
--- args
s.qz
--- stdout
1 -xx
2 x--
2 x- y-
1 [
xx]
2 [-a
-b]
1 [-a
xb]
--- oracle
python3 -c 'import re
for p,r,t in ((r"\bx","-","xxx"),(r"\Bx","-","xxx"),(r"x\b","-","xx yx")): x=re.subn(p,r,t); print(x[1],x[0])
for p,t in ((r"(?m)^x","xxx"),):  x=re.subn(p,"\n",t); print(x[1],"[%s]"%x[0])
for p,t in ((r"(?m)^x","xa\nxb"),(r"^x","xa\nxb")): x=re.subn(p,"-",t); print(x[1],"[%s]"%x[0])'
=== line_anchors
--- file s.qz
$_ = ""; $n = s/^/x/; print "$n [$_]\n";
$_ = "abc\n"; $n = s/$/!/; print "$n [$_]\n";
$_ = "ab"; $n = s/^/>/g; print "$n [$_]\n";
$_ = "ab"; $n = s/b$/B/; print "$n [$_]\n";
--- args
s.qz
--- stdout
1 [x]
1 [abc!
]
1 [>ab]
1 [aB]
=== fold_flag
# with /i the matcher works on a folded copy; the text put back is the
# original, and $& reads it unfolded
--- file s.qz
$_ = "ABC abc aBc"; $n = s/b/x/gi; print "$n $_\n";
$_ = "xABCx"; $n = s/abc/-/i; print "$n $_ $&\n";
$_ = "Hello"; $n = s/HELLO/bye/; print "$n $_\n";
--- args
s.qz
--- stdout
3 AxC axc axc
1 x-x ABC
0 Hello
--- oracle
python3 -c 'import re
x=re.subn("(?i)b","x","ABC abc aBc"); print(x[1],x[0])
m=re.search("(?i)abc","xABCx"); print(1,re.sub("(?i)abc","-","xABCx",count=1),m[0])
x=re.subn("HELLO","bye","Hello"); print(x[1],x[0])'
=== match_variables_after_rebuild
# a script that reads $& makes the matcher keep a copy, so the rebuild is
# used and the variables read the text before the rewrite
--- file s.qz
$_ = "one two three"; $n = s/t(\w+)/T/; print "$n $_ [$&] [$`] [$'] [$1]\n";
$_ = "one two three"; $n = s/o/<$`|$&>/g; print "$n $_\n";
--- args
s.qz
--- stdout
1 one T three [two] [one ] [ three] [wo]
2 <|o>ne tw<one tw|o> three
=== empty_pattern_is_the_last_successful_one
--- file s.qz
$_ = "abcabc"; if (/b/) { $n = s//X/g; print "$n $_\n"; }
$_ = "abcabc"; /q/; $n = s//Y/; print "$n $_\n";
--- args
s.qz
--- stdout
2 aXcaXc
1 aYcabc
=== runtime_pattern_and_keep
--- file s.qz
$p = "b+"; $_ = "abbcb"; $n = s/$p/X/g; print "$n $_\n";
$p = "c"; $_ = "abbcb"; $n = s/$p/X/g; print "$n $_\n";
@p = ("a", "b");
for $p (@p) { $_ = "ab"; s/$p/X/o; print "$_\n"; }
--- args
s.qz
--- stdout
2 aXcX
1 abbXb
Xb
Xb
=== negated_form_yields_yes_or_no
--- file s.qz
$_ = "abc"; $r = ($_ !~ s/x/y/); print "[$r] $_\n";
$_ = "abc"; $r = ($_ !~ s/b/y/); print "[$r] $_\n";
$x = "abc"; $r = ($x =~ s/b/y/); print "[$r] $x\n";
--- args
s.qz
--- stdout
[1] abc
[] ayc
[1] ayc
=== rewrite_drops_the_cached_number
--- file s.qz
$x = 123; $y = $x + 0; $x =~ s/2/9/; print $x + 1, "\n";
$x = 123; $y = $x + 0; $x =~ s/2/99/; print $x + 1, "\n";
$x = 123; $y = $x + 0; $x =~ s/1//; print $x + 1, "\n";
$x = 121; $y = $x + 0; $x =~ s/1/7/g; print $x + 1, "\n";
$x = 3.5; $x =~ s/\./,/; print "$x\n";
--- args
s.qz
--- stdout
194
1994
24
728
3,5
=== studied_subject_is_unstudied_by_the_rewrite
# the study tables describe the old text; after a rewrite the next search
# must not use them
--- file s.qz
$_ = "aXbXcfoo"; study; $n = s/X//g; $m = s/foo/F/; $k = s/c/C/; print "$n $m $k $_\n";
$_ = "aXbXcfoo"; study; $n = s/X/--/g; $m = s/foo/F/; $k = s/c/C/; print "$n $m $k $_\n";
$_ = "xxfooyy"; study; $n = s/o+/0/; print "$n $_\n";
--- args
s.qz
--- stdout
2 1 1 abCF
2 1 1 a--b--CF
1 xxf0yy
=== subjects_elements_and_undefined
--- file s.qz
$h{k} = "aXa"; $h{k} =~ s/X/Y/; $a[2] = "pq"; $a[2] =~ s/q/QQ/;
$u =~ s/^/new/; $v =~ s/x/y/;
print "$h{k} $a[2] $u [$v]\n";
# a substr in lvalue position passes the rewrite on to its source
$x = "abcdef"; substr($x, 1, 3) =~ s/c/X/; $y = "abcdef"; substr($y, 1, 3) =~ s/c/XYZ/;
$z = "abcdef"; $n = substr($z, 1, 3) =~ s/[bd]//g; print "$x $y $n $z\n";
--- args
s.qz
--- stdout
aYa pQQ new []
abXdef abXYZdef 2 acef
=== set_magic_runs_on_every_rewrite
# $, is a magic variable: print sees the rewritten separator
--- file s.qz
$, = "ab"; $, =~ s/b/:/; print "x", "y"; print "\n";
$, = "abab"; $, =~ s/b/:/g; print "x", "y"; print "\n";
$, = "ab"; $, =~ s/b/:::/; print "x", "y"; print "\n";
$, = "ab"; $, =~ s/q/:/; print "x", "y"; print "\n";
--- args
s.qz
--- stdout
xa:y
xa:a:y
xa:::y
xaby
=== shift_jis_second_bytes_are_not_matched
# 0x95 0x5C is one character whose second byte is a backslash; 0x82 0xA0
# is one character, so an empty match never falls between its bytes
--- env
SKUASJIS=1
--- file s.qz escaped
$_ = "\x95\x5Ca\\\\b"; $n = s/\\\\/-/g; print "$n $_\n";
$_ = "\x82\xA0"; $n = s/a*/-/g; print "$n $_\n";
$_ = "x\x82\xA0y"; $n = s/./</g; print "$n $_\n";
--- args
s.qz
--- stdout escaped
1 \x95\x5Ca-b
2 -\x82\xA0-
3 <<<
=== e_flag_evaluates_the_replacement_per_match
# the replacement is code, compiled once and run after each match with that
# match's $1; a match inside it does not disturb the substitution's own
--- file s.qz
$_ = "a12b3c"; $n = s/(\d+)/$1*2/eg; print "$n $_\n";
$_ = "ab cde"; s/(\w+)/length($1)/eg; print "$_\n";
$_ = "x"; s/x/'$y'/e; print "$_\n";
$i = 0; $_ = "aaa"; s/a/++$i/eg; print "$_\n";
$_ = "a1b2"; s#(\d)#"q$1" =~ /(q.)/; $1#eg; print "$_ $1\n";
--- args
s.qz
--- stdout
2 a24b6c
2 3
$y
123
aq1bq2 2
--- oracle
python3 -c 'import re,itertools
r=re.subn(r"(\d+)", lambda m: str(int(m.group(1))*2), "a12b3c"); print(r[1], r[0])
print(re.sub(r"(\w+)", lambda m: str(len(m.group(1))), "ab cde"))
print(re.sub("x", lambda m: "$y", "x"))
c=itertools.count(1); print(re.sub("a", lambda m: str(next(c)), "aaa"))
print(re.sub(r"(\d)", lambda m: "q"+m.group(1), "a1b2"), "2")'
=== e_flag_replacement_that_changes_the_subject
# the matches run over the text as it was; the rebuilt text replaces
# whatever the replacement stored in the subject meanwhile
--- file s.qz
$_ = "abcb"; $n = s/b/$_ = "zz"; "B"/eg; print "$n $_\n";
for $w ("3", "40") { $_ = "n=N"; s/N/$w+1/e; print "$_\n"; }
--- args
s.qz
--- stdout
2 aBcB
n=4
n=41
--- oracle
python3 -c 'import re
r=re.subn("b", lambda m: "B", "abcb"); print(r[1], r[0])
[print(re.sub("N", lambda m: str(int(w)+1), "n=N")) for w in ("3","40")]'
=== e_flag_errors_go_to_the_error_variable
# a replacement that does not compile or dies is caught like eval: it
# counts as a replacement by the empty string
--- file s.qz
$_ = "xay"; $n = s/a/1 +/e; print "$n [$_] $@";
$_ = "x1y"; $n = s/(\d)/die "no $1\n"/e; print "$n [$_] $@";
$_ = "k"; s/k/die "at"/e; print $@;
--- args
s.qz
--- stdout
1 [xy] parse error in file (eval) at line 1, next 2 tokens "+;"
1 [xy] no 1
at at (eval) line 1.
