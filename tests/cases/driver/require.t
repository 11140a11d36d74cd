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
=== files_are_read_by_lines_whatever_the_separator
# script text is cut at "\n" whatever $/ holds, so the line numbers of a
# loaded file are its own
--- file l.qz
$a = "xyz";
die "at two";
--- file r.qz
$b = "xyz";
$line = __LINE__;
--- file s.qz
$/ = "y"; do "l.qz"; print $@;
undef $/; do "l.qz"; print $@;
$/ = ""; do "l.qz"; print $@;
$/ = "y"; require "r.qz"; print "$b $line\n";
--- args
s.qz
--- stdout
at two at l.qz line 2.
at two at l.qz line 2.
at two at l.qz line 2.
xyz 2
=== loop_control_out_of_do_and_require
# next and last leave the loaded file and end its evaluation: its local
# values are undone, the caller's match is back, a file left so records
# nothing, and a die outside any eval ends the program (the names begin
# with "./": no search leaves an error number for the exit status)
--- file n.qz
local($v) = "inner";
"xy" =~ /(y)/;
next if $i == 2;
last if $i == 4;
1;
--- file once.qz
"zz" =~ /(z)/;
last;
--- file s.qz
$v = "outer";
"ab" =~ /(a)/;
for $i (1..5) { do "./n.qz"; print "$i $v $1\n"; }
for (1) { require "./once.qz"; }
print "after $v $1 ", defined($INC{"./once.qz"}) ? "rec" : "norec", "\n";
die "real\n";
--- args
s.qz
--- stdout
1 outer a
3 outer a
after outer a norec
--- stderr
real
--- status
255
=== goto_out_of_do_and_require
--- file go.qz
goto DONE;
--- file go2.qz
goto MORE;
--- file s.qz
do "./go.qz";
print "not reached\n";
DONE: print "done\n";
require "./go2.qz";
print "not reached\n";
MORE: print "more\n";
die "real\n";
--- args
s.qz
--- stdout
done
more
--- stderr
real
--- status
255
=== directories_on_the_path_are_skipped
# a directory of the name under an earlier element is passed over and the
# search goes on to the file under a later one (SKUALIB puts "lib" first)
--- dir lib/d.qz
--- dir lib/e.qz
--- file d.qz
$from = "top";
1;
--- file e.qz
2;
--- env
SKUALIB=lib
--- file s.qz
require "d.qz";
print "$from $INC{'d.qz'}\n";
print do "e.qz", "\n";
--- args
s.qz
--- stdout
top s.qz
2
=== loading_a_file_empties_the_cache_only_outside_any_eval
# a do inside the cached tree's own run leaves that tree alone (the text
# is taken from the cache once more); a do outside any eval empties the
# cache, so the text compiles anew and its ?b? matches again
--- file f.qz
1;
--- file s.qz
$c = 'do "./f.qz"; "ab" =~ ?b? ? "m" : "n"';
print eval $c; print eval $c;
do "./f.qz";
print eval $c, "\n";
--- args
s.qz
--- stdout
mnm
=== current_directory_is_searched_last
# the -I directories, then SKUALIB, then the library directory, then "."
--- env
SKUALIB=lib:more
--- args
-I inc -e 'print join(",", @INC), "\n";'
--- stdout
inc,lib,more,/usr/local/lib/skua,.
=== inc_names_the_file_of_the_loading_statement
# a file required from a loaded file, or from an eval string, records the
# file of the statement that loaded it
--- file x.qz
require "y.qz";
1;
--- file y.qz
1;
--- file s.qz
require "x.qz"; print "$INC{'x.qz'} $INC{'y.qz'}\n";
eval q{require "./y.qz"}; print $INC{"./y.qz"}, "\n";
--- args
s.qz
--- stdout
s.qz x.qz
(eval)
