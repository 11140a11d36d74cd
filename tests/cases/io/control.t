Device control on handles: fcntl is refused as a fatal error, but only on an
open handle; an unopened one fails first, as ioctl does, with EBADF.
=== fcntl_is_refused_after_the_unopened_handle_check
--- file in.txt
x
--- file s.qz
open(F, "in.txt") || die "in: $!\n";
$r = fcntl(NOPE, 1, 0);
print defined($r) ? "defined" : "undef", " ", $! + 0, "\n";
$r = ioctl(NOPE, 0, 0);
print defined($r) ? "defined" : "undef", " ", $! + 0, "\n";
fcntl(F, 1, 0);
print "not reached\n";
--- args
s.qz
--- stdout
undef 9
undef 9
--- stderr
fcntl is not implemented at s.qz line 6.
--- status
9
