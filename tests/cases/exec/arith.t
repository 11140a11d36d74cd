Arithmetic and the text of numbers. Operands are variables, so the operators
run when the script runs and are not folded while it is compiled. Results are
shown with warn (standard error). The oracle lines compute the expected text
with the C formatter through python3: "%.16g" gives the 16 significant digits,
fixed notation reaches up to exponent 19 and an exponent has at least three
digits.
=== add_subtract_multiply_divide_power
# oracle: python3 -c 'print(1+3, 1-10, 10*3-4, 10/4, -7/2, 2**10, (-10)**2, 99999*99999, sep="\n")'
# (python3 prints 2.5, -3.5 and integers the same way here)
--- file s.qz
$a = 1; $b = 3; $c = 10; $d = 4; $m = -7; $two = 2; $big = 99999;
$x = $a + $b; warn "$x\n";
$x = $a - $c; warn "$x\n";
$x = $c * $b - $d; warn "$x\n";
$x = $c / $d; warn "$x\n";
$x = $m / $two; warn "$x\n";
$x = $two ** $c; warn "$x\n";
$x = -$c ** 2; warn "$x\n";
$x = $big * $big; warn "$x\n";
--- args
s.qz
--- stderr
4
-9
26
2.5
-3.5
1024
100
9999800001
=== division_is_floating_and_prints_16_digits
# oracle: python3 -c 'import re;g=lambda s:(lambda m:s if not m else ("%.0f"%float(s) if 16<=int(m[2]+m[3])<20 else "%se%s%03d"%(m[1],m[2],int(m[3]))))(re.fullmatch(r"(-?[0-9.]+)e([+-])([0-9]+)",s));[print(g("%.16g"%x)) for x in (1/3,2/3,0.1+0.2,1/7,4/3)]'
--- file s.qz
$one = 1; $two = 2; $three = 3; $four = 4; $seven = 7; $p1 = 0.1; $p2 = 0.2;
$x = $one / $three; warn "$x\n";
$x = $two / $three; warn "$x\n";
$x = $p1 + $p2; warn "$x\n";
$x = $one / $seven; warn "$x\n";
$x = $four / $three; warn "$x\n";
--- args
s.qz
--- stderr
0.3333333333333333
0.6666666666666666
0.3
0.1428571428571428
1.333333333333333
=== large_and_small_numbers_and_exponents
# 1e15 to 1e19 stay in fixed notation (the precision asked for is 20);
# 2**54 has 17 digits, the 17th reads as zero.
# oracle: python3 -c 'import re;g=lambda s:(lambda m:s if not m else ("%.0f"%float(s) if 16<=int(m[2]+m[3])<20 else "%se%s%03d"%(m[1],m[2],int(m[3]))))(re.fullmatch(r"(-?[0-9.]+)e([+-])([0-9]+)",s));[print(g("%.16g"%x)) for x in (1e21,1e-5,1e15,1e19,1e20,2**53,2**54,1e100,0.0001,0.00001234,1.5e-7)]'
--- file s.qz
$ten = 10; $two = 2;
$x = 1e21; warn "$x\n";
$x = 1e-5; warn "$x\n";
$x = $ten ** 15; warn "$x\n";
$x = $ten ** 19; warn "$x\n";
$x = $ten ** 20; warn "$x\n";
$x = $two ** 53; warn "$x\n";
$x = $two ** 54; warn "$x\n";
$x = 1e100; warn "$x\n";
$x = $ten ** -4; warn "$x\n";
$x = 0.00001234; warn "$x\n";
$x = 1.5e-7; warn "$x\n";
--- args
s.qz
--- stderr
1e+021
1e-005
1000000000000000
10000000000000000000
1e+020
9007199254740992
18014398509481980
1e+100
0.0001
1.234e-005
1.5e-007
=== whole_numbers_print_all_their_digits
# whole numbers below 10**15 print as their plain digits, with a sign when
# negative
# oracle: python3 -c 'print(*(1,7,10,2**16,2**31,123456789012345,10**15-1,1-10**15,-42),sep="\n")'
--- file s.qz
$ten = 10; $two = 2;
$x = 1; warn "$x\n";
$x = 7; warn "$x\n";
$x = $ten; warn "$x\n";
$x = $two ** 16; warn "$x\n";
$x = $two ** 31; warn "$x\n";
$x = 123456789012345; warn "$x\n";
$x = $ten ** 15 - 1; warn "$x\n";
$x = 1 - $ten ** 15; warn "$x\n";
$x = -42; warn "$x\n";
--- args
s.qz
--- stderr
1
7
10
65536
2147483648
123456789012345
999999999999999
-999999999999999
-42
=== warn_list_formats_numbers_like_interpolation
# warn joins its values with nothing between them; numbers are formatted by
# the same conversion as interpolated ones.
--- file s.qz
$one = 1; $three = 3; $ten = 10;
warn $one / $three, "|", $ten ** 21, "|", $ten / 4, "\n";
--- args
s.qz
--- stderr
0.3333333333333333|1e+021|2.5
=== strings_convert_to_numbers_as_decimal_only
# leading blanks, a sign, digits, fraction and exponent; conversion stops at
# the first byte that does not fit; hex, inf and nan text read as 0
--- file s.qz
foreach $s ("3abc", " 12", "-4.5e1x", ".5", "1e3", "0x10", "abc", "inf", "nan", "") {
  $x = $s + 0;
  $r .= "$x,";
}
warn "$r\n";
--- args
s.qz
--- stderr
3,12,-45,0.5,1000,0,0,0,0,0,
=== truth_of_strings_and_numbers
# only "" and "0" are false as strings; the number 0 is false
--- file s.qz
$zero = 0; $half = 0.5;
foreach $v ("0", "", "00", "0.0", " ", "\0", "a", $zero, $half - $half, $half) {
  $r .= $v ? "T" : "F";
}
warn "$r\n";
--- args
s.qz
--- stderr
FFTTTTTFFT
=== numeric_comparisons_give_1_and_0
# comparisons and ! give the numbers 1 and 0, never the empty string
--- file s.qz
$one = 1; $two = 2;
$r = join(",", $one == $one, $one == $two, $one != $two, $one < $two, $one > $two, $one <= $one, $two >= $one, !$one, !$zero);
warn "$r\n";
$r = join(",", $one <=> $two, $two <=> $one, $one <=> $one, "10" < "9", "abc" == 0);
warn "$r\n";
--- args
s.qz
--- stderr
1,0,1,1,0,1,1,0,1
-1,1,0,0,1
=== illegal_division_by_zero
--- file s.qz
$z = 0;
warn "before\n";
$x = 1 / $z;
warn "after\n";
--- args
s.qz
--- stderr
before
Illegal division by zero at s.qz line 3.
--- status
255
=== division_by_zero_string
# "abc" reads as 0.0
--- file s.qz
$z = "abc"; $x = 5 / $z;
--- args
s.qz
--- stderr
Illegal division by zero at s.qz line 1.
--- status
255
=== sqrt_exp_log_and_trigonometry
# oracle: python3 -c 'import math;[print("%.16g"%x) for x in (4.0, 2**0.5, 0.0, math.exp(1), math.log(10), math.atan2(1,1)*4, 0.0, 1.0)]'
--- file s.qz
$sixteen = 16; $two = 2; $zero = 0; $one = 1; $ten = 10;
$x = sqrt($sixteen); warn "$x\n";
$x = sqrt($two); warn "$x\n";
$x = sqrt($zero); warn "$x\n";
$x = exp($one); warn "$x\n";
$x = log($ten); warn "$x\n";
$x = atan2($one, $one) * 4; warn "$x\n";
$x = sin($zero); warn "$x\n";
$x = cos($zero); warn "$x\n";
--- args
s.qz
--- stderr
4
1.414213562373095
0
2.718281828459045
2.302585092994046
3.141592653589793
0
1
=== sqrt_of_negative_has_no_position
# the message ends in a newline, so no position is added
--- file s.qz
$m = -1; $x = sqrt($m);
--- args
s.qz
--- stderr
Can't take sqrt of -1
--- status
255
=== log_of_zero_has_no_position
--- file s.qz
$z = 0;
$x = log($z);
--- args
s.qz
--- stderr
Can't take log of 0
--- status
255
=== int_truncates_toward_zero
--- file s.qz
foreach $v (-2.5, 7.9, -7.9, "12abc", 3) { $r .= int($v) . ","; }
warn "$r\n";
--- args
s.qz
--- stderr
-2,7,-7,12,3,
=== power_and_repeat_assignment_operators
--- file s.qz
$p = 2; $p **= 10; $m = 3; $m *= 4; $d = 9; $d /= 2; $s = "ab"; $s x= 3; $a = 5; $a -= 7; $c = "x"; $c .= 1 + 1;
warn "$p $m $d $s $a $c\n";
--- args
s.qz
--- stderr
1024 12 4.5 ababab -2 x2
=== negative_numbers_with_exponents
# oracle: python3 -c 'import re;g=lambda s:(lambda m:s if not m else ("%.0f"%float(s) if 16<=int(m[2]+m[3])<20 else "%se%s%03d"%(m[1],m[2],int(m[3]))))(re.fullmatch(r"(-?[0-9.]+)e([+-])([0-9]+)",s));[print(g("%.16g"%x)) for x in (-1e21,-1.5e-10,int(1e20),-2.5e19)]'
--- file s.qz
$a = -1e21; $b = -1.5e-10; $c = int(1e20); $d = -2.5e19;
warn "$a\n$b\n$c\n$d\n";
--- args
s.qz
--- stderr
-1e+021
-1.5e-010
1e+020
-25000000000000000000
=== equality_on_string_warns_under_w
# with -w, == warns when an operand has no number and does not look like
# one; "12" looks like a number; line 4 is decided by the statement's own test
--- file s.qz
$s = "abc"; $t = "12"; $u = "xyz";
$r = ($s == 0);
$q = ($t == 12);
if ($u == 1) { $r = 5; }
warn "$r $q\n";
--- args
-w s.qz
--- stderr
Possible use of == on string value at s.qz line 2.
Possible use of == on string value at s.qz line 4.
1 1
