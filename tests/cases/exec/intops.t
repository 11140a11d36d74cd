Integer operators: % << >> & | ^ ~ work on the 32-bit conversion of their
operands (truncation toward zero, low 32 bits kept) and give unsigned results.
Operands are variables so that nothing is folded while compiling.
=== modulus_with_negative_operands
# -7 % 3: 3 - ((7 - 1) mod 3) - 1 = 2;  -1 % 5: 5 - (0 mod 5) - 1 = 4
# 7 % -3: the divisor is taken as unsigned 4294967293, so 7
# -7 % -3: 4294967293 - ((7 - 1) mod 4294967293) - 1 = 4294967286
# 7.5 % 2 and -7.5 % 2: the operands truncate to 7 and -7 first
# (the same as a floor modulus by the unsigned divisor)
# oracle: python3 -c 'U=lambda x:x&0xFFFFFFFF; print(",".join(str(l % U(r)) for l,r in ((-7,3),(-1,5),(7,-3),(-7,-3),(10,3),(7,2),(-7,2))))'
--- file s.qz
$m7 = -7; $p7 = 7; $p3 = 3; $m3 = -3; $m1 = -1; $p5 = 5; $p10 = 10; $f = 7.5; $mf = -7.5; $p2 = 2;
$r = join(",", $m7 % $p3, $m1 % $p5, $p7 % $m3, $m7 % $m3, $p10 % $p3, $f % $p2, $mf % $p2);
warn "$r\n";
--- args
s.qz
--- stderr
2,4,7,4294967286,1,1,1
=== modulus_zero_is_fatal
--- file s.qz
$z = 0;
$x = 7 % $z;
--- args
s.qz
--- stderr
Illegal modulus zero at s.qz line 2.
--- status
255
=== modulus_by_fraction_below_one_is_zero
# 0.5 truncates to 0
--- file s.qz
$h = 0.5; $x = 5 % $h;
--- args
s.qz
--- stderr
Illegal modulus zero at s.qz line 1.
--- status
255
=== shifts_use_low_eight_bits_of_count
# 1<<31 = 2147483648 (unsigned); -1 is 0xFFFFFFFF, >>28 gives 15;
# counts 32..255 give 0; 256 shifts by 0; 257 by 1
# oracle: python3 -c 'M=0xFFFFFFFF; L=lambda v,c:(v<<(c&255))&M; R=lambda v,c:(v&M)>>(c&255); print(",".join(str(x) for x in (L(1,31),R(-1,28),L(1,32),L(1,33),L(1,256),L(1,257),L(-1,1),R(5,1),R(-1,32))))'
--- file s.qz
$a = 1; $m = -1; $c31 = 31; $c32 = 32; $c33 = 33; $c256 = 256; $c257 = 257; $five = 5;
$r = join(",", $a << $c31, $m >> 28, $a << $c32, $a << $c33, $a << $c256, $a << $c257, $m << 1, $five >> 1, $m >> $c32);
warn "$r\n";
--- args
s.qz
--- stderr
2147483648,15,0,0,1,2,4294967294,2,0
=== bitwise_and_or_xor_complement
# ~0 = 4294967295; ~5 = 4294967290; -1 | 0 = 4294967295;
# 4294967301 keeps its low 32 bits (5); -2.7 truncates to -2 = 0xFFFFFFFE
# oracle: python3 -c 'M=0xFFFFFFFF; print(",".join(str(x) for x in (12&10,12|10,12^10,~0&M,~5&M,-1&M,-1&M&255,4294967301&M&255,-2&M)))'
--- file s.qz
$a = 12; $b = 10; $zero = 0; $five = 5; $m = -1; $big = 4294967301; $neg = -2.7;
$r = join(",", $a & $b, $a | $b, $a ^ $b, ~$zero, ~$five, $m | $zero, $m & 255, $big & 255, $neg | $zero);
warn "$r\n";
--- args
s.qz
--- stderr
8,14,6,4294967295,4294967290,4294967295,255,5,4294967294
=== assignment_forms_of_integer_operators
--- file s.qz
$x = 6; $x <<= 2; $y = $x; $y >>= 3; $z = 12; $z &= 10; $w = 12; $w |= 3; $v = 5; $v ^= 1; $u = 17; $u %= 5;
warn "$x $y $z $w $v $u\n";
--- args
s.qz
--- stderr
24 3 8 15 4 2
=== bitwise_on_strings_when_vec_appears
# the keyword vec occurs in this script (never run), so | combines two
# strings byte by byte; operands with numbers are still combined as integers
--- file s.qz
$p = 'AB'; $q = '  '; $t3 = 3; $t4 = 4;
if ($t3 == 0) { $x = vec($p, 0, 1); }
$r = $p | $q; $n = $t3 | $t4;
warn "$r $n\n";
--- args
s.qz
--- stderr
ab 7
=== modulus_of_values_with_the_top_bit_set
# 4294967295 keeps its bit pattern and reads as -1 for the sign test:
# 10 - ((1 - 1) mod 10) - 1 = 9; 2147483648 reads as -2147483648:
# 3 - (2147483647 mod 3) - 1 = 1
# oracle: python3 -c 'print(",".join(str(((x + 2**31) % 2**32 - 2**31) % r) for x,r in ((4294967295,10),(2147483648,3),(4294967294,7))))'
--- file s.qz
$a = 4294967295; $b = 2147483648; $c = 4294967294; $ten = 10; $three = 3; $seven = 7;
warn join(",", $a % $ten, $b % $three, $c % $seven), "\n";
--- args
s.qz
--- stderr
9,1,5
=== negative_shift_counts_use_their_low_eight_bits
# -1 -> 255 (shifts by 255 give 0); -255 -> 1; -224 -> 32 (gives 0)
--- file s.qz
$one = 1; $m1 = -1; $m255 = -255; $m224 = -224;
warn join(",", $one << $m1, $one << $m255, $one << $m224, 8 >> $m255), "\n";
--- args
s.qz
--- stderr
0,2,0,4
