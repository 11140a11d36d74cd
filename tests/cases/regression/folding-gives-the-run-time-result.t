An operator on constants is computed while compiling; the constant must be
what the same operator gives on variables at run time. In each case the
first line is folded and the second computes the same from variables.
=== integer_operators_fold_as_they_run
# ord is 0 ... 255; shifts and bit operations read back as unsigned, zeros
# entering from the top; int never gives a negative zero
--- args
-e 'print join(",", ord("\xe0"), ord("\x82\xa0"), 1 << 31, -8 >> 1, -8 >> 40, 1 << 256, int(-0.5), int(-2.5), -7 % 3, 7 % -3, ~0, 2 <=> 3, 5 & 3, 5 ^ 3, 3 | 4), "\n"; ($e, $k, $h, $t) = ("\xe0", "\x82\xa0", -0.5, -2.5); ($one, $m8, $m7, $m3, $zero) = (1, -8, -7, -3, 0); ($c1, $c31, $c40, $c256) = (1, 31, 40, 256); ($two, $three, $four, $five, $seven) = (2, 3, 4, 5, 7); print join(",", ord($e), ord($k), $one << $c31, $m8 >> $c1, $m8 >> $c40, $one << $c256, int($h), int($t), $m7 % $three, $seven % $m3, ~$zero, $two <=> $three, $five & $three, $five ^ $three, $three | $four), "\n";'
--- stdout
224,130,2147483648,2147483644,0,1,0,-2,2,7,4294967295,-1,1,6,7
224,130,2147483648,2147483644,0,1,0,-2,2,7,4294967295,-1,1,6,7
--- oracle
python3 -c 'M = 0xFFFFFFFF; m = lambda x, d: (x % (d & M)) if x >= 0 else (d & M) - ((-x - 1) % (d & M)) - 1; line = ",".join(str(v) for v in (0xE0, 0x82, (1 << 31) & M, (-8 & M) >> 1, 0, 1, 0, -2, m(-7, 3), m(7, -3), ~0 & M, -1, 5 & 3, 5 ^ 3, 3 | 4)); print(line); print(line)'
=== repetition_counts_fold_as_they_run
# the count is 16-bit: 40000 is negative and repeats nothing, 65537 is 1
--- mode default
--- args
-e 'print join(",", length("a" x 40000), "ab" x 3, "ab" x 65537, "[" . ("ab" x -1) . "]", "ab" x 2.7), "\n"; ($a, $ab, $n40000, $n3, $n65537, $m1, $f) = ("a", "ab", 40000, 3, 65537, -1, 2.7); print join(",", length($a x $n40000), $ab x $n3, $ab x $n65537, "[" . ($ab x $m1) . "]", $ab x $f), "\n";'
--- stdout
0,ababab,ab,[],abab
0,ababab,ab,[],abab
=== repetition_counts_fold_as_they_run_in_wide_mode
# the count is 32-bit: 40000 repeats, 3e9 is negative and repeats nothing,
# 2^32 + 1 is 1
--- mode wide
--- args
-e 'print join(",", length("a" x 40000), "ab" x 3, "ab" x 4294967297, "[" . ("ab" x 3e9) . "]", "ab" x 2.7), "\n"; ($a, $ab, $n40000, $n3, $n2e32, $m3e9, $f) = ("a", "ab", 40000, 3, 4294967297, 3e9, 2.7); print join(",", length($a x $n40000), $ab x $n3, $ab x $n2e32, "[" . ($ab x $m3e9) . "]", $ab x $f), "\n";'
--- stdout
40000,ababab,ab,[],abab
40000,ababab,ab,[],abab
=== other_operators_fold_as_they_run
--- args
-e 'print join(",", 10 / 4, 2 ** 10, "10" == 10, "a" lt "b", "b" cmp "a", !1, !"", 0 && "x", "" || "y", 1 ? "a" : "b", "a" . 3, length("abc"), 1 != 1), "\n"; ($ten, $four, $two, $s10, $a, $b, $one, $emp, $zero, $x, $y, $three, $abc) = (10, 4, 2, "10", "a", "b", 1, "", 0, "x", "y", 3, "abc"); print join(",", $ten / $four, $two ** $ten, $s10 == $ten, $a lt $b, $b cmp $a, !$one, !$emp, $zero && $x, $emp || $y, $one ? $a : $b, $a . $three, length($abc), $one != $one), "\n";'
--- stdout
2.5,1024,1,1,1,0,1,0,y,a,a3,3,0
2.5,1024,1,1,1,0,1,0,y,a,a3,3,0
