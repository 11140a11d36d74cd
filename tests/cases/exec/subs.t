Subroutine calls: the call forms, @_ as aliases of the arguments, return,
results in both contexts, wantarray, caller, local seen by the routines a
callee calls, recursion and its bounds, and the two "Undefined subroutine"
messages.
=== recursion_factorial_and_mutual
--- file s.qz
sub fact { local($n) = @_; return 1 if $n <= 1; return $n * &fact($n - 1); }
sub even { local($n) = @_; return 1 if $n == 0; &odd($n - 1); }
sub odd { local($n) = @_; return 0 if $n == 0; &even($n - 1); }
print &fact(10), "\n";
print &fact(1), "\n";
print &even(10), " ", &odd(7), " ", &even(7), "\n";
--- args
s.qz
--- stdout
3628800
1
1 1 0
--- oracle
awk 'function f(n) { return n <= 1 ? 1 : n * f(n - 1) } function ev(n) { return n == 0 ? 1 : od(n - 1) } function od(n) { return n == 0 ? 0 : ev(n - 1) } BEGIN { print f(10); print f(1); print ev(10), od(7), ev(7) }'
=== recursion_keeps_intermediate_results_at_every_depth
# the sum is computed before the call returns into it: the saved node
# results keep each level's partial value
--- file s.qz
sub t { local($n) = @_; return 0 if $n == 0; ($n * 2 + 1) + &t($n - 1); }
print &t(30), "\n";
--- args
s.qz
--- stdout
960
--- oracle
awk 'function t(n) { return n == 0 ? 0 : (n * 2 + 1) + t(n - 1) } BEGIN { print t(30) }'
=== arguments_alias_the_callers_variables
--- file s.qz
sub inc { $_[0]++; }
sub set_all { local($v) = pop(@_); foreach $x (@_) { $x = $v; } }
$x = 5;
&inc($x);
@a = (1, 2, 3);
&inc($a[1]);
%h = ('k', 10);
&inc($h{'k'});
&set_all(@a, "z");
print "$x @a $h{'k'}\n";
--- args
s.qz
--- stdout
6 z z z 11
=== ampersand_without_a_list_shares_the_callers_arguments
--- file s.qz
sub drop { shift(@_); }
sub outer {
  &drop;
  print "after &drop: @_\n";
  &drop();
  print "after &drop(): @_\n";
  &count;
}
sub count { print "count sees ", $#_ + 1, "\n"; }
&outer(1, 2, 3);
--- args
s.qz
--- stdout
after &drop: 2 3
after &drop(): 2 3
count sees 2
=== call_forms
# &name(...), &name, do name(...), &$var(...), and name(...) for a routine
# defined further up (or calling itself by name)
--- file s.qz
sub show { print "show(@_)\n"; "r"; }
&show(1);
do show(2, 3);
$name = "show";
&$name(4);
do $name(5);
print show(6), "\n";
$x = show (7) . show();
print "$x\n";
sub down { local($n) = @_; $n ? $n . down($n - 1) : "0"; }
print down(3), "\n";
--- args
s.qz
--- stdout
show(1)
show(2 3)
show(4)
show(5)
show(6)
r
show(7)
show()
rr
3210
=== return_from_nested_loops_and_from_an_eval_block
--- file s.qz
sub find {
  local($want) = @_;
  foreach $i (1 .. 3) {
    foreach $j (1 .. 3) {
      return "$i$j" if $i * $j == $want;
    }
  }
  "none";
}
sub from_eval { eval { return "from eval"; }; "after eval"; }
print &find(6), " ", &find(4), " ", &find(7), "\n";
print &from_eval, "\n";
foreach $k (1, 2) { print "loop $k: ", &find(2), "\n"; }
--- args
s.qz
--- stdout
23 22 none
from eval
loop 1: 12
loop 2: 12
=== list_and_scalar_results
# a list's value in scalar context is its last value; return () gives the
# empty list, or undef in scalar context; a bare return returns $_, as a
# bare print prints it
--- file s.qz
sub three { (4, 5, 6); }
sub rthree { return (7, 8, 9); }
sub none { return (); }
sub bare { return; }
@a = &three; $s = &three;
@b = &rthree; $t = &rthree;
@c = &none; $u = &none;
print "@a|$s|@b|$t|", scalar(@c), "|", defined($u) ? "def" : "undef", "\n";
sub last_value { local($v) = 3; $v * 2; }
print &last_value, "\n";
$_ = "default";
print &bare, "\n";
--- args
s.qz
--- stdout
4 5 6|6|7 8 9|9|0|undef
6
default
=== wantarray_in_both_contexts
--- file s.qz
sub w { wantarray ? "list" : "scalar"; }
@l = &w;
$s = &w;
print "@l $s ", &w, "\n";
$t = (&w)[0];
if (&w eq "scalar") { print "condition: scalar\n"; }
print "outside: ", wantarray ? "list" : "no call", "\n";
--- args
s.qz
--- stdout
list scalar list
condition: scalar
outside: no call
=== caller_fields
--- file s.qz
package Q;
sub inner {
  $pkg = caller;
  @c = caller;
  @c0 = caller(0);
  @c1 = caller(1);
  @c5 = caller(5);
  print "$pkg|@c|@c0|@c1|", scalar(@c5), "\n";
}
package main;
sub outer { &Q'inner(1); }
@x = &outer;
print "line ", (caller(0))[2], "\n" if 0;
sub line_of_call { (caller(0))[2]; }
print "called at line ", &line_of_call, "\n";
--- args
s.qz
--- stdout
main|main s.qz 11|main s.qz 11 Q'inner 1 1|main s.qz 12 main'outer 0 1|0
called at line 15
=== caller_outside_a_subroutine
--- file s.qz
print "before\n";
@c = caller;
--- args
s.qz
--- stdout
before
--- stderr
There is no caller at s.qz line 2.
--- status
255
=== local_in_a_callee_is_seen_by_the_routines_it_calls
--- file s.qz
$v = "global";
sub show { print "show: $v\n"; }
sub with_local { local($v) = "local"; &show; &deeper; }
sub deeper { $v .= "+"; &show; }
&with_local;
&show;
--- args
s.qz
--- stdout
show: local
show: local+
show: global
=== undefined_subroutine_named_with_its_package
--- file s.qz
eval { &nosuch(1); };
print $@;
package P;
eval { &missing; };
print $@;
package main;
eval { $n = 'P\'gone'; &$n(); };
print $@;
eval { undef $n; &$n(); };
print $@;
&nosuch;
--- args
s.qz
--- stdout
Undefined subroutine "main'nosuch" called at s.qz line 1.
Undefined subroutine "P'missing" called at s.qz line 4.
Undefined subroutine "P'gone" called at s.qz line 7.
Undefined subroutine called at s.qz line 9.
--- stderr
Undefined subroutine "main'nosuch" called at s.qz line 11.
--- status
255
=== die_in_a_callee_unwinds_every_frame
# the frames, @_ and the callee's locals are all undone when eval catches
--- file s.qz
$v = "outer";
sub fail { local($v) = "inner"; die "failed with @_\n"; }
sub middle { &fail("x"); }
&show("before");
eval { &middle(1, 2); };
print $@;
&show("after");
sub show { print "$_[0]: v=$v args=@_\n"; }
&show("end", "e");
--- args
s.qz
--- stdout
before: v=outer args=before
failed with x
after: v=outer args=after
end: v=outer args=end e
=== a_running_subroutine_redefined_or_undefined
# the running body is kept until its call ends; the new one runs next time
--- file s.qz
sub f { eval 'sub f { "second"; }'; "first"; }
print &f, " ", &f, "\n";
sub g { undef &g; "still running"; }
print &g, " ", defined(&g) ? "defined" : "undefined", "\n";
--- args
s.qz
--- stdout
first second
still running undefined
=== callee_frees_the_callers_variable
# the argument stays valid while the call runs
--- file s.qz
sub clear { @a = (); undef %h; "$_[0] $_[1]"; }
@a = ("kept");
%h = ('k', 'v');
print &clear($a[0], $h{'k'}), "|@a|", scalar(@a), "\n";
--- args
s.qz
--- stdout
kept v||0
=== deep_recursion_warning_once_at_depth_100
# with -w the warning comes when the depth reaches 100, not at every level
# below it; a second descent warns again
--- file s.qz
sub r { local($n) = @_; return $n if $n >= 150; return &r($n + 1); }
print &r(1), "\n";
print &r(60), "\n";
--- args
-w s.qz
--- stdout
150
150
--- stderr
Deep recursion on subroutine "r" at s.qz line 1.
=== depth_is_given_back_after_a_deep_call
# many calls of moderate depth in a row never add up to the bound
--- file s.qz
sub r { local($n) = @_; return 0 if $n == 0; 1 + &r($n - 1); }
for $i (1 .. 50) { $t += &r(1000); }
print "$t\n";
--- args
s.qz
--- stdout
50000
=== several_routines_report_the_busiest_paths_of_a_log
# a report built from routines: one parses a line into a list, one tallies
# it into hashes of counts, a comparator routine orders the paths by count
# (ties by name), and one prints the top entries padded to a column
--- copy server.log
examples/server.log
--- file report.qz
sub parse {
  local($line) = @_;
  return () unless $line =~ /request (\w+) (\S+) (\d+)$/;
  return ($1, $2, $3);
}
sub tally {
  local($method, $path, $status) = @_;
  $hits{$path}++;
  $codes{$status}++;
  $requests++;
}
sub by_hits { $hits{$b} <=> $hits{$a} || $a cmp $b; }
sub pad { local($text, $width) = @_; $text . " " x ($width - length($text)); }
sub report {
  local($top) = @_;
  local(@paths) = sort by_hits keys(%hits);
  $#paths = $top - 1 if @paths > $top;
  foreach $p (@paths) { print &pad($p, 14), $hits{$p}, "\n"; }
}
while (<>) {
  chop;
  @f = &parse($_);
  &tally(@f) if @f;
}
print "$requests requests\n";
&report(3);
foreach $c (sort keys(%codes)) { print "$c: $codes{$c}\n"; }
--- args
report.qz server.log
--- stdout
8 requests
/api/items    2
/index.html   2
/favicon.ico  1
200: 5
302: 1
404: 1
502: 1
--- oracle
awk '/ request [A-Z]+ [^ ]+ [0-9]+$/ {print $(NF-1), $NF}' server.log > r; awk 'END {print NR " requests"}' r; awk '{print $1}' r | sort | uniq -c | sort -k1,1nr -k2,2 | head -3 | awk '{printf "%-14s%s\n", $2, $1}'; awk '{print $2}' r | sort | uniq -c | awk '{print $2 ": " $1}'
=== debugger_calls_go_through_DB_sub
# under -d every call runs DB'sub with $DB'sub naming the routine; caller
# does not count the debugger's frame
--- file skuadb.qz
package DB;
sub DB { }
sub sub { print "DB'sub calls $sub with @_\n"; &$sub; }
1;
--- file s.qz
sub f { @c = caller(0); print "f(@_) called from line $c[2] as $c[3], args @DB'args\n"; "r"; }
$r = &f(1, 2);
print "result $r\n";
--- args
-d s.qz
--- stdout
DB'sub calls main'f with 1 2
f(1 2) called from line 2 as main'f, args 1 2
result r
=== debugger_without_a_sub_routine
--- file skuadb.qz
package DB;
sub DB { }
1;
--- file s.qz
sub f { 1; }
eval { &f; };
print $@;
--- args
-d s.qz
--- stdout
No DBsub routine at s.qz line 2.
=== bodies_without_the_last_semicolon
# the last statement of a block may stand without its ";"
--- file s.qz
sub twice { $_[0] * 2 }
sub early { eval { return "from eval" }; "after" }
sub pick { local($n) = @_; return "big" if $n > 9; "small" }
print twice(4), " ", &early, " ", &pick(10), " ", &pick(1), "\n";
--- args
s.qz
--- stdout
8 from eval big small
=== last_after_a_call_gives_the_loop_the_callers_value
# `last` makes a loop's value the value of the statement before it; a call
# in the same statement runs statements of its own, and the loop still gets
# the caller's value. A `last` inside a routine leaves the caller's loop with
# the routine's value, kept alive past the end of the call.
--- file s.qz
sub f { $t = "callee"; 1; }
$r = do { foreach $i (1) { $q = 7; &f && last; } };
sub g { $w = "inner"; last; }
$s = do { foreach $i (1, 2) { $q = 8; &g; } };
sub h { eval 'sub h { 2; }'; $w . "!"; last; }
$u = do { foreach $i (1) { &h; } };
print "$r $s $u\n";
--- args
s.qz
--- stdout
7 inner inner!
