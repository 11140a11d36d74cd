Statements and loops: if/elsif/else chains, unless, while/until with continue
blocks, for(;;), foreach with aliasing, labels with next/last/redo, bare blocks,
do {} while, statement modifiers, flip-flops and numeric switches.
=== if_elsif_else_chain
--- file s.qz
foreach $n (1, 5, 10, 20, 2) {
  if ($n < 3) { $r .= "s"; }
  elsif ($n < 8) { $r .= "m"; }
  elsif ($n < 15) { $r .= "l"; }
  else { $r .= "x"; }
  unless ($n > 4) { $r .= "!"; } else { $r .= "."; }
}
warn "$r\n";
--- args
s.qz
--- stderr
s!m.l.x.s!
=== while_with_continue_and_next
# next runs the continue block, which advances the counter
--- file s.qz
$i = 0;
while ($i < 5) {
  next if $i == 2;
  $s .= $i;
} continue {
  $i++;
}
until ($j >= 3) { $t .= "u"; $j++; }
warn "$s $i $t\n";
--- args
s.qz
--- stderr
0134 5 uuu
=== c_style_for_and_endless_for_with_last
--- file s.qz
for ($i = 0; $i < 4; $i++) { $s .= $i; }
for (;;) { last if ++$k > 3; $t .= "k"; }
warn "$s $i $t $k\n";
--- args
s.qz
--- stderr
0123 4 kkk 4
=== foreach_aliases_array_elements
# changing the loop variable changes the element; afterwards the variable has
# its earlier value again
--- file s.qz
@a = (1, 2, 3);
$x = "orig";
foreach $x (@a) { $x *= 2; }
for (@a) { $_ .= "!"; }
foreach $y (1, 2) { $y = 9; $c .= $y; }
warn join(",", @a), " $x $c\n";
--- args
s.qz
--- stderr
2!,4!,6! orig 99
=== nested_labelled_loops
# next OUTER runs the outer loop's third part; last OUTER leaves both loops
--- file s.qz
OUTER: for ($i = 1; $i <= 3; $i++) {
  for ($j = 1; $j <= 3; $j++) {
    next OUTER if $j > $i;
    last OUTER if $i == 3 && $j == 2;
    $s .= "$i$j ";
  }
}
warn "$s| $i $j\n";
--- args
s.qz
--- stderr
11 21 22 31 | 3 2
=== labelled_foreach_loops_with_next_and_last
--- file s.qz
ROW: foreach $r (1, 2, 3, 4) {
  COL: foreach $c ("a", "b", "c") {
    next ROW if $r == 2;
    next COL if $c eq "b";
    last ROW if $r == 4;
    $s .= "$r$c ";
  }
}
warn "$s\n";
--- args
s.qz
--- stderr
1a 1c 3a 3c 
=== redo_runs_the_body_again_without_advancing
--- file s.qz
$n = 0;
foreach $i (1, 2, 3) {
  $n++;
  redo if $n == 2;
  $s .= "$i.";
}
warn "$s $n\n";
--- args
s.qz
--- stderr
1.2.3. 4
=== bare_blocks_run_once_and_obey_last_and_next
--- file s.qz
{ $s .= "a"; last; $s .= "b"; }
{ $s .= "c"; next; $s .= "d"; }
BLK: { foreach $i (1, 2, 3) { last BLK if $i == 2; $s .= $i; } $s .= "never"; }
$s .= "e";
warn "$s\n";
--- args
s.qz
--- stderr
ac1e
=== do_while_runs_body_first
# next inside do {} while belongs to the enclosing foreach
--- file s.qz
$i = 0;
do { $s .= $i; $i++; } while $i < 3;
$f = 0;
do { $t = "ran"; } while $f;
do { $u .= "u"; } until length($u) >= 2;
foreach $i (1, 2, 3) {
  $k = 0;
  do { $k++; next if $i == 2; $v .= "$i$k,"; } while $k < 2;
}
warn "$s $t $u $v\n";
--- args
s.qz
--- stderr
012 ran uu 11,12,31,32,
=== statement_modifiers
--- file s.qz
$i = 0; $i++ while $i < 5;
$j = 10; $j-- until $j <= 7;
$a = "yes" if $i == 5;
$b = "no" unless $i == 5;
$c = "set" unless $j == 0;
warn "$i $j $a [$b] $c\n";
--- args
s.qz
--- stderr
5 7 yes [] set
=== flip_flop_values_on_numeric_conditions
# "" while false, then 1, 2, ...; the last true value carries "E0";
# both ends true at once gives 1E0; a constant end is compared with $.,
# and with no input read it never matches, so that range stays open
--- file s.qz
foreach $i (1, 2, 3, 4, 5, 6, 7) {
  $r = ($i == 3 .. $i == 5);
  $s .= "[$r]";
  $t = ($i == 2 .. $i == 2);
  $u .= "[$t]";
  $v = ($i == 5 .. 1);
  $w .= "[$v]";
}
warn "$s\n$u\n$w\n";
--- args
s.qz
--- stderr
[][][1][2][3E0][][]
[][1E0][][][][][]
[][][][][1][2][3]
=== flip_flop_as_statement_condition
--- file s.qz
foreach $i (1, 2, 3, 4, 5, 6, 7, 8, 9) {
  if ($i == 2 .. $i == 4) { $s .= $i; }
  $t .= $i if $i == 6 .. $i == 7;
  $u .= $i unless $i == 1 .. $i == 8;
}
warn "$s $t $u\n";
--- args
s.qz
--- stderr
234 67 9
=== run_of_numeric_tests_on_one_variable
# three tests of $n in a row; values that are not whole are tested in order
--- file s.qz
foreach $n (0, 1, 2, 3, 4, 2.5, -0.5, 1.5) {
  $r = "";
  $r .= "a" if $n < 1;
  $r .= "b" if $n == 1;
  $r .= "c" if $n > 2;
  $s .= "$r,";
}
warn "$s\n";
--- args
s.qz
--- stderr
a,b,,c,c,c,a,,
=== string_tests_on_one_variable
# a chain of eq tests on one variable still compares the whole constant
--- file s.qz
foreach $v ("a", "b", "bx", "c", "d", "") {
  if ($v eq "a") { $r .= 1; }
  elsif ($v eq "b") { $r .= 2; }
  elsif ($v eq "c") { $r .= 3; }
  else { $r .= 0; }
}
warn "$r\n";
--- args
s.qz
--- stderr
120300
=== short_circuit_and_conditional_values
# && and || yield the deciding operand itself; ?: picks one operand, also
# when the operands are array elements with constant subscripts
--- file s.qz
$zero = 0; $e = ""; $one = 1;
$a = $zero || "b"; $b = "a" && "c"; $c = $zero && "c"; $d = $e || $zero; $f = $u || "def";
@l = (10, 20, 30);
$g = $one ? $l[1] : $l[2]; $h = $zero ? $l[1] : $l[2];
$one && ($i = "ran"); $zero && ($j = "ran"); $zero || ($k = "ran");
warn "$a $b $c [$d] $f $g $h $i [$j] $k\n";
--- args
s.qz
--- stderr
b c 0 [0] def 20 30 ran [] ran
=== redo_in_while_skips_the_test
--- file s.qz
$i = 0;
while ($i < 2) {
  $i++;
  $s .= $i;
  if ($i == 2) { redo; }
  $s .= ".";
}
warn "$s\n";
--- args
s.qz
--- stderr
1.23.
=== values_of_do_blocks
# a block's value is that of its last statement; a false if leaves the value
# of its condition
--- file s.qz
$one = 1; $zero = 0;
$x = do { 1; 2; };
$y = do { if ($one) { "a"; } else { "b"; } };
$z = do { if ($zero) { "a"; } };
$w = do { $t = 5; $t * 2; };
warn "$x $y $z $w\n";
--- args
s.qz
--- stderr
2 a 0 10
=== clearing_the_array_inside_foreach
# the loop sees the emptied array and stops; the old element it holds is
# still safe to write
--- file s.qz
@a = (1, 2, 3);
foreach $x (@a) { $s .= $x; @a = () if $x == 1; $x = "z"; }
$n = @a;
warn "$s $n\n";
--- args
s.qz
--- stderr
1 0
=== grep_cannot_change_a_literal
# each run of the statement starts again from the literal "a"
--- file s.qz
foreach $i (1, 2) { @g = grep($_ .= "x", ("a")); $s .= "$g[0],"; }
warn "$s\n";
--- args
s.qz
--- stderr
ax,ax,
=== last_in_foreach_restores_the_loop_variable
--- file s.qz
$x = "o"; @a = (1, 2, 3);
foreach $x (@a) { last if $x == 2; $s .= $x; }
foreach $y (@a) { foreach $z (@a) { $t .= "$y$z" if $y < $z; } }
warn "$x $s $t\n";
--- args
s.qz
--- stderr
o 1 121323
=== long_loop_frees_its_temporaries
# 200000 passes with string and number temporaries finish quickly
--- file s.qz
for ($i = 0; $i < 200000; $i++) { $t = "a" . $i; $s .= "x" if $i % 1000 == 0; }
warn length($s), " $t\n";
--- args
s.qz
--- stderr
200 a199999
=== loop_control_leaves_nested_blocks
# last in a do {} while leaves the enclosing foreach; next OUT leaves two
# bare blocks and goes on with the labelled loop
--- file s.qz
$f = 0;
foreach $i (1, 2, 3) { do { last if $i == 2; } while $f; $s .= $i; }
OUT: foreach $i (1, 2, 3) { { { next OUT if $i == 2; } $t .= "b"; } $t .= $i; }
warn "$s $t\n";
--- args
s.qz
--- stderr
1 b1b3
=== foreach_over_a_split_gets_the_fields_of_each_run
# the fields are taken before the body runs: changing the loop variable or
# the split's subject in the body changes nothing else; each run of the
# statement (each line, each outer pass) starts from its own fields
--- file s.qz
while (<STDIN>) {
  foreach $w (split(' ', $_)) { $w .= "!"; $s .= $w; $_ = "q r"; last if $w eq "stop!"; }
  $s .= "|";
}
foreach $a (split(/,/, "1,2")) { foreach $b (split(/,/, "3,4")) { $u .= "$a$b " } }
$w = "kept";
foreach $w (split(/ /, "")) { $n++ }
foreach $i (1, 2) { foreach $w (split(/-/, "p$i-q$i")) { $v .= $w } continue { $v .= "." } }
warn "$s\n$u\n[$n] $w $v\n";
--- args
s.qz
--- stdin
a b
c stop d

e
--- stderr
a!b!|c!stop!||e!|
13 14 23 24 
[] kept p1.q1.p2.q2.
=== foreach_over_a_split_in_a_recursive_sub
# the inner call runs the same loop over other fields; the outer loop goes
# on with its own
--- file s.qz
sub r {
  local($s) = @_;
  local($o);
  foreach $p (split(/-/, $s)) {
    $o .= $p;
    $o .= "(" . &r(join("-", split(//, substr($p, 1)))) . ")" if length($p) > 1;
  }
  $o;
}
warn &r("abc-d-ef"), "\n";
--- args
s.qz
--- stderr
abc(bc)def(f)
