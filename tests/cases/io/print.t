print and printf: the output field separator $, goes between items, the
output record separator $\ after all of them (also after a single value and
after an empty list), $# formats numbers that are nonzero, select changes the
default output, $| flushes after every write. A failed write gives 0 from
print (or "" from close) with the error in $!; nothing written before is lost.
=== field_and_record_separators
--- file s.qz
$, = "-"; $\ = "\n";
print 1, 2, 3;
print "one";
@e = ();
print @e;
$, = ""; $\ = "";
print "a", "b", "\n";
--- args
s.qz
--- stdout
1-2-3
one

ab
--- oracle
printf '1-2-3\none\n\nab\n'
=== separators_with_a_handle_and_an_array
--- file s.qz
@l = ("x", "y", "z");
$, = ", "; $\ = ".\n";
print STDOUT @l;
print STDERR @l;
--- args
s.qz
--- stdout
x, y, z.
--- stderr
x, y, z.
--- oracle
echo 'x, y, z.'
=== l_switch_sets_the_record_separator_for_every_print
--- file s.qz
print "a";
print "b", "c";
$\ = "";
print "d\n";
--- args
-l s.qz
--- stdout
a
bc
d
--- oracle
printf 'a\nbc\nd\n'
=== number_format_applies_to_nonzero_numbers
# with $# = "%.2f" the number 3 prints as 3.00, but 0 and strings as they are
--- file s.qz
$# = "%.2f";
$three = 3; $zero = 0; $s = "abc";
print $three; print "\n";
print $zero; print "\n";
print $s, "\n";
print "2.5", "\n";
--- args
s.qz
--- stdout
3.00
0
abc
2.50
--- oracle
printf '%.2f\n0\nabc\n%.2f\n' 3 2.5
=== number_format_follows_the_number_rules
# $# formats with the printed numbers' rules: three-digit exponents, and
# zeros past the 16th significant digit
--- file s.qz
$# = "<%.3e>";
print 12345, "\n";
$# = "%.20f";
print 0.1, "\n";
$# = "[%-+10g] %%";
print 1e100, "\n";
--- args
s.qz
--- stdout
<1.234e+004>
0.10000000000000000000
[+1e+100   ] %
=== print_returns_one
--- file s.qz
$r = print "x\n";
print "r=$r\n";
--- args
s.qz
--- stdout
x
r=1
--- oracle
printf 'x\nr=1\n'
=== select_switches_the_default_output
# select gives back the full name of the previous default output handle
--- file s.qz
open(F, ">f.txt") || die "f: $!\n";
$old = select(F);
print "into the file\n";
$back = select($old);
print "old=$old back=$back\n";
close(F);
--- args
s.qz
--- stdout
old=main'STDOUT back=main'F
--- file-after f.txt
into the file
--- oracle
echo "old=main'STDOUT back=main'F"
=== autoflush_keeps_the_order_of_two_handles
# STDOUT and STDERR written to the same file through a duplicate: with $|
# set on both, the lines come out in the order they were printed
--- file s.qz
open(STDOUT, ">both.txt") || die "out: $!\n";
open(STDERR, ">&STDOUT") || die "err: $!\n";
select(STDERR); $| = 1;
select(STDOUT); $| = 1;
print STDOUT "1 out\n";
print STDERR "2 err\n";
print STDOUT "3 out\n";
--- args
s.qz
--- file-after both.txt
1 out
2 err
3 out
=== write_to_a_full_device_fails
# with $| the failed write is seen at once: print yields 0, $! says why,
# and the fatal error exits with that error number (ENOSPC, 28); at the end
# F, still open, is reported as the handle whose output was lost
--- file s.qz
open(F, ">/dev/full") || die "open: $!\n";
select(F); $| = 1; select(STDOUT);
print "before\n";
$r = print F "data\n";
print "print gave $r\n";
die "write failed: $!\n" unless $r;
--- args
s.qz
--- stdout
before
print gave 0
--- stderr
write failed: No space left on device
Warning: unable to close filehandle F properly.
--- status
28
--- oracle
printf 'before\nprint gave 0\n'
=== write_to_a_full_device_fails_at_close
# without $| the data sits in the buffer: close must report the failed
# flush instead of dropping the data silently
--- file s.qz
open(F, ">/dev/full") || die "open: $!\n";
print F "data\n";
$c = close(F);
print "close gave [$c]\n";
die "close failed: $!\n" unless $c;
--- args
s.qz
--- stdout
close gave []
--- stderr
close failed: No space left on device
--- status
28
--- oracle
echo 'close gave []'
=== print_to_a_read_only_handle_writes_nothing
# a handle opened for reading has no output stream: print yields 0 and the
# file keeps its contents
--- file in.txt
keep
--- file s.qz
open(F, "<in.txt") || die "in: $!\n";
$r = print F "overwrite\n";
close(F);
print "r=$r\n";
--- args
s.qz
--- stdout
r=0
--- file-after in.txt
keep
--- oracle
echo r=0
=== output_written_before_a_failure_is_kept
# a failed write to one handle does not disturb the file written before;
# the output lost on F is still reported at the end, with its error number
--- file s.qz
open(G, ">good.txt") || die "good: $!\n";
print G "line 1\n";
open(F, ">/dev/full");
select(F); $| = 1; select(STDOUT);
print F "lost\n";
print G "line 2\n";
close(G) || die "close: $!\n";
--- args
s.qz
--- stderr
Warning: unable to close filehandle F properly.
--- status
28
--- file-after good.txt
line 1
line 2
=== print_of_a_symbol_shows_its_full_name
--- file s.qz
print *STDOUT, "\n";
--- args
s.qz
--- stdout
*main'STDOUT
--- oracle
echo "*main'STDOUT"
=== closing_a_duplicate_keeps_the_original_open
--- file s.qz
open(D, ">&STDOUT") || die "dup: $!\n";
print D "through the copy\n";
close(D) || die "close: $!\n";
print "original still open\n";
--- args
s.qz
--- stdout
through the copy
original still open
--- oracle
printf 'through the copy\noriginal still open\n'
