chop is an operator wherever it stands, not only as a statement of its
own: its result is the character it removed (from the last operand), and
with Shift-JIS recognition on that is a whole double-byte character.
=== chop_result_and_operand_forms
--- args
-e '$x = "abc"; $c = chop($x); print "$c|$x\n"; $_ = "line"; chop($l = $_); print "$l|$_\n"; %h = ("k", "xy"); chop $h{k}; print "$h{k}\n"; @a = ("12", "34"); chop $a[0]; print "@a\n"; $_ = "mn"; $r = chop; print "$r|$_\n"; ($p, $q) = ("ab", "cd"); $z = chop($p, $q); print "$p $q $z\n";'
--- stdout
c|ab
lin|line
x
1 34
n|m
a c d
=== chop_of_arrays_and_hashes_takes_every_element
# the result comes from the last element: empty when it was empty
--- args
-e '@a = ("x1\n", "y2\n"); $r = chop(@a); print "@a|", length($r), "\n"; @b = ("ab", ""); $r = chop(@b); print "@b|[$r]\n"; %h = ("k", "xy", "j", "pq"); chop(%h); print "$h{k} $h{j}\n";'
--- stdout
x1 y2|1
a |[]
x p
=== chop_under_a_condition_and_of_nothing
# an empty or undefined operand loses nothing and gives the empty string
--- args
-e '$_ = "zz\n"; chop if /z/; print "[$_]\n"; chop if /q/; print "[$_]\n"; $e = ""; $r = chop($e); print "[$r]"; $r = chop($none); print defined($r) ? "[$r]" : "undef", "\n"; $n = 123; chop($n); print $n + 1, "\n";'
--- stdout
[zz]
[zz]
[][]
13
=== chop_as_a_value_in_a_list
--- args
-e '$x = "ab"; $y = "cd"; print chop($x), chop($y), "|$x$y\n";'
--- stdout
bd|ac
=== chop_removes_a_whole_double_byte_character
# 0x82 0xA0 is one character; the result is both bytes. 0x82 0x82 0x82
# ends in a lead byte that opens no pair: one byte goes
--- env
SKUASJIS=1
--- args
-e '$s = "a\x82\xa0"; $c = chop($s); print length($s), length($c), "|$c|\n"; @a = ("x\x95\x5c"); chop(@a); print length($a[0]); $t = "\x82\x82\x82"; chop $t; print length($t); $_ = "q\x82\xa0"; chop; print length($_), "\n";'
--- stdout escaped
12|\x82\xa0|
121
=== chop_removes_one_byte_without_double_byte_recognition
--- env
SKUASJIS=0
--- args
-e '$s = "a\x82\xa0"; $c = chop($s); print length($s), length($c), "|$c|\n"; $_ = "q\x82\xa0"; chop; print length($_), "\n";'
--- stdout escaped
21|\xa0|
2
