String operators and built-ins: . x eq lt cmp, the magic string increment,
substr, index, rindex, length, ord, hex, oct. Operands are variables so that
the operators run at run time.
=== concat_and_append
--- file s.qz
$a = "ab"; $b = "cd"; $n = 1.5;
$c = $a . $b; $d = $n . "x" . $n; $a .= $b; $a .= $n;
warn "$c $d $a\n";
--- args
s.qz
--- stderr
abcd 1.5x1.5 abcd1.5
=== repeat_string_and_list
# x with a count below 1 gives the empty string or the empty list;
# a list on the left (in parentheses) is repeated as a list
--- file s.qz
$s = "abc"; $two = 2; $zero = 0; $m = -1;
$r1 = $s x $two; $r2 = $s x $zero; $r3 = $s x $m; $r4 = "-" x 3;
warn "[$r1][$r2][$r3][$r4]\n";
@l = (1, 2) x $two; @e = (1, 2) x $zero; @f = (1, 2) x $m;
$n = @e; $k = @f;
warn join(",", @l), " $n $k\n";
--- args
s.qz
--- stderr
[abcabc][][][---]
1,2,1,2 0 0
=== string_comparisons
# eq ne lt gt le ge give 1 and 0; cmp gives -1, 0 or 1; bytes compare unsigned;
# a shorter string with an equal prefix sorts first
--- file s.qz
$abc = "abc"; $abd = "abd"; $abcd = "abcd"; $b = "b"; $ten = "10"; $nine = "9"; $hi = "\xe0"; $lo = "z";
$r = join(",", $abc eq $abc, $abc eq $abd, $abc ne $abd, $abc lt $abd, $abc gt $abd, $abc le $abc, $abd ge $abc, $ten lt $nine, $hi gt $lo);
warn "$r\n";
$r = join(",", $abc cmp $abcd, $b cmp $abcd, $abc cmp $abc, $u cmp "", $u cmp $abc, $abc EQ $abc, $abc NE $abc);
warn "$r\n";
--- args
s.qz
--- stderr
1,0,1,1,0,1,1,1,1
-1,1,0,0,-1,1,0
=== eq_short_cut_compares_whole_string
# "x\0y" has three bytes, so it is not equal to "x"
--- file s.qz
$v = "x\0y"; $w = "x";
if ($v eq "x") { warn "wrong\n"; } else { warn "differ\n"; }
if ($w eq "x") { warn "equal\n"; }
if ($v ne "x") { warn "ne\n"; }
--- args
s.qz
--- stderr
differ
equal
ne
=== magic_string_increment
# letters then digits increment as text, carrying leftwards; a carry out of
# the first byte adds "1" before a digit, else a copy of the (new) first byte
--- file s.qz
foreach $v ("az", "Zz", "zz", "a9", "9", "99", "Az", "zZ9", "a-1", "", "1.5") {
  $x = $v; $x++; $r .= "$x,";
}
$u++; $n = 9; $n++;
warn "$r$u,$n\n";
--- args
s.qz
--- stderr
ba,AAa,aaa,b0,10,100,Ba,aaA0,1,1,2.5,1,10
=== decrement_is_numeric_only
--- file s.qz
$a = "aa"; $a--; $b = "5"; $b--; $c--; $d = "az"; $e = --$d; $f = "b"; $g = $f++;
warn "$a $b $c $e $g $f\n";
--- args
s.qz
--- stderr
-1 4 -1 -1 b c
=== pre_and_post_increment_values
--- file s.qz
$i = 5; $a = $i++; $b = ++$i; $c = $i--; $d = --$i;
warn "$a $b $c $d $i\n";
--- args
s.qz
--- stderr
5 7 7 5 5
=== post_increment_gives_the_old_value_wherever_it_stands
# the old value as an operand, a hash element's, a subroutine's last
# statement (scalar and list call), twice in one expression, and a loop body
# whose last statement is the increment; an undefined old value stays undefined
--- file s.qz
sub f { $n++ }
$i = 1; $s = $i++ . "," . $i++ . "," . $i;
$h{k} = "a9"; $o = $h{k}++;
$x = &f; $y = &f; @l = (&f, &f);
foreach $w ("b", "a", "b") { $c{$w}++ }
$j = 0; while ($j < 3) { $t .= $j; $j++ }
warn "$s $o $h{k} $x $y @l $c{a} $c{b} $t $j\n";
--- args
s.qz
--- stderr
1,2,3 a9 b0  1 2 3 1 2 012 3
=== substr_positions_and_lengths
# a negative position counts from the end; out of range gives ""; a negative
# length counts as 0
--- file s.qz
$s = "abcdef"; $t = "abc";
$r = join(",", substr($s, -2), substr($t, 3), substr($t, 4), substr($t, 1, -1), substr($s, 1, 3), substr($s, -3, 2), substr($t, -4), substr($s, 4, 10), substr($s, 0));
warn "$r\n";
--- args
s.qz
--- stderr
ef,,,,bcd,de,,ef,abcdef
=== substr_as_lvalue_replaces_bytes
--- file s.qz
$s = "abcdef";
substr($s, 1, 2) = "XYZ";
$t = "hello";
substr($t, 0, 1) = "";
warn "$s $t\n";
--- args
s.qz
--- stderr
aXYZdef ello
=== index_and_rindex
# not found is -1; the start of index is clamped to the string
--- file s.qz
$s = "abcabc"; $c = "c"; $t = "abc"; $x = "x";
$r = join(",", index($s, $c, 3), index($t, $x), rindex($s, $c), rindex($s, $c, 4), index($s, $c), index($s, $c, -5), index($s, $c, 10), index($s, "ca"), rindex($s, "ab"));
warn "$r\n";
--- args
s.qz
--- stderr
5,-1,5,2,2,2,-1,2,3
=== length_of_strings_numbers_and_undef
--- file s.qz
$e = ""; $n = 12345; $q = 0.25; $s = "a\0b";
$r = join(",", length($e), length($u), length($n), length($q), length($s), length "abc");
warn "$r\n";
--- args
s.qz
--- stderr
0,0,5,4,3,3
=== ord_hex_oct
# ord is the first byte unsigned (0 for ""); hex("0x1F") is 31; oct skips
# blanks and zeros and reads "x..." as hexadecimal; octal stops at 8 or 9
--- file s.qz
$e = ""; $a = "A"; $hi = "\xe0"; $sj = "\x81\x40";
$r = join(",", ord($e), ord($a), ord($hi), ord($sj));
warn "$r\n";
$r = join(",", hex('ff'), hex('0x1F'), hex('ffz'), hex('FFFFFFFF'), oct('0x1f'), oct('  017'), oct('755'), oct('0779'));
warn "$r\n";
--- args
s.qz
--- stderr
0,65,224,129
255,31,255,4294967295,31,15,493,63
=== shift_jis_characters_in_index_and_reverse
# "\x95\x5C" is one double-byte character: its second byte is not a match for
# "\x5C", also when the search starts at that byte; scalar reverse swaps
# bytes, so a double-byte character comes out with its bytes exchanged
--- env
SKUASJIS=1
--- file s.qz
$s = "\x95\x5Cx\x5C"; $bs = "\x5C"; $x = "x"; $one = 1;
warn join(",", index($s, $bs), index($s, $bs, $one), index($s, $x), rindex($s, $bs)), "\n";
$r = reverse("a\x82\xa0");
warn "$r\n";
--- args
s.qz
--- stderr escaped
3,3,2,3
\xa0\x82a
