A %SIG element naming a subroutine: the signal runs it (between statements,
or in a read the signal cut short) with the signal's name as its argument,
and the interrupted code goes on with its values, its temporaries and its
match variables as it left them.
=== handler_runs_with_the_signal_name_and_the_read_goes_on
--- args
-e 'sub catcher { print "caught $_[0]\n"; } $SIG{"INT"} = "catcher"; print STDERR "waiting\n"; $x = <STDIN>; print "read ", defined($x) ? "a line" : "the end", "\n";'
--- signal INT close-stdin
--- stdout
caught INT
read the end
--- stderr
waiting
=== handler_leaves_the_interrupted_expression_alone
# the read stands in the middle of an expression; the handler matches and
# makes temporaries of its own, and the expression's $1 is the earlier one
--- file s.qz
"k1" =~ /(k\d)/;
sub h { "zz" =~ /(z+)/; local($t) = "temp" x 3; print "handler $_[0] saw $1\n"; }
$SIG{'TERM'} = 'h';
print STDERR "waiting\n";
$x = "a" . <STDIN> . "b" . $1;
print "$x $1\n";
--- args
s.qz
--- signal TERM close-stdin
--- stdout
handler TERM saw zz
abk1 k1
--- stderr
waiting
=== handler_in_a_package_and_dying_into_an_eval
# "pkg'name" is kept as given; a die in the handler reaches the eval that
# was running when the signal came
--- file s.qz
package P;
sub h { die "handler of SIG$_[0]\n"; }
package main;
$SIG{'INT'} = "P'h";
eval { print STDERR "waiting\n"; $x = <STDIN>; print "not reached\n"; };
print "eval: $@";
print "after\n";
--- args
s.qz
--- signal INT close-stdin
--- stdout
eval: handler of SIGINT
after
--- stderr
waiting
