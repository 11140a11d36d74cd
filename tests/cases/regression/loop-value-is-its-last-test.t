A loop passes on the value of its last test, never that of the body's last
statement: a post-increment ending a loop body (whose old value is not kept
for that reason) leaves a subroutine made of the loop the same value, in
scalar and list context, through foreach, while, until, for, continue
blocks, last and eval. The increments themselves all happen.
=== loop_value_is_its_last_test
--- args
loops.skua
--- file loops.skua
sub f1 { foreach $w (split(' ', "a b a")) { $h{$w}++ } }
sub f2 { $i = 0; while ($i < 3) { $i++ } }
sub f3 { $i = 0; until ($i >= 3) { $i++ } }
sub f4 { for ($j = 0; $j < 3; ) { $j++ } }
sub f5 { @a = (1, 2, 3); foreach $x (@a) { $x++ } }
sub f6 { $i = 5; while ($i < 8) { $i++ } continue { $k++ } }
sub f7 { foreach $x (1, 2) { $z++ } continue { $q++ } }
sub f8 { $i = 0; L: while (1) { last L if $i > 2; $i++ } }
sub f9 { foreach (1 .. 3) { last if $_ == 3; $y++ } }
sub f10 { $i = 0; while ($i < 2) { { $i++ } } }
sub f11 { $c = 7; foreach $x (1) { $c-- } }
sub f12 { local($v) = 3; while ($v < 5) { $v++ } }
foreach $f ('f1','f2','f3','f4','f5','f6','f7','f8','f9','f10','f11','f12') {
  $s = &$f(); @l = &$f();
  @m = (); foreach $e (@l) { push(@m, defined($e) ? $e : 'u'); }
  print "$f scalar [", defined($s) ? $s : 'undef', "] list (", join(',', @m), ") ", scalar(@l), "\n";
}
$r = eval 'foreach $x (1,2) { $n++ }'; print "eval [", defined($r) ? $r : 'undef', "]\n";
@r = eval 'while ($m < 2) { $m++ }'; print "eval list (@r) ", scalar(@r), "\n";
foreach $kk (sort keys %h) { print "$kk=$h{$kk} "; }
print "a: @a $i $j $k $y $z $q $c $n $m\n";
--- stdout
f1 scalar [undef] list () 0
f2 scalar [] list () 0
f3 scalar [1] list () 0
f4 scalar [] list () 0
f5 scalar [undef] list () 0
f6 scalar [] list () 0
f7 scalar [undef] list () 0
f8 scalar [1] list () 0
f9 scalar [1] list () 0
f10 scalar [] list () 0
f11 scalar [undef] list () 0
f12 scalar [] list () 0
eval [undef]
eval list () 0
a=4 b=2 a: 2 3 4 2 3 6 4 4 4 6 2 2
