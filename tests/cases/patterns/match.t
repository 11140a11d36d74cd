The match operator m//, //, ?...? with =~ and !~: line filters through the
statement short-cuts (grep and awk are the oracles), the flags i, o and g
in scalar and list context, one-shot patterns with reset, the empty pattern,
run-time patterns, the match variables, and the termination rule of empty
global matches (python3's re.findall follows the same rule: one empty match
at each position, none directly where an empty one was taken).
=== filter_constant_like_grep
# the whole pattern is a constant: the short-cut alone decides
--- file in.txt
a needle here
nothing
needles
no nee dle
--- args
-ne 'print if /needle/;' in.txt
--- stdout
a needle here
needles
--- oracle
grep needle in.txt
=== filter_negated_like_grep_v
--- file in.txt
a needle here
nothing
needles
no nee dle
--- args
-ne 'print unless /needle/;' in.txt
--- stdout
nothing
no nee dle
--- oracle
grep -v needle in.txt
=== filter_not_match_operator_like_grep_v
--- file in.txt
abc
xyz
cab
--- args
-ne 'print if $_ !~ /a/;' in.txt
--- stdout
xyz
--- oracle
grep -v a in.txt
=== filter_anchored_like_grep
--- file in.txt
GET /x
 GET /y
POST /z
GETTER
--- args
-ne 'print if /^GET/;' in.txt
--- stdout
GET /x
GETTER
--- oracle
grep '^GET' in.txt
=== filter_regex_after_constant_hint_like_grep
# the constant "n" is found first; the matcher starts from that hint
--- file in.txt
an needle
nedle
neeeedle
n n neddle
nxneedle
--- args
-ne 'print if /ne+dle/;' in.txt
--- stdout
an needle
nedle
neeeedle
nxneedle
--- oracle
grep -E 'ne+dle' in.txt
=== filter_alternation_like_grep
--- file in.txt
10.0.0.1 - GET /api/users42 200
10.0.0.2 - POST /api/items7 201
10.0.0.3 - GET /api/users 404
10.0.0.4 - PUT /api/users9 200
10.0.0.5 - GET /static/app1 200
POST /api/x1 and GET /api/
--- args
-ne 'print if /(GET|POST) \/api\/[a-z]+[0-9]+/;' in.txt
--- stdout
10.0.0.1 - GET /api/users42 200
10.0.0.2 - POST /api/items7 201
POST /api/x1 and GET /api/
--- oracle
grep -E '(GET|POST) /api/[a-z]+[0-9]+' in.txt
=== filter_fold_like_grep_i
--- file in.txt
Needle
NEEDLE in caps
nEeDlE
needl
--- args
-ne 'print if /needle/i;' in.txt
--- stdout
Needle
NEEDLE in caps
nEeDlE
--- oracle
grep -i needle in.txt
=== filter_and_or_like_awk
--- file in.txt
ab
a
b
ba
c
--- args
-ne 'print "and:$_" if /a/ && /b/; print "or:$_" if /a/ || /c/;' in.txt
--- stdout
and:ab
or:ab
or:a
and:ba
or:ba
or:c
--- oracle
awk '/a/ && /b/ {print "and:" $0} /a/ || /c/ {print "or:" $0}' in.txt
=== useless_constants_are_dropped_without_changing_results
# the pre-checks find their constant every time, give themselves up after
# their usefulness runs out, and the answers stay the same
--- file s.qz
for $i (1..300) {
  $_ = "ab$i";
  $c++ if /b\d/;
  $d += ("ab$i" =~ /b\d/) ? 1 : 0;
  $e++ if /^ab/;
  $f++ if /3/;
}
print "$c $d $e $f\n";
--- args
s.qz
--- stdout
300 300 300 58
--- oracle
python3 -c 'print(300, 300, 300, sum("3" in "ab%d" % i for i in range(1, 301)))'
=== match_variables_after_a_scalar_match
--- file s.qz
$x = "xabcy";
if ($x =~ /(a)(q)?bc/) {
  print "[$&][$`][$'][$1][", defined($2) ? "def" : "undef", "][$+]\n";
}
$x = "hello world"; $x =~ /(w\w+)/; $x = "zz"; print "$1|$&\n";
"xABCx" =~ /b(c)/i; print "$&|$1\n";
"2024-06-30" =~ /(\d+)-(\d+)-(\d+)/; print "$3.$2.$1 $+\n";
--- args
s.qz
--- stdout
[abc][x][y][a][undef][a]
world|world
BC|C
30.06.2024 30
=== match_variables_after_a_global_match_survive_the_subject
# a global match keeps its own copy of the text for $1 and $&
--- file s.qz
$x = "aXbXc"; $x =~ /(X)(.)/g; $x = "something else entirely"; print "$1$2|$&\n";
$y = "k1 k2"; @all = ($y =~ /k(\d)/g); $y = ""; print "@all\n";
--- args
s.qz
--- stdout
Xb|Xb
1 2
=== groups_after_a_global_match_survive_the_subject_without_ampersand
# the script never reads $&, $` or $': only the groups' text is kept
--- file s.qz
$x = "aXbXc"; $x =~ /(X)(.)/g; $x = "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"; print "$1$2|$+\n";
$y = "k1 k22"; @n = (); while ($y =~ /k(\d+)/g) { push(@n, $1); $z = $1; } $y = "q"; print "@n $z\n";
--- args
s.qz
--- stdout
Xb|b
1 22 22
=== short_cut_matches_become_the_last_pattern
--- file in.txt
foo
bar
--- args
-ne 'print "a:$_" if /oo/; print "b:$_" if "x$_" =~ //;' in.txt
--- stdout
a:foo
b:foo
=== match_variables_from_the_statement_short_cut
# the short-cut decides the match and still sets $`, $& and $'
--- file s.qz
while (<>) {
  chop;
  print "[$`|$&|$']\n" if /o/;
  print "<$&|$'>\n" if /^ba/;
}
--- file in.txt
foo bar
bar
xyz
--- args
s.qz in.txt
--- stdout
[f|o|o bar]
<ba|r>
=== list_context_results
--- file s.qz
@w = ('a1b2c3' =~ /\d/g); print join(",", @w), "\n";
@w = ('ab' =~ /(a)(x)?/); print scalar(@w), ":", join(",", @w), "\n";
@w = ('k=v; x=y' =~ /(\w)=(\w)/g); print join(",", @w), "\n";
@w = ("abc" =~ /z/g); print scalar(@w), "\n";
($a, $b) = ("2024-06" =~ /(\d+)-(\d+)/); print "$b/$a\n";
@w = ("aBcAb" =~ /b/gi); print join(",", @w), "\n";
--- args
s.qz
--- stdout
1,2,3
2:a,
k,v,x,y
0
06/2024
B,b
--- oracle
python3 -c 'import re
print(",".join(re.findall(r"\d","a1b2c3")))
g=re.match("(a)(x)?","ab").groups(); print("%d:%s" % (len(g), ",".join(x or "" for x in g)))
print(",".join(sum(re.findall(r"(\w)=(\w)","k=v; x=y"),())))
print(len(re.findall("z","abc")))
print("/".join(re.match(r"(\d+)-(\d+)","2024-06").groups()[::-1]))
print(",".join(re.findall("b","aBcAb",re.I)))'
=== list_match_without_groups_answers_like_a_scalar_match
# neither global nor with groups: the answer is the scalar yes or no
--- file s.qz
@w = ("abc" =~ /b/); print scalar(@w), ":$w[0]\n";
@w = ("abc" =~ /z/); print scalar(@w), ":$w[0].\n";
--- args
s.qz
--- stdout
1:1
1:.
=== scalar_global_walks_the_subject
--- file s.qz
$_ = "a1b22c333"; while (/(\d+)/g) { print "$1\n"; }
$n = 0; $_ = "abc"; while (/x*/g) { $n++; last if $n > 20; } print "$n\n";
$n = 0; $s = "banana"; while ($s =~ /an/g) { $n++; } print "$n\n";
--- args
s.qz
--- stdout
1
22
333
4
2
--- oracle
python3 -c 'import re
print(*re.findall(r"\d+","a1b22c333"),sep="\n")
print(len(re.findall("x*","abc")))
print(len(re.findall("an","banana")))'
=== empty_global_matches_terminate
# after an empty match the next one must end at least one character on
--- file s.qz
@m = ("abc" =~ /x*/g); print scalar(@m), "\n";
@m = ("xa" =~ /x*/g); print join("|", @m), ".\n";
@m = ("aab" =~ /a*/g); print join("|", @m), ".\n";
@m = ("" =~ /x*/g); print scalar(@m), "\n";
@m = ("ab" =~ /\b/g); print scalar(@m), "\n";
--- args
s.qz
--- stdout
4
x||.
aa||.
1
2
--- oracle
python3 -c 'import re
print(len(re.findall("x*","abc")))
print("|".join(re.findall("x*","xa"))+".")
print("|".join(re.findall("a*","aab"))+".")
print(len(re.findall("x*","")))
print(len(re.findall(r"\b","ab")))'
=== empty_global_matches_step_over_double_byte_characters
# a double-byte character is one position
--- env
SKUASJIS=1
--- file s.qz
@m = ("\x82\xa0b" =~ /x*/g); print scalar(@m), "\n";
--- args
s.qz
--- stdout
3
=== global_position_belongs_to_its_subject
# a new value (or another scalar) starts the global search afresh
--- file s.qz
$x = "abcabc";
for $i (1..3) { print(($x =~ /b/g) ? "y" : "n"); }
print "\n";
$x = "abcabc";
for $i (1..3) { $x = "ab" if $i == 3; print(($x =~ /b/g) ? "y" : "n"); }
print "\n";
for $s ("ab", "xcb") { print(($s =~ /b/g) ? "y" : "n"); }
print "\n";
--- args
s.qz
--- stdout
yyn
yyy
yy
=== global_start_judges_anchors_by_the_real_text
# going on after the previous match is not a new start of the subject
--- file s.qz
@m = ("aaa" =~ /^a/g); print scalar(@m), "\n";
@m = ("abc" =~ /\b\w/g); print join(",", @m), "\n";
--- args
s.qz
--- stdout
1
a
--- oracle
python3 -c 'import re
print(len(re.findall("^a","aaa")))
print(",".join(re.findall(r"\b\w","abc")))'
=== runtime_global_pattern_advances
--- file s.qz
$p = "b"; $s = "abcbdb"; $n = 0;
while ($s =~ /$p/g) { $n++; last if $n > 10; }
print "$n\n";
$p = "(.)b"; $s = "abcbdb"; @r = ();
while ($s =~ /$p/g) { push(@r, $1); last if @r > 10; }
print "@r\n";
--- args
s.qz
--- stdout
3
a c d
=== one_shot_until_reset
--- file s.qz
for $i (1..5) { reset if $i == 4; print(("x" =~ ?x?) ? "y" : "n"); }
print "\n";
$_ = "foo"; for $i (1..2) { print((?o? ? "y" : "n")); } print "\n";
--- args
s.qz
--- stdout
ynnyn
yn
=== empty_pattern_is_the_last_successful_one
--- file s.qz
print(("abc" =~ //) ? "y" : "n");
"zabc" =~ /abc/;
print(("xabcx" =~ //) ? "y" : "n");
print(("xbx" =~ //) ? "y" : "n");
"q" =~ /nomatch/;
print(("abc" =~ //) ? "y" : "n");
"AbC" =~ /abc/i;
print(("xABCx" =~ //) ? "y" : "n");
print "\n";
--- args
s.qz
--- stdout
yynyy
=== runtime_patterns
--- file s.qz
$p = "a.c"; print(("xabcx" =~ /$p/) ? "y\n" : "n\n");
$p = "(\\d+)"; "ab12cd" =~ /$p/; print "$1\n";
$re = "b+"; print(("abbbc" =~ $re) ? "$&\n" : "n\n");
for $p ("a", "z", "c") { print(("abc" =~ /^$p/) ? "y" : "n"); } print "\n";
for $p ("a", "b") { print(("b" =~ /$p/o) ? "y" : "n"); } print "\n";
$v = "c"; print(("abc" =~ /$v$/) ? "y\n" : "n\n");
$v = "a"; "xa" =~ /($v$|q)/; print "$1\n";
$v = "B"; print(("abc" =~ /$v/i) ? "y\n" : "n\n");
--- args
s.qz
--- stdout
y
12
bbb
ynn
nn
y
a
y
=== keep_flag_compiles_once_and_the_statement_short_cut_follows
# /o: the first use fixes the pattern; the statement's condition is then
# analysed again and decided by its constant
--- file s.qz
$w = "needle";
while (<>) { print if /$w/o; $w = "zzz"; }
--- file in.txt
needle one
nothing
two needles
--- args
s.qz in.txt
--- stdout
needle one
two needles
=== multi_line_switch
--- file s.qz
$_ = "a\nb"; print /^b/ ? "y" : "n"; $* = 1; print /^b/ ? "y" : "n"; $* = 0; print /^b/ ? "y" : "n"; print "\n";
--- args
s.qz
--- stdout
nyn
=== not_match_and_short_subjects
--- file s.qz
$r = ("abc" !~ /b/); print "[$r]"; $r = ("abc" !~ /z/); print "[$r]\n";
print(("ab" =~ /^abc/) ? "y\n" : "n\n");
$u = undef; print(($u =~ /^$/) ? "y\n" : "n\n");
--- args
s.qz
--- stdout
[][1]
n
y
=== runtime_global_restart_judges_anchors_from_the_subject_start
# A global search goes on from the previous end, but "^" and "\b" are still
# judged against the real subject, for run-time patterns as for fixed ones.
--- file t.sk
$_ = "aab"; $p = "^a"; @x = /$p/g; print scalar(@x), ":@x\n";
$_ = "xx"; $p = '\bx'; $n = 0;
while (/$p/g) { $n++; last if $n > 5; }
print "$n\n";
--- args
t.sk
--- stdout
1:a
1
