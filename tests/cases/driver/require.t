do FILE and require: the search along @INC ("." is its last element; a name
beginning with "/" or "." is opened as given), the file's value, %INC (the
name as given, with the file of the statement that loaded it), require's
once-only loading and its three messages. A failed open leaves the error
number set (2, no such file), which is what a fatal error then exits with.
=== require_loads_once_and_records_inc
--- file x.qz
$loaded++;
print "loading x\n";
1;
--- file s.qz
print require("x.qz"), "\n";
print require("x.qz"), "\n";
print "loaded=$loaded inc=$INC{'x.qz'}\n";
$r = do "x.qz"; print "do=$r loaded=$loaded\n";
--- args
s.qz
--- stdout
loading x
1
1
loaded=1 inc=s.qz
loading x
do=1 loaded=2
=== do_file_values_and_failures
# a false result is returned but not recorded; a missing file gives undef
# with $@ empty; a file that fails leaves its message in $@
--- file zero.qz
0;
--- file list.qz
(1,2,3);
--- file bad.qz
$a = ;
--- file dies.qz
die "from dies";
--- file s.qz
$z = do "zero.qz"; print "z=$z ", defined($INC{"zero.qz"}) ? "rec" : "norec", "\n";
@l = do "list.qz"; print scalar(@l), " @l\n";
$s = do "list.qz"; print "$s $INC{'list.qz'}\n";
$m = do "missing.qz"; print defined($m) ? "def" : "undef", " [$@] $!\n";
$b = do "bad.qz"; print defined($b) ? "def" : "undef", " $@";
$d = do "dies.qz"; print $@;
$d = do "./dies.qz"; print $@;
--- args
s.qz
--- stdout
z=0 norec
3 1 2 3
3 s.qz
undef [] No such file or directory
undef parse error in file bad.qz at line 1, next 2 tokens "= ;"
from dies at dies.qz line 1.
from dies at ./dies.qz line 1.
=== search_follows_inc_in_order
# a file found under an @INC element is named by its path; "./" names and
# absolute names are not searched for
--- file lib/y.qz
$where = "lib";
die "y dies";
--- file y.qz
$where = "top";
1;
--- file lib/z.qz
1;
--- file s.qz
$r = do "y.qz"; print "$where [$@]\n";
unshift(@INC, "lib");
$r = do "y.qz"; print "$where $@";
$r = do "./y.qz"; print "$where [$@]\n";
$r = do "z.qz"; print "z=$r\n";
@INC = ("nowhere"); $r = do "z.qz"; print defined($r) ? "def" : "undef", "\n";
$r = do "$ARGV[0]/lib/z.qz"; print "abs=$r\n";
--- args
s.qz {SCRATCH}
--- stdout
top []
lib y dies at lib/y.qz line 2.
top []
z=1
undef
abs=1
=== require_of_a_missing_file
--- file s.qz
require "nope.qz";
--- args
s.qz
--- stderr
Can't locate nope.qz in @INC at s.qz line 1.
--- status
2
=== require_hints_for_header_names
--- file s.qz
eval { require "sys/ioctl.h"; }; print $@;
eval { require "sys/ioctl.qh"; }; print $@;
--- args
s.qz
--- stdout
Can't locate sys/ioctl.h in @INC (change .h to .qh maybe?) at s.qz line 1.
Can't locate sys/ioctl.qh in @INC (did you run h2qh?) at s.qz line 2.
=== require_of_a_false_file
--- file zero.qz
0;
--- file s.qz
eval { require "./zero.qz"; }; print $@;
print defined($INC{"./zero.qz"}) ? "rec" : "norec", "\n";
require "./zero.qz";
--- args
s.qz
--- stdout
./zero.qz did not return a true value at s.qz line 1.
norec
--- stderr
./zero.qz did not return a true value at s.qz line 3.
--- status
255
=== require_of_a_file_that_fails
# the file's own message becomes require's fatal error
--- file bad.qz
$a = ;
--- file dies.qz
die "from dies";
--- file s.qz
eval { require "./dies.qz"; }; print $@;
require "./bad.qz";
--- args
s.qz
--- stdout
from dies at ./dies.qz line 1.
--- stderr
parse error in file ./bad.qz at line 1, next 2 tokens "= ;"
--- status
255
