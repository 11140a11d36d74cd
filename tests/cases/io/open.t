Opening handles in every mode: "<" (and no prefix), ">", ">>", "+<", "+>",
"-" and ">-" for the standard streams, "&" duplicates, and the results of
open and close. open yields the number 1 or undefined; close yields "1" or "".
Files are checked after the run; outputs written to stdout carry the shell
command that gives the same text.
=== open_read_with_and_without_prefix
# "<name", "< name" (white space after the mode), a bare name and trailing
# white space (stripped) all open the file for reading
--- file in.txt
one
two
--- file s.qz
open(A, "<in.txt"); $a = <A>;
open(B, "< in.txt"); $b = <B>; $b = <B>;
open(C, "in.txt"); $c = <C>;
open(D, "in.txt \t "); $d = <D>;
print $a, $b, $c, $d;
--- args
s.qz
--- stdout
one
two
one
one
--- oracle
sed -n 1p in.txt; sed -n 2p in.txt; sed -n 1p in.txt; sed -n 1p in.txt
=== open_returns_one_and_undefined
# success gives the number 1; a missing file gives undefined and $! says why
--- file s.qz
$r = open(F, ">made.txt");
print "ok=$r\n";
$r = open(G, "<missing.txt");
print defined($r) ? "defined\n" : "undef\n";
print "err=$!\n";
--- args
s.qz
--- stdout
ok=1
undef
err=No such file or directory
--- file-after made.txt
--- oracle
printf 'ok=1\nundef\nerr=%s\n' "$(python3 -c 'import os,errno;print(os.strerror(errno.ENOENT))')"
=== open_write_creates_and_truncates
--- file old.txt
old contents that must go
--- file s.qz
open(N, ">new.txt") || die "new: $!\n";
print N "line 1\n", "line 2\n";
close(N) || die "close: $!\n";
open(O, ">old.txt") || die "old: $!\n";
print O "short\n";
close(O);
--- args
s.qz
--- file-after new.txt
line 1
line 2
--- file-after old.txt
short
=== open_append_keeps_contents
# ">>" writes after the existing bytes and creates a missing file
--- file log.txt
first
--- file s.qz
open(L, ">>log.txt") || die "log: $!\n";
print L "second\n";
close(L);
open(L, ">> log.txt");
print L "third\n";
close(L);
open(M, ">>fresh.txt") || die "fresh: $!\n";
print M "only\n";
close(M);
--- args
s.qz
--- file-after log.txt
first
second
third
--- file-after fresh.txt
only
=== open_read_write_existing
# "+<" keeps the contents; read a line, go back to the start, overwrite
# two bytes; the rest of the file stays
--- file rw.txt
abcd
efgh
--- file s.qz
open(F, "+<rw.txt") || die "rw: $!\n";
$l = <F>;
print "read $l";
print "at ", tell(F), "\n";
seek(F, 0, 0) || die "seek\n";
print F "XY";
close(F) || die "close: $!\n";
--- args
s.qz
--- stdout
read abcd
at 5
--- file-after rw.txt
XYcd
efgh
--- oracle
printf 'read %s\nat %s\n' "$(head -n 1 rw.txt)" "$(head -n 1 rw.txt | wc -c)"
=== open_read_write_truncating
# "+>" empties the file first, then both writes and reads
--- file rw.txt
gone
--- file s.qz
open(F, "+>rw.txt") || die "rw: $!\n";
print F "new 1\nnew 2\n";
seek(F, 0, 0);
$a = <F>; $b = <F>;
print $b, $a;
print eof(F) ? "eof\n" : "more\n";
close(F);
--- args
s.qz
--- stdout
new 2
new 1
eof
--- file-after rw.txt
new 1
new 2
--- oracle
printf 'new 2\nnew 1\neof\n'
=== open_plus_alone_is_a_file_name
# "+" on a one-byte text is not a mode: it names the file "+"
--- file +
plus file
--- file s.qz
open(F, "+") || die "plus: $!\n";
print scalar(<F>);
--- args
s.qz
--- stdout
plus file
--- oracle
cat +
=== open_dash_reads_standard_input
--- stdin
from stdin 1
from stdin 2
--- file s.qz
open(IN, "-") || die "dash: $!\n";
$a = <IN>;
open(IN2, "<-") || die "dash2: $!\n";
$b = <IN2>;
print "[$a][$b]";
--- args
s.qz
--- stdout noeol
[from stdin 1
][from stdin 2
]
--- oracle
IFS= read -r a; IFS= read -r b; printf '[%s\n][%s\n]' "$a" "$b"
=== open_dash_writes_standard_output_and_close_keeps_it
# closing a ">-" handle leaves standard output open
--- file s.qz
open(OUT, ">-") || die "out: $!\n";
print OUT "via dash\n";
$r = close(OUT);
print "close=$r\n";
print "still open\n";
--- args
s.qz
--- stdout
via dash
close=1
still open
--- oracle
printf 'via dash\nclose=1\nstill open\n'
=== open_duplicates_handles_and_descriptors
# ">&STDERR" and ">&2" write to standard error; "<&STDIN" reads standard input
--- stdin
typed
--- file s.qz
open(E, ">&STDERR") || die "dup: $!\n";
print E "to stderr by name\n";
close(E);
open(E2, ">&2") || die "dup2: $!\n";
print E2 "to stderr by number\n";
close(E2);
open(I, "<&STDIN") || die "dupin: $!\n";
$l = <I>;
print "got $l";
--- args
s.qz
--- stdout
got typed
--- stderr
to stderr by name
to stderr by number
--- oracle
printf 'got '; cat
=== open_duplicate_of_missing_handle_fails_with_22
# a handle that does not exist is an invalid argument
--- file s.qz
$r = open(F, "<&NOSUCH");
print defined($r) ? "opened\n" : "failed\n";
print $! + 0, "\n";
--- args
s.qz
--- stdout
failed
22
--- oracle
python3 -c 'import errno; print("failed"); print(errno.EINVAL)'
=== reopen_resets_line_counter
# every open resets $. of the handle; lines of the first file do not carry over
--- file a.txt
a1
a2
--- file b.txt
b1
--- file s.qz
open(F, "a.txt"); $x = <F>; $x = <F>;
print "$.\n";
open(F, "b.txt"); $x = <F>;
print "$. $x";
--- args
s.qz
--- stdout
2
1 b1
--- oracle
printf '%s\n%s %s\n' "$(wc -l < a.txt)" "$(wc -l < b.txt)" "$(cat b.txt)"
=== reopen_stdout_on_a_file
# output after the reopen goes into the file, not to the old standard output
--- file s.qz
print "before\n";
open(STDOUT, ">out.txt") || die "reopen: $!\n";
print "after 1\n";
print STDOUT "after 2\n";
--- args
s.qz
--- stdout
before
--- file-after out.txt
after 1
after 2
--- oracle
echo before
=== close_results
# "1" for an open handle, "" for a handle already closed and one never opened
--- file s.qz
open(F, ">x.txt");
$a = close(F);
$b = close(F);
$c = close(NEVER);
print "[$a][$b][$c]\n";
--- args
s.qz
--- stdout
[1][][]
--- file-after x.txt
--- oracle
echo '[1][][]'
=== lower_case_standard_handles
# stdin, stdout and stderr are the same handles as STDIN, STDOUT, STDERR
--- stdin
in line
--- file s.qz
$l = <stdin>;
print stdout "out: $l";
print stderr "err: $l";
--- args
s.qz
--- stdout
out: in line
--- stderr
err: in line
--- oracle
printf 'out: '; cat
=== data_handle_after_end
# the lines after __END__ are read through DATA
--- file s.qz
while (<DATA>) {
  print "$.: $_";
}
__END__
first data
second data
--- args
s.qz
--- stdout
1: first data
2: second data
--- oracle
sed -n '/^__END__$/,$p' s.qz | sed 1d | awk '{print NR ": " $0}'
