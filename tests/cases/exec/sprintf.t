sprintf: the directives (flags, widths, precisions, "l"), the 16-bit
integers of the default mode and the 32-bit ones of wide mode, %c of 0 and
%s with zero bytes and globs, e/f/g under the number rules (16 significant
digits, then zeros; three-digit exponents), unknown directives copied as
they stand, and widths that reach the buffer limit. The generated
comparison with the C library is tests/sprintf_diff.
=== strings_are_cut_and_padded
--- file s.qz
print sprintf('%5.2s', 'abc'), "|\n";
print sprintf('%-4s|', 'ab'), "\n";
print sprintf('[%s][%3s][%-3s][%.1s][%.0s][%08s]', 'xy', 'xy', 'xy', 'xy', 'xy', 'xy'), "\n";
print sprintf('[%10.3s][%-10.3s][%.10s]', 'abcdef', 'abcdef', 'abc'), "\n";
--- args
s.qz
--- stdout
   ab|
ab  |
[xy][ xy][xy ][x][][      xy]
[       abc][abc       ][abc]
--- oracle
printf '%5.2s|\n' abc; printf '%-4s|\n' ab; printf '[%s][%3s][%-3s][%.1s][%.0s][%8s]\n' xy xy xy xy xy xy; printf '[%10.3s][%-10.3s][%.10s]\n' abcdef abcdef abc
=== sixteen_bit_integers_without_l
# d o u x take the low 16 bits of the 32-bit conversion; "l" asks for all
# 32; D, O and X are always 32-bit
--- mode default
--- file s.qz
print sprintf('%d %ld', 65537, 65537), "\n";
print sprintf('%d %u %x %o', -1, -1, -1, -1), "\n";
print sprintf('%ld %lu %lx %lo', -1, -1, -1, -1), "\n";
print sprintf('%d %d %d', 40000, 32768, -32769), "\n";
print sprintf('%D %O %X %X', 65537, 65537, 65537, -1), "\n";
print sprintf('%d %ld %d', 3e9, 3e9, 1e10), "\n";
--- args
s.qz
--- stdout
1 65537
-1 65535 ffff 177777
-1 4294967295 ffffffff 37777777777
-25536 -32768 32767
65537 200001 10001 FFFFFFFF
24064 -1294967296 -7168
=== wide_mode_integers_are_32_bit_without_l
--- mode wide
--- file s.qz
print sprintf('%d %ld', 65537, 65537), "\n";
print sprintf('%d %u %x %o', -1, -1, -1, -1), "\n";
print sprintf('%ld %lu %lx %lo', -1, -1, -1, -1), "\n";
print sprintf('%d %d %d', 40000, 32768, -32769), "\n";
print sprintf('%D %O %X %X', 65537, 65537, 65537, -1), "\n";
print sprintf('%d %ld %d', 3e9, 3e9, 1e10), "\n";
--- args
s.qz
--- stdout
65537 65537
-1 4294967295 ffffffff 37777777777
-1 4294967295 ffffffff 37777777777
40000 32768 -32769
65537 200001 10001 FFFFFFFF
-1294967296 -1294967296 1410065408
=== integer_flags_widths_and_precisions
--- file s.qz
print sprintf('[%5d][%-5d][%05d][%+d][% d][%.3d][%8.3d][%-+6d]', 42, 42, 42, 42, 42, 7, -7, 5), "\n";
print sprintf('[%#x][%#X][%#o][%#x][%.0d][%5.0d][%#.0o][%x]', 255, 255, 8, 0, 0, 0, 0, 3.99), "\n";
print sprintf('[%-08d][%08.3d][%+05d][% 05d][%lu]', 12, 12, -12, 12, 4294967295), "\n";
--- args
s.qz
--- stdout
[   42][42   ][00042][+42][ 42][007][    -007][+5    ]
[0xff][0XFF][010][0][][     ][0][3]
[12      ][     012][-0012][ 0012][4294967295]
--- oracle
printf '[%5d][%-5d][%05d][%+d][% d][%.3d][%8.3d][%-+6d]\n' 42 42 42 42 42 7 -7 5; printf '[%#x][%#X][%#o][%#x][%.0d][%5.0d][%#.0o][%x]\n' 255 255 8 0 0 0 0 3; printf '[%-08d][%08.3d][%+05d][% 05d][%u]\n' 12 12 -12 12 4294967295
=== character_conversion_writes_one_byte_even_zero
# the low 8 bits of the 16-bit conversion; "%c" of 0 is a zero byte
--- file s.qz
print sprintf('%c', 0), "|", sprintf('%c%c%c', 72, 105, 256 + 33), "|", sprintf('[%3c][%-3c]', 65, 66), "|", length(sprintf('%c', 0)), "\n";
--- args
s.qz
--- stdout escaped
\0|Hi!|[  A][B  ]|1
=== string_conversion_keeps_zero_bytes
--- file s.qz
$z = "a\0b";
$r = sprintf("%s|%5s|%-4s|%.2s|", $z, "\0", "x\0", $z);
print $r, length($r), "\n";
--- args
s.qz
--- stdout escaped
a\0b|    \0|x\0  |a\0|18
=== globs_print_with_their_package_name
--- file s.qz
$x = 1;
print sprintf("%s|%-16s|%.5s|", *x, *STDOUT, *x), "\n";
package other;
print sprintf("%s", *y), "\n";
--- args
s.qz
--- stdout
*main'x|*main'STDOUT    |*main|
*other'y
=== floats_follow_the_number_rules
# three-digit exponents; at most 16 significant digits, zeros after them
--- file s.qz
print sprintf('%e|%E|%g|%G|%f', 12345.678, 0.000012, 1e100, 1e-10, 1e21), "\n";
print sprintf('%.20f|%.17g|%#.17g|%.20e', 0.1, 0.1, 0.1, 1/3), "\n";
print sprintf('%.0f|%f|%.3f|%.2f', 1e23, 2**60, 2.0005, 2.675), "\n";
print sprintf('[%10.3e][%-12.1E][%+g][% .3g][%012.4f][%#g][%#.0f]', 1234.5, -0.00015, 5, 2/3, -3.14159, 2, 3), "\n";
print sprintf('%g %g %g %g %g', 100000, 1000000, 0.0001, 0.00001, 123456789), "\n";
--- args
s.qz
--- stdout
1.234568e+004|1.200000E-005|1e+100|1E-010|1000000000000000000000.000000
0.10000000000000000000|0.1|0.10000000000000000|3.33333333333333300000e-001
99999999999999990000000|1152921504606847000.000000|2.001|2.67
[1.234e+003][-1.5E-004   ][+5][ 0.667][-000003.1416][2.00000][3.]
100000 1e+006 0.0001 1e-005 1.23457e+008
=== percent_signs_and_unknown_directives
# %% gives one %; a directive with any other conversion is copied as it
# stands and takes no argument, so the %s after it still gets the first
--- file s.qz
print sprintf('100%% %5%|%n|%p|%S|%*d|%hd|%i|%q|%-5z|%s', 'first'), "\n";
$line = "50%n done %s\n";
printf $line, "ok";
--- args
s.qz
--- stdout
100% %|%n|%p|%S|%*d|%hd|%i|%q|%-5z|first
50%n done ok
=== a_format_ending_inside_a_directive_is_copied
--- file s.qz
print sprintf('abc%5', 1), "|", sprintf('%-', 1), "|", sprintf('%', 1), "|", sprintf('x%l.', 1), "\n";
--- args
s.qz
--- stdout
abc%5|%-|%|x%l.
=== missing_arguments_read_as_empty_and_zero
--- file s.qz
$r = sprintf('%s|%d|%5s|%.1f|%x', 'a');
print $r, "\n";
print sprintf('plain'), "|", sprintf('%s=%s', 'k'), "\n";
--- args
s.qz
--- stdout
a|0|     |0.0|0
plain|k=
=== arguments_come_from_lists_and_numbers_print_as_numbers
--- file s.qz
@a = ("%s-%d-%s", 1.5, "12abc", 1/3);
print sprintf(@a), "\n";
@b = (3, 4);
print sprintf("%d+%d=%s", @b, $b[0] + $b[1]), "\n";
$f = "%s/%s"; $f = sprintf($f, $f, 1e21);
print "$f\n";
--- args
s.qz
--- stdout
1.5-12-0.3333333333333333
3+4=7
%s/%s/1e+021
=== odd_directives_never_crash
# flags in any order, repeated points and dots without digits are read by
# the scanner; none of them reaches the C library
--- file s.qz
print sprintf('[%.-5d][%5.5.5d][%---5d][%0000d][%l5ld][%.5-s][%+-+- 3d][%#0-5x][%..3f]', 1, 2, 3, 4, 5, 'abcdefg', 6, 7, 8), "\n";
--- args
s.qz
--- stdout
[00001][00002][3    ][4][    5][abcde][+6 ][0x7  ][8.000]
=== a_huge_width_reaches_the_buffer_limit
--- mode default
--- file s.qz
$r = sprintf('%65534d', 7);
print length($r), "\n";
$r = sprintf('%70000d', 1);
print "not reached\n";
--- args
s.qz
--- stdout
65534
--- stderr
Allocation too large: 11171
--- status
1
=== a_huge_width_in_wide_mode
--- mode wide
--- file s.qz
$r = sprintf('%70000d|%-70000s|%.70000f', 1, "a", 0.5);
print length($r), " ", substr($r, 69999, 2), " ", substr($r, 140001, 4), "\n";
$r = sprintf('%99999999999999999999d', 1);
print "not reached\n";
--- args
s.qz
--- stdout
210004 1| |0.5
--- stderr
Allocation too large: 10000000001
--- status
1
=== a_huge_precision_reaches_the_buffer_limit
--- mode default
--- file s.qz
$r = sprintf('%.100s|%.99999g|', "short", 0.25);
print "$r\n";
$r = sprintf('%.70000e', 1);
--- args
s.qz
--- stdout
short|0.25|
--- stderr
Allocation too large: 11179
--- status
1
