Scripts that `skua -c` must compile without error: each one answers
"NAME syntax OK" on standard error and exits 0, and nothing runs.
Together the cases use every production of the grammar; the comment under
each case name lists the productions (by number) the case relies on. Two
productions are not here: the error production (16) only appears in
rejected scripts (reject.t), and format declarations (40, 43, 44) are
exercised with the format reader's own cases, since they need the format
lines read first. The last statement of a block may stand without its ";"
(186, 187); every other statement carries its own.
=== statements_blocks_and_labels
# productions: 1, 185, 9, 10, 13, 14, 15, 17, 33, 3, 4, 7, 8, 38, 39, 49, 51, 76, 93, 105, 81, 119, 120
--- file s.qz
;
$x = 1;
EMPTY: ;
{ }
{ $x++; ; }
BLOCK: { $y = 2; last BLOCK; }
{ { $z = 3; } last; }
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== conditionals
# productions: 12, 22, 23, 24, 25, 3, 4, 5, 6, 38, 39, 66, 65
--- file s.qz
if ($x) { 1; }
if ($x) { 1; } else { 2; }
if ($x) { 1; } elsif ($y) { 2; } elsif ($z) { 3; } else { 4; }
unless ($x) { 1; } else { 2; }
unless ($x == 1) { 1; } elsif ($y < 2) { 2; }
if { $x; } { 1; }
unless { $x; $y; } { 1; } else { 2; }
CHECK: if ($x == 1) { 1; }
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== statement_modifiers
# productions: 18, 19, 20, 21, 92, 81, 82, 65, 66
--- file s.qz
$x = 1 if $y;
$x = 2 unless $y;
$x++ while $x < 10;
$x-- until $x <= 0;
do { $x++; } while ($x < 20);
do { $x--; } until $x == 0;
print 1, 2 if $x;
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== loops_while_until_and_continue
# productions: 26, 27, 28, 29, 2, 3, 36, 37, 39, 119, 120
--- file s.qz
while ($x < 3) { $x++; }
while ($x) { $x--; } continue { $y++; }
while () { last; }
until ($x > 3) { $x++; }
until ($x > 3) { $x++; } continue { $y--; }
while { $x < 3; } { $x++; }
until { $x > 3; } { $x++; }
LINE: while ($x) { next LINE; } continue { redo LINE; }
AGAIN: until ($x) { last AGAIN; }
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== loops_foreach_over_list_and_array
# productions: 30, 31, 182, 183, 97, 48, 54
--- file s.qz
foreach $i (1, 2, 3) { $s += $i; }
foreach $i (@a) { $s += $i; }
for $i (@a,) { $s .= $i; }
for (@a) { print; }
foreach (1, 2,) { $s++; }
ITEM: foreach $i (@a) { next ITEM if $i; }
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== loops_three_part_for
# productions: 32, 34, 35, 36, 37, 39, 120
--- file s.qz
for ($i = 0; $i < 3; $i++) { $s += $i; }
for (;;) { last; }
for ($i = 0; ; ) { last; }
for (; $i < 3; $i++) { }
OUTER: for ($i = 0; $i < 3; ) { INNER: while (1) { next OUTER; } }
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== declarations_sub_and_package
# shift on its own takes @_ inside a body and @ARGV outside
# productions: 11, 41, 42, 45, 46, 88, 146, 171, 62, 97
--- file s.qz
sub add { local($a, $b) = @_; return $a + $b; }
sub first { shift; }
$arg = shift;
package counter;
sub bump { $n++; }
package main;
{ package inner; $v = 1; }
$v = 2;
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== assignment_operators
# productions: 51, 52, 53, 54, 55, 56, 57, 58, 59, 89, 90, 96, 97, 88
--- file s.qz
$x = 1;
$x **= 2;
$x *= 3;
$x /= 4;
$x %= 5;
$s x= 2;
$x += 1;
$x -= 1;
$s .= "a";
$x <<= 1;
$x >>= 1;
$x &= 7;
$x ^= 3;
$x |= 8;
$x = $y = $z = 0;
($a, $b) = ($b, $a);
@a = (1, 2, 3);
@e = ();
%h = ('a', 1, 'b', 2);
local($l) = 5;
$x = 1, $y = 2;
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== binary_operators_and_precedence
# productions: 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 71, 72, 73, 77, 79
--- file s.qz
$r = 2 ** 3 ** 2;
$r = $a * $b / $c % $d;
$r = "ab" x 3;
@r = (1, 2) x 2;
$r = $a + $b - $c . "s";
$r = $a << 2 >> 1;
$r = $a < $b;
$r = $a > $b || $a <= $b && $a >= $b;
$r = $s lt "m" || $s gt "m" || $s le "a" || $s ge "z" || $s LT "q";
$r = $a == $b;
$r = $a != $b;
$r = $a <=> $b;
$r = $s eq "a";
$r = $s ne "b";
$r = $s cmp "c";
$r = $s EQ "d";
$r = $a & $b | $c ^ $d;
$r = 1 + 2 * 3 - 4 / 2;
$r = $a < $b == $c < $d;
$r = -$x ** 2;
$r = !$a == $b;
$r = $a ? $b : $c ? $d : $e;
$r = $a || $b && $c;
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== named_operators_bind_as_described
# a named unary operator takes what binds tighter than itself; chop,
# defined, undef, study and pop take a single term
# productions: 123, 153, 142, 62, 65, 79, 74
--- file s.qz
$r = length $x + 1;
$r = length $x < 3;
$r = defined $x + 1;
$r = pop @a + 1;
$r = !$x =~ /a/;
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== ranges_binding_and_unary_operators
# productions: 70, 74, 75, 77, 78, 79, 80, 81, 82, 83, 84, 106, 107, 108, 95, 98, 18
--- file s.qz
@r = (1 .. 5);
print if /start/ .. /end/;
$m = $s =~ /ab+c/;
$n = $s !~ /x/;
$s =~ s/a/b/g;
$s =~ tr/a-z/A-Z/;
$t = $s =~ y/a/b/;
$r = -$x;
$r = +$x;
$r = !$x;
$r = ~$x;
$x++;
$x--;
++$x;
--$x;
$a[0]++;
$h{'k'}--;
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== file_tests
# "-f FH" and "-r _" name a handle; "-t" and "-s" alone test STDIN and $_
# productions: 85, 86, 87, 62
--- file s.qz
$r = -e "file.txt";
$r = -d $dir;
$r = -e $f . ".bak";
$r = -f FH;
$r = -r _ ;
$r = -t;
$r = -s;
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== grouping_local_and_do
# productions: 88, 89, 90, 91, 92, 51
--- file s.qz
local($a, $b);
local($c) = 1;
local($d, $e,) = (1, 2);
@e = ();
$v = ($a, $b);
$v = do { 1; };
do 'lib.qz';
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== subroutine_calls
# productions: 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 182, 183, 45
--- file s.qz
do foo(1, 2);
do foo();
&foo(1, 2,);
&foo();
&foo;
$name = 'foo';
do $name(1, 2);
do $name();
&$name(3);
&$name();
&$name;
sub foo { 1; }
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== variables_elements_slices
# productions: 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 182, 48
--- file s.qz
$s = $x;
$g = *STDOUT;
$e = $a[1];
$e = $a[$i + 1];
%c = %h;
@c = @a;
$v = $h{'k'};
$v = $h{1, 2};
@s = (1, 2, 3)[1, 2];
@s = ($x, $y,)[0];
@s = ()[0];
@s = @a[0, 1];
@s = @h{'a', 'b'};
delete $h{'a'};
$n = $#a;
$#a = 3;
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== literals_and_pattern_operators
# productions: 105, 106, 107, 108, 62
--- file s.qz
$n = 42;
$n = 0x1F + 017 + 1.5 + .5 + 1e3;
$s = 'single' . "double $x" . `echo`;
$s = q{q} . qq{qq $x};
@l = <STDIN>;
/abc/;
?once?;
m!x!;
s/a/b/;
tr/a-c/A-C/;
y/x/y/;
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== loop_exits_unary_and_select_open
# productions: 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 176, 177, 47, 50
--- file s.qz
LOOP: while ($x) { last; next LOOP; redo; }
exit;
exit 0;
$l = length;
$l = length $s;
$e = eval { 1; };
$e = eval "1";
$old = select;
select STDERR;
select(STDOUT);
select($old);
$n = select($r, $w, $e, 0.5);
open FH;
open(FH);
open(FH, "<in.txt");
open($fh, ">out.txt");
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== file_functions
# productions: 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 176, 177, 47, 50
--- file s.qz
close(FH);
close($fh);
close FH;
close $fh;
$e = eof();
$e = eof;
opendir(D, ".");
read(FH, $buf, 10);
seek(FH, 0, 0);
pipe(R, W);
socket(SOCK, 2, 1, 0);
socketpair(A, B, 1, 1, 0);
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== array_functions_and_split
# productions: 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 178, 179, 182, 183
--- file s.qz
push(@a, 1, 2);
unshift(A, 0,);
splice(@a, 1, 1);
$p = pop @a;
$p = pop(@a);
$p = pop A;
$p = shift @a;
$p = shift(@a);
$p = shift;
@w = split;
@w = split(/,/, $s, 3);
@w = split(/,/, $s);
@w = split(/,/);
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== fixed_argument_functions
# productions: 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 47, 50, 182
--- file s.qz
$j = join(",", @a);
$k = pack("A3", $s);
@g = grep(/x/, @a);
$f = sprintf("%d-%s", 1, $s);
$f = sprintf("%s", $s,);
chop $s;
chop;
$d = defined $x;
undef $x;
$t = time;
$t = time();
@t = localtime();
@u = getpwnam("root");
$a2 = atan2($y, $x);
$i = index($s, "a");
$i = index($s, "a", 1);
$u = substr($s, 1, 2);
$v = vec($s, 0, 1);
$r = semctl($id, 0, 0, $arg);
$r = msgrcv($id, $buf, 10, 0, 0);
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== hash_functions
# productions: 165, 166, 167, 180, 181, 50, 47
--- file s.qz
@k = keys(%h);
@k = keys %h;
@v = values %h;
($k, $v) = each %h;
dbmclose(H);
dbmopen(%h, "db", 0644);
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== list_operators_and_barewords
# "print $fh LIST" names the handle through the scalar; "sort NAME LIST"
# names the comparison routine
# productions: 168, 169, 170, 171, 172, 173, 174, 175, 184, 89, 18, 19
--- file s.qz
print;
print "a", "b";
print STDERR;
print STDERR "x";
print $fh "a", "b";
printf STDOUT "%s\n", $s;
@s = sort { $a <=> $b; } @x;
@s = sort byname @x;
@s = sort @x;
@r = reverse @x;
die "x" if $never;
warn "w" unless $always;
$b = FOO;
@l = (foo, bar);
print("a", "b");
print(STDERR "x");
sub byname { $a cmp $b; }
sub pair { return 1, 2; }
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== last_statement_of_a_block_without_semicolon
# the closing brace ends the last statement of any kind of block, with
# each kind of statement modifier; a label may stand before it
# productions: 186, 187, 7, 17, 18, 19, 20, 21, 22, 24, 26, 30, 32, 33, 39, 45, 92, 175
--- file s.qz
{ $x = 1 }
{ $x = 1; $y = 2 }
{ $x; DONE: $y = 2 }
if ($x) { print "a" } elsif ($y) { print "b" } else { print "c" }
if { $x } { 1 }
while ($x < 3) { $x++ } continue { $y-- }
foreach $i (1, 2) { $s += $i }
for ($i = 0; $i < 3; $i++) { $s .= $i }
{ print "a" if $x }
{ print "a" unless $x }
{ $x++ while $x < 3 }
{ $x-- until $x <= 0 }
eval { die "x\n" };
$v = do { 1; 2 };
do { $x++ } while $x < 9;
@s = sort { $b <=> $a } @x;
@s = sort {
  $h{$a} <=> $h{$b}
} keys %h;
sub f { 1 }
sub g {
  local($n) = @_;
  return $n + 1
}
{ { $z = 3 } }
--- args
-c s.qz
--- stderr
s.qz syntax OK
