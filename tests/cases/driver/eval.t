eval STRING and eval BLOCK: results in scalar and list context, compile and
run-time errors caught into $@ (a message without a newline gets
" at FILE line N."; an eval string is the file "(eval)" from line 1), nested
evals, the cache of the last string compiled at the outermost level, and the
state an eval puts back (local values, the package, the in-eval count).
=== string_results_in_both_contexts
# a string gets ";\n" appended, so "1" and "1;" both parse; a list in
# scalar context is the comma operator's last value
--- file s.qz
print eval "1+2", " ", eval("1"), eval("1;"), "\n";
@a = eval "(1,2,3)"; print scalar(@a), " @a\n";
$s = eval "(4,5,6)"; print "$s\n";
@e = eval "()"; print scalar(@e), "\n";
$_ = "6*7"; $r = eval; print "$r\n";
$t = "\$k + 1"; $k = 9; print eval($t), "\n";
--- args
s.qz
--- stdout
3 11
3 1 2 3
6
0
42
10
=== syntax_error_then_success_empties_error
# the message quotes the two tokens before the failing position
--- file s.qz
$x = eval "1 +"; print defined($x) ? "def" : "undef", "\n"; print $@;
$y = eval "2"; print "$y [$@]\n";
@l = eval "1 +"; print scalar(@l), "\n";
eval "\$p = 1;\n\$q = ;\n"; print $@;
print "still running\n";
--- args
s.qz
--- stdout
undef
parse error in file (eval) at line 1, next 2 tokens "+;"
2 []
0
parse error in file (eval) at line 2, next 2 tokens "= ;"
still running
=== run_time_errors_carry_the_eval_position
--- file s.qz
$z = 0; $r = eval '1 / $z'; print defined($r) ? "def" : "undef", " $@";
eval "\n\ndie 'line3'"; print $@;
eval 'die "own newline\n"'; print $@;
print eval '__FILE__', " ", eval "\n\n__LINE__", "\n";
--- args
s.qz
--- stdout
undef Illegal division by zero at (eval) line 1.
line3 at (eval) line 3.
own newline
(eval) 3
=== block_form_catches_die_and_continues
--- file s.qz
eval { die "boom"; }; print "1: $@";
eval { die; }; print "2: $@";
$r = eval { 1; 2; 7; }; print "3: $r [$@]\n";
@l = eval { (1, 2); }; print "4: @l\n";
@n = eval { die "x\n"; }; print "5: ", scalar(@n), " $@";
--- args
s.qz
--- stdout
1: boom at s.qz line 1.
2: Died at s.qz line 2.
3: 7 []
4: 1 2
5: 0 x
=== nested_evals_unwind_to_the_innermost
--- file s.qz
eval q{ eval "die 3"; print "in: $@"; die "out\n"; }; print "o: $@";
eval { eval { die "a\n"; }; print "inner: $@"; die "b\n"; }; print "outer: $@";
$v = eval q{ eval "5" + 1 }; print "$v [$@]\n";
--- args
s.qz
--- stdout
in: 3 at (eval) line 1.
o: out
inner: a
outer: b
6 []
=== same_text_twice_is_compiled_once
# ?b? matches once per compiled operator: one tree for the repeated text,
# a new tree for each new text, and no caching inside another eval
--- file s.qz
$t = '"abc" =~ ?b? ? "m" : "n"';
for (1..3) { print eval $t; }
$u = $t . ";";
print eval $u; print eval $t; print "\n";
eval { print eval $u; print eval $u; }; print "\n";
for (1..3) { print eval '"abc" =~ ?b? ? "m" : "n"'; }
print "\n";
--- args
s.qz
--- stdout
mnnmm
mm
mnn
=== scoped_changes_are_undone
--- file s.qz
$x = 1; eval 'local($x) = 5; print "$x\n";'; print "$x\n";
eval { local($x) = 7; die "z\n"; }; print "$x $@";
eval "package foo; \$bar = 9;"; $bar = 1; print "$bar $foo'bar\n";
--- args
s.qz
--- stdout
5
1
1 z
1 9
=== loop_control_through_eval_leaves_no_eval_behind
# after next/last left an eval, a die outside any eval ends the program
--- file s.qz
for $i (1..3) { eval { last if $i == 2; }; print "$i\n"; }
for $i (1..3) { $v = eval "next if \$i == 2; \$i"; print "v$i=$v\n"; }
print "after\n";
die "real\n";
--- args
s.qz
--- stdout
1
v1=1
v3=3
after
--- stderr
real
--- status
255
=== cache_is_keyed_by_package
# the same text evaluated in another package binds its names there: it is
# compiled again, not taken from the tree compiled in the first package;
# back in a package, the text compiles anew (a new ?b? matches once more)
--- file s.qz
$c = '$x = 1;';
package A; eval $main'c;
package B; eval $main'c;
package main;
print "A=$A'x B=$B'x main=[$x]\n";
$t = '"abc" =~ ?b? ? "m" : "n"';
package A; print eval $main't; print eval $main't;
package B; print eval $main't;
package A; print eval $main't;
package main; print "\n";
--- args
s.qz
--- stdout
A=1 B=1 main=[]
mnmm
=== nested_evaluation_of_the_cached_text_has_its_own_tree
# inside the run of the cached tree the same text compiles afresh, so the
# outer run keeps its own partial results
--- file s.qz
$c = '$n++; $n < 4 ? ($n . "," . eval $c) : "e"';
print eval $c, "\n";
--- args
s.qz
--- stdout
1,2,3,e
=== constant_eval_of_the_cached_text_keeps_a_tree_of_its_own
# a constant text is compiled once into the statement itself, never from
# the cache: the ?b? of each tree matches once, and emptying the cache (a
# new text) leaves the constant's tree running
--- file s.qz
$t = '"abc" =~ ?b? ? "m" : "n"';
$o = '1';
for (1..3) {
  print eval $t;
  print eval '"abc" =~ ?b? ? "m" : "n"';
  eval $o;
}
print "\n";
--- args
s.qz
--- stdout
mmmnmn
=== eval_puts_back_the_callers_match
# the last match and $1 are the caller's again after an eval of either form,
# also when loop control leaves it
--- file s.qz
"xy" =~ /(x)/; eval '"ab" =~ /(b)/'; print "$1\n";
eval { "cd" =~ /(d)/; }; print "$1\n";
"xy" =~ /(y)/; $r = eval '"ab" =~ /(b)/; $1'; print "$r $1\n";
for (1) { eval '"ab" =~ /(a)/; last;'; } print "$1\n";
for (1) { eval { "ab" =~ /(b)/; last; }; } print "$1\n";
--- args
s.qz
--- stdout
x
x
b y
y
y
=== goto_out_of_an_eval_leaves_no_eval_behind
# the goto restarts the main program at its label; the evals it left are
# over, so the die outside ends the program
--- file s.qz
eval { $x = 1; local($x) = 2; goto L1; };
print "not reached\n";
L1: print "L1 $x\n";
eval 'goto L2;';
print "not reached\n";
L2: print "L2\n";
die "real\n";
--- args
s.qz
--- stdout
L1 1
L2
--- stderr
real
--- status
255
