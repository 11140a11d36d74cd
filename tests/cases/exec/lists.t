List operators: list assignment (its count in scalar context, swaps, arrays
and hashes on the left), slices, splice, push/pop/shift/unshift, reverse,
sort, grep, join, ranges and wantarray.
=== list_assignment_in_scalar_context_gives_right_side_count
--- file s.qz
$n = (($x, $y) = (1));
$m = (($a, $b, $c) = (5, 6, 7, 8));
$k = (@e = ());
$j = (($p) = (7, 8, 9));
warn "$n [$x] [$y] $m $c $k $j $p\n";
--- args
s.qz
--- stderr
1 [1] [] 4 7 0 3 7
=== list_assignment_swaps_and_rotates
# the right side is copied before anything is stored
--- file s.qz
$x = 1; $y = 2; $z = 3;
($x, $y) = ($y, $x);
warn "$x $y\n";
($x, $y, $z) = ($y, $z, $x);
warn "$x $y $z\n";
@a = (1, 2, 3);
($a[0], $a[2]) = ($a[2], $a[0]);
warn join(",", @a), "\n";
--- args
s.qz
--- stderr
2 1
1 3 2
3,2,1
=== an_array_or_hash_assigned_from_itself
# the values are taken before the aggregate is emptied, the foreach's
# hidden array included (a nested pass assigns it while the outer pass
# still walks its elements)
--- file s.qz
@a = (1, 2, 3);
@a = (@a, 4, @a);
warn "@a\n";
%h = ('x', 1, 'y', 2);
%h = (%h, 'z', 3, 'x', 9);
foreach $k (sort keys %h) { warn "$k=$h{$k}\n"; }
$_ = "a b c";
@w = (split(' ', $_), $_);
warn scalar(@w), " @w\n";
sub walk { local($n) = @_; return if $n == 0; foreach (split(' ', "x$n y$n")) { &walk($n - 1); $seen .= "$_ "; } }
&walk(2);
warn "$seen\n";
--- args
s.qz
--- stderr
1 2 3 4 1 2 3
x=9
y=2
z=3
4 a b c a b c
x1 y1 x2 x1 y1 y2 
=== array_on_left_takes_all_remaining_values
--- file s.qz
($f, @a, $x) = (1, 2, 3, 4);
$n = @a; $la = $#a;
%h = (1, 2, 3);
@k = keys %h;
$kn = @k;
warn "$f ", join(",", @a), " [$x] $n $la $kn $h{1}\n";
--- args
s.qz
--- stderr
1 2,3,4 [] 3 2 1 2
=== array_in_scalar_context_and_elements
# a negative subscript selects nothing; it is never counted from the end
--- file s.qz
@a = (10, 20, 30);
$n = @a; ($first) = @a; $last = $a[$#a]; $neg = $a[-1]; $out = $a[7];
$a[5] = 60;
$m = @a;
warn "$n $first $last [$neg] [$out] $m [$a[4]] $a[5]\n";
--- args
s.qz
--- stderr
3 10 30 [] [] 6 [] 60
=== array_hash_and_list_slices
# an array slice in scalar context gives its last element
--- file s.qz
@a = (10, 20, 30, 40);
@s = @a[1, 2];
$x = @a[1, 2];
$y = (10, 20, 30)[1];
$z = (1, 2)[5];
@l = (5, 6, 7, 8)[3, 0];
@h{'a', 'b', 'c'} = (1, 2, 3);
@v = @h{'c', 'a'};
@a[0, 3] = ("p", "q");
warn join(",", @s), " $x $y [$z] ", join(",", @l), " ", join(",", @v), " ", join(",", @a), "\n";
--- args
s.qz
--- stderr
20,30 30 20 [] 8,5 3,1 p,20,30,q
=== splice_removes_inserts_and_replaces
--- file s.qz
@a = (1, 2, 3, 4, 5);
$r = splice(@a, -1);
warn "$r ", join(",", @a), "\n";
@r = splice(@a, 1, 2);
warn join(",", @r), " ", join(",", @a), "\n";
$r = splice(@a, 1, 0, 'x');
warn "[$r] ", join(",", @a), "\n";
@r = splice(@a, 1, 1, 'p', 'q');
warn join(",", @r), " ", join(",", @a), "\n";
@r = splice(@a, 0);
$n = @a;
warn join(",", @r), " $n\n";
--- args
s.qz
--- stderr
5 1,2,3,4
2,3 1,4
[] 1,x,4
x 1,p,q,4
1,p,q,4 0
=== splice_near_the_front_moves_the_front_part
# a splice nearer the start than the end moves the elements before it,
# closing the gap or opening it into the room a shift left at the front
--- file s.qz
@a = (1 .. 8);
@r = splice(@a, 1, 2);
print "@r|@a\n";
shift(@a); shift(@a);
@r = splice(@a, 1, 1, 'x', 'y', 'z');
print "@r|@a|$#a\n";
@r = splice(@a, 0, 1, 'p');
print "@r|@a\n";
unshift(@a, 'u');
@r = splice(@a, 2, 0, 'q');
print "@r|@a|$a[0]$a[$#a]\n";
while (@a) { $s .= splice(@a, 0, 1); }
push(@a, 'n'); print "$s|@a|$#a\n";
--- args
s.qz
--- stdout
2 3|1 4 5 6 7 8
6|5 x y z 7 8|5
5|p x y z 7 8
|u p q x y z 7 8|u8
upqxyz78|n|0
--- oracle
python3 -c '
a = list("12345678"); r = a[1:3]; del a[1:3]; print(" ".join(r) + "|" + " ".join(a))
a = a[2:]; r = a[1:2]; a[1:2] = list("xyz"); print(" ".join(r) + "|" + " ".join(a) + "|" + str(len(a) - 1))
r = a[0:1]; a[0:1] = ["p"]; print(" ".join(r) + "|" + " ".join(a))
a.insert(0, "u"); a[2:2] = ["q"]; print("|" + " ".join(a) + "|" + a[0] + a[-1])
print("".join(a) + "|n|0")'
=== push_pop_shift_unshift_results
# push of several values yields the last new value, not the length;
# unshift yields the new number of elements
--- file s.qz
@a = (1, 2, 3);
$n = push(@a, 4, 5);
$p = pop(@a);
$s = shift(@a);
$u = unshift(@a, 0);
$w = unshift(@a, 'a', 'b');
$q = push(@a, 9);
$e = pop(@empty);
warn "$n $p $s $u $w $q [$e] ", join(",", @a), "\n";
--- args
s.qz
--- stderr
5 5 1 4 6 9 [] a,b,0,2,3,4,9
=== reverse_in_list_and_scalar_context
# in scalar context only the last value is reversed, byte by byte
--- file s.qz
@r = reverse(1, 2, 3);
@a = ('x', 'y');
@b = reverse(@a);
$s = reverse('ab', 'cd');
warn join(",", @r), " ", join(",", @b), " $s\n";
--- args
s.qz
--- stderr
3,2,1 y,x dc
=== sort_default_is_unsigned_byte_order
# oracle: printf '%s\n' 10 9 100 b B a Z "$(printf '\340')" | LC_ALL=C sort | paste -sd,
--- file s.qz
@s = sort (10, 9, 100, "b", "B", "a", "Z", "\xe0");
warn join(",", @s), "\n";
--- args
s.qz
--- stderr escaped
10,100,9,B,Z,a,b,\xe0
=== sort_with_numeric_comparator_block
# oracle for the first two: { printf '%s\n' 3 10 2 -4 2.5 | sort -n | paste -sd, ; printf '%s\n' 3 10 2 -4 2.5 | sort -rn | paste -sd, ; }
# the third sort's answers count by their low 16 bits: 50000 - 1 = 49999
# and 50000 - 10000 = 40000 read as negative (-15537, -25536), 1 - 10000
# stays negative, so the order is 50000, 1, 10000
--- mode default
--- file s.qz
@n = (3, 10, 2, -4, 2.5);
@up = sort { $a <=> $b; } @n;
@down = sort { $b <=> $a; } @n;
@w = sort { $a - $b; } (50000, 1, 10000);
warn join(",", @up), "\n", join(",", @down), "\n", join(",", @w), "\n";
--- args
s.qz
--- stderr
-4,2,2.5,3,10
10,3,2.5,2,-4
50000,1,10000
=== sort_with_numeric_comparator_block_in_wide_mode
# the answers count by their low 32 bits in wide mode: 49999 and 40000 stay
# positive, so the third sort is numeric too; 3e9 reads as negative
--- mode wide
--- file s.qz
@n = (3, 10, 2, -4, 2.5);
@up = sort { $a <=> $b; } @n;
@down = sort { $b <=> $a; } @n;
@w = sort { $a - $b; } (50000, 1, 10000);
@x = sort { $a - $b; } (3e9, 1, 10000);
warn join(",", @up), "\n", join(",", @down), "\n", join(",", @w), "\n", join(",", @x), "\n";
--- args
s.qz
--- stderr
-4,2,2.5,3,10
10,3,2.5,2,-4
1,10000,50000
3000000000,1,10000
=== sort_in_scalar_context_is_undefined
--- file s.qz
$x = sort (3, 1, 2);
$d = defined($x) ? "def" : "undef";
warn "$d\n";
--- args
s.qz
--- stderr
undef
=== grep_filters_counts_and_aliases
# the test sees each element as $_ and may change it
--- file s.qz
@a = (1, 2, 3, 4, 5);
@g = grep($_ > 2, @a);
$n = grep($_ % 2, @a);
@b = (1, 2, 3);
@c = grep($_ *= 10, @b);
$_ = "keep";
@z = grep($_ eq "x", ("x", "y", "x"));
warn join(",", @g), " $n ", join(",", @b), " ", join(",", @z), " $_\n";
--- args
s.qz
--- stderr
3,4,5 3 10,20,30 x,x keep
=== join_values_and_numbers
--- file s.qz
@e = ();
$one = 1; $three = 3;
$r = join(":", @e);
$s = join("-", 1, 2.5, "x", $one / $three);
$t = join("", "a", "b");
@a = (1, 2, 3);
$u = join(", ", @a);
warn "[$r] $s $t $u\n";
--- args
s.qz
--- stderr
[] 1-2.5-x-0.3333333333333333 ab 1, 2, 3
=== ranges_numeric_and_magic_string
# a leading zero makes a string range; an empty range when the end is lower
--- file s.qz
@a = (1 .. 5);
@b = ('aa' .. 'ad');
@c = ('09' .. '11');
@d = (3 .. 1);
$lo = 2; $hi = 4;
@e = ($lo .. $hi);
$x = 'x'; $ab = 'ab';
@f = ($x .. $ab);
@g = (1.5 .. 3.7);
$dn = @d;
foreach $i (1 .. 3) { $s .= $i; }
warn join(",", @a), " ", join(",", @b), " ", join(",", @c), " $dn ", join(",", @e), " ", join(",", @f), " ", join(",", @g), " $s\n";
--- args
s.qz
--- stderr
1,2,3,4,5 aa,ab,ac,ad 09,10,11 0 2,3,4 x,y,z,aa,ab 1,2,3 123
=== wantarray_is_false_at_top_level
--- file s.qz
$w = wantarray;
$d = defined($w) ? "defined" : "undef";
warn "[$w] $d\n";
--- args
s.qz
--- stderr
[] defined
=== local_in_a_block_is_undone_at_its_end
--- file s.qz
$x = 1; @a = (1, 2);
{ local($x) = 2; local(@a) = (7); $y = $x; $n = @a; }
warn "$x $y $n ", join(",", @a), "\n";
--- args
s.qz
--- stderr
1 2 1 1,2
=== undef_and_defined_of_arrays_and_last_index
# undef @a yields 0 and leaves @a empty and not defined; assigning $#a cuts
# the array
--- file s.qz
@a = (1, 2); $d1 = defined(@a) ? 1 : 0; $u = undef @a; $d2 = defined(@a) ? 1 : 0; $n = @a;
@b = (1, 2, 3, 4); $#b = 1; $m = @b; $l = $#b;
$v = undef $w; $dv = defined($w) ? 1 : 0; $w = 3; undef $w; $dw = defined($w) ? 1 : 0;
warn "$d1 $u $d2 $n ", join(",", @b), " $m $l [$v] $dv $dw\n";
--- args
s.qz
--- stderr
1 0 0 0 1,2 2 1 [] 0 0
=== subscripts_and_counts_are_16_bit
# 65536 is subscript 0 and 65537 subscript 1; repeat counts keep the low
# 16 bits too: 65537 -> 1, 40000 -> -25536 (below 1: empty), 65538 -> 2
--- mode default
--- file s.qz
@a = (5, 6); $i = 65536; $j = 65537; $c1 = 65537; $c2 = 40000; $c3 = 65538;
$x = $a[$i]; $y = $a[$j];
$r1 = "a" x $c1; $r2 = "ab" x $c2; @l = (1) x $c3; $n = @l;
warn "$x $y [$r1] [$r2] $n\n";
--- args
s.qz
--- stderr
5 6 [a] [] 2
=== subscripts_and_counts_are_32_bit_in_wide_mode
# the same numbers are counts of their own in wide mode; the wrap comes at
# 32 bits: 2^32 is subscript 0, 2^32 + 1 subscript 1 and repeats once,
# 3e9 is negative (empty), 2^32 + 2 repeats twice
--- mode wide
--- file s.qz
@a = (5, 6); $i = 65536; $j = 65537; $c1 = 65537; $c2 = 40000; $c3 = 65538;
$x = $a[$i]; $y = $a[$j];
$r1 = "a" x $c1; $r2 = "ab" x $c2; @l = (1) x $c3; $n = @l;
warn defined($x) ? "d" : "u", defined($y) ? "d" : "u", " ", length($r1), " ", length($r2), " $n\n";
$i = 4294967296; $j = 4294967297; $c1 = 4294967297; $c2 = 3e9; $c3 = 4294967298;
$x = $a[$i]; $y = $a[$j];
$r1 = "a" x $c1; $r2 = "ab" x $c2; @l = (1) x $c3; $n = @l;
warn "$x $y [$r1] [$r2] $n\n";
--- args
s.qz
--- stderr
uu 65537 80000 65538
5 6 [a] [] 2
=== comma_list_in_scalar_context_and_list_slices
--- file s.qz
$x = (4, 5, 6);
@a = (7, 8, 9);
$y = (@a)[1];
$z = (sort (3, 1, 2))[0];
$w = (reverse(@a))[0];
warn "$x $y $z $w\n";
--- args
s.qz
--- stderr
6 8 1 9
