sort with a comparator: a named subroutine (`sort NAME LIST`, or a name in
a variable) and a block (`sort { ... } LIST`), with $a and $b in the
comparator's package, the answer counted by its low 16 bits, and the errors
a comparator can raise.
=== sort_with_a_named_routine_and_with_blocks
--- file s.qz
sub numerically { $a <=> $b; }
sub backwards { $b cmp $a; }
@n = (10, 9, 100, 1, 25);
@up = sort numerically @n;
@down = sort { $b <=> $a; } @n;
@rev = sort backwards ('pear', 'apple', 'fig');
$by = "numerically";
@var = sort $by (3, 30, 4);
print "@up\n@down\n@rev\n@var\n";
--- args
s.qz
--- stdout
1 9 10 25 100
100 25 10 9 1
pear fig apple
3 4 30
--- oracle
printf '%s\n' 10 9 100 1 25 | sort -n | paste -sd' '; printf '%s\n' 10 9 100 1 25 | sort -rn | paste -sd' '; printf '%s\n' pear apple fig | LC_ALL=C sort -r | paste -sd' '; printf '%s\n' 3 30 4 | sort -n | paste -sd' '
=== sort_by_hash_value
# ties are broken by the key, so the order is fixed
--- file s.qz
%score = ('ann', 3, 'bob', 7, 'cy', 3, 'dee', 10, 'eve', 7);
sub by_score { $score{$b} <=> $score{$a} || $a cmp $b; }
foreach $k (sort by_score keys(%score)) { print "$k $score{$k}\n"; }
@keys = sort { $score{$a} <=> $score{$b} || $a cmp $b; } keys(%score);
print "@keys\n";
--- args
s.qz
--- stdout
dee 10
bob 7
eve 7
ann 3
cy 3
ann cy bob eve dee
=== comparator_uses_a_and_b_of_its_own_package
# a routine of package P sees $P'a and $P'b; main's $a and $b are untouched
--- file s.qz
$a = "main a";
package P;
sub by_length { length($a) <=> length($b) || $a cmp $b; }
package main;
@s = sort P'by_length ('ccc', 'a', 'bb', 'aa');
print "@s|$a\n";
package Q;
@t = sort { $b <=> $a; } (1, 3, 2);
print "@t|$Q'a|$main'a\n";
--- args
s.qz
--- stdout
a aa bb ccc|main a
3 2 1||main a
=== comparator_routine_with_return_and_calls
--- file s.qz
sub key_of { local($s) = @_; $s =~ /(\d+)/; $1; }
sub by_number_inside { return &key_of($a) <=> &key_of($b); }
@s = sort by_number_inside ('x10', 'y2', 'z33', 'w1');
print "@s\n";
--- args
s.qz
--- stdout
w1 y2 x10 z33
=== comparator_answer_counts_by_its_low_16_bits
# 65535 answers as -1 does (both sorts agree); 65536 answers "equal"
--- mode default
--- file s.qz
@u = sort { 65535; } (1, 2, 3);
@v = sort { -1; } (1, 2, 3);
print join(",", @u) eq join(",", @v) ? "same\n" : "differ\n";
@w = sort { $a - $b; } (50000, 1, 10000);
print "@w\n";
--- args
s.qz
--- stdout
same
50000 1 10000
=== comparator_answer_counts_by_its_low_32_bits_in_wide_mode
# 4294967295 answers as -1 does, 65535 does not; 50000 - 1 stays positive
--- mode wide
--- file s.qz
@t = sort { 4294967295; } (1, 2, 3);
@u = sort { 65535; } (1, 2, 3);
@v = sort { -1; } (1, 2, 3);
print join(",", @t) eq join(",", @v) ? "same\n" : "differ\n";
print join(",", @u) eq join(",", @v) ? "same\n" : "differ\n";
@w = sort { $a - $b; } (50000, 1, 10000);
print "@w\n";
--- args
s.qz
--- stdout
same
differ
1 10000 50000
=== comparator_dying_inside_eval
# the error reaches the eval; $a, $b and the list are as before
--- file s.qz
$a = "A";
@list = (3, 1, 2);
eval { @s = sort { die "comparing with 2\n" if $a == 2 || $b == 2; $a <=> $b; } @list; };
print "error: $@";
print "a=$a list=@list s=@s\n";
sub bad { die "in the routine\n"; }
eval { @s = sort bad @list; };
print "error: $@";
--- args
s.qz
--- stdout
error: comparing with 2
a=A list=3 1 2 s=
error: in the routine
=== sort_with_an_undefined_routine
--- file s.qz
eval { @s = sort nosuch (2, 1); };
print $@;
@one = sort nosuch (7);
print "@one\n";
@s = sort nosuch (2, 1);
--- args
s.qz
--- stdout
Undefined subroutine "nosuch" in sort at s.qz line 1.
7
--- stderr
Undefined subroutine "nosuch" in sort at s.qz line 5.
--- status
255
=== comparator_sees_the_values_not_the_literals
# a comparator that changes $a changes a copy when the list holds constants
--- file s.qz
for $i (1, 2) { @s = sort { $a .= "!"; $b .= "!"; $a cmp $b; } ("x", "y"); print "@s\n"; }
--- args
s.qz
--- stdout
x! y!
x! y!
=== comparators_and_bodies_without_the_last_semicolon
# the last statement of a block may stand without its ";"
--- file s.qz
@x = sort { $b <=> $a } (3, 10, 2);
sub by_length { length($a) <=> length($b) || $a cmp $b }
@y = sort by_length ('ccc', 'b', 'aa', 'a');
print "@x|@y\n";
--- args
s.qz
--- stdout
10 3 2|a b aa ccc
=== a_routine_name_before_a_parenthesis_stays_the_comparator
# after sort, `name(` is the comparison routine and its list, not a call
--- file s.qz
sub numerically { $a <=> $b; }
@s = sort numerically(10, 9, 100);
@t = sort(numerically (3, 20, 1));
print "@s|@t\n";
--- args
s.qz
--- stdout
9 10 100|1 3 20
