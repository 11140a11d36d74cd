Operations on handles that were never opened, are closed, or were opened
only for reading. Under -w each warns (at the statement's line); without -w
they are silent. Either way they yield their failure result: print 0, close
"", tell -1, seek "", line input undefined, with $! set to 9 where the handle
has no stream. Every name in the -w scripts is used twice, so that no
"Possible typo" warning joins in.
=== print_to_a_handle_never_opened
--- file s.qz
$r = print NOSUCH "x";
print "r=$r\n" if $r == 0;
print NOSUCH "y";
--- args
-w s.qz
--- stdout
r=0
--- stderr
Filehandle never opened at s.qz line 1.
Filehandle never opened at s.qz line 3.
--- oracle
echo r=0
=== print_to_a_closed_handle
--- file s.qz
open(F, ">f.txt");
close(F);
$r = print F "late\n";
print "r=$r\n" if $r == 0;
--- args
-w s.qz
--- stdout
r=0
--- stderr
Print on closed filehandle at s.qz line 3.
--- file-after f.txt
--- oracle
echo r=0
=== print_to_a_handle_opened_for_reading
--- file in.txt
keep
--- file s.qz
open(F, "<in.txt");
$r = print F "over\n";
print "r=$r\n" if $r == 0;
close(F);
--- args
-w s.qz
--- stdout
r=0
--- stderr
Filehandle opened only for input at s.qz line 2.
--- file-after in.txt
keep
--- oracle
echo r=0
=== close_of_a_handle_never_opened
--- file s.qz
$r = close(NOSUCH);
print "[$r] ", $! + 0, "\n" if $r eq "";
close NOSUCH;
--- args
-w s.qz
--- stdout
[] 9
--- stderr
Close on unopened file <NOSUCH> at s.qz line 1.
Close on unopened file <NOSUCH> at s.qz line 3.
--- oracle
python3 -c 'import errno; print("[]", errno.EBADF)'
=== read_from_a_handle_never_opened
--- file s.qz
$r = <NOSUCH>;
print defined($r) ? "defined\n" : "undef\n";
open(F, ">f.txt"); close(F);
$r = <F>;
print defined($r) ? "defined\n" : "undef\n";
$r = <NOSUCH>;
--- args
-w s.qz
--- stdout
undef
undef
--- stderr
Read on closed filehandle <NOSUCH> at s.qz line 1.
Read on closed filehandle <F> at s.qz line 4.
Read on closed filehandle <NOSUCH> at s.qz line 6.
--- file-after f.txt
--- oracle
printf 'undef\nundef\n'
=== tell_and_seek_on_a_handle_never_opened
--- file s.qz
$t = tell(NOSUCH);
$s = seek(NOSUCH, 0, 0);
print "$t [$s] ", $! + 0, "\n" if $t == -1 && $s eq "";
--- args
-w s.qz
--- stdout
-1 [] 9
--- stderr
tell() on unopened file at s.qz line 1.
seek() on unopened file at s.qz line 2.
--- oracle
python3 -c 'import errno; print("-1 []", errno.EBADF)'
=== eof_of_a_handle_never_opened_is_true_and_silent
--- file s.qz
$e = eof(NOSUCH);
print "eof=$e\n" if $e;
print "eof=", eof(NOSUCH), "\n";
--- args
-w s.qz
--- stdout
eof=1
eof=1
--- oracle
printf 'eof=1\neof=1\n'
=== the_same_operations_without_w_are_silent
--- file in.txt
keep
--- file s.qz
$p = print NOSUCH "x";
open(F, "<in.txt");
$q = print F "over\n";
$c = close(NOSUCH);
$t = tell(NOSUCH);
$s = seek(NOSUCH, 0, 0);
$l = <NOSUCH>;
print "$p $q [$c] $t [$s] ", defined($l) ? "defined" : "undef", "\n";
--- args
s.qz
--- stdout
0 0 [] -1 [] undef
--- file-after in.txt
keep
--- oracle
echo '0 0 [] -1 [] undef'
=== warning_after_reading_names_the_handle_and_line
# the message also carries the handle last read and its line count
--- stdin
one
two
--- file s.qz
$a = <STDIN>; $a = <STDIN>;
print NOSUCH $a;
print NOSUCH $a;
--- args
-w s.qz
--- stderr
Filehandle never opened at s.qz line 2, <STDIN> line 2.
Filehandle never opened at s.qz line 3, <STDIN> line 2.
