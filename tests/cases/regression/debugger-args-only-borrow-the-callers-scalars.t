caller with an argument makes @DB'args show the frame's arguments (made on
first use, also without -d). The array only borrows the caller's scalars:
emptying or shifting it must not free them.
=== caller_with_an_argument_fills_DB_args
# @DB'args shows the frame's arguments; it only borrows them, so emptying it
# leaves the caller's variables alone, and it stays readable after the call
--- file s.qz
sub f { @c = caller(0); $_[0] .= "+"; }
$x = "v";
&f($x, "lit");
print join(",", @DB'args), "|$x\n";
@DB'args = ();
shift(@DB'args);
print "$x ", scalar(@DB'args), "\n";
&f($x);
undef @DB'args;
print "$x\n";
--- args
s.qz
--- stdout
v+,lit|v+
v+ 0
v++
