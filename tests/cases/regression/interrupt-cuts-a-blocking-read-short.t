The interrupt reaches the interpreter while it waits in a read: the signal
goes to the interpreter's own thread, the read is cut short, and the
signal is handled there (L7's safe point). Standard input is a pipe the
runner holds open, so nothing but the signal ends the wait.
=== interrupt_during_a_read_ends_with_status_1
# what was printed before is still written out
--- args
-e 'print "before\n"; print STDERR "waiting\n"; $x = <STDIN>; print "after\n";'
--- signal INT
--- stdout
before
--- stderr
waiting
--- status
1
=== interrupt_during_a_read_with_the_default_set_again
# "DEFAULT" gives the interrupt back its default: the end with status 1
--- args
-e '$SIG{"INT"} = "h"; $SIG{"INT"} = "DEFAULT"; print STDERR "waiting\n"; $x = <STDIN>; print "after\n";'
--- signal INT
--- stderr
waiting
--- status
1
=== interrupt_during_a_read_of_a_file_given_in_argv
# <> over "-" reads the same pipe
--- args
-ne 'print STDERR "got $_";' -
--- stdin
first line
--- signal INT
--- stderr
got first line
--- status
1
=== ignored_interrupt_lets_the_read_go_on
--- args
-e '$SIG{"INT"} = "IGNORE"; print STDERR "waiting\n"; $x = <STDIN>; print "read ", defined($x) ? "a line" : "the end", "\n";'
--- signal INT close-stdin
--- stdout
read the end
--- stderr
waiting
=== handler_named_in_SIG_runs_and_the_read_goes_on
# the %SIG element names a subroutine the script lacks: the dispatch warns
# (with -w) and the read is taken up again until its input ends
--- args
-w -e '$SIG{"INT"} = "catcher"; print STDERR "waiting\n"; $x = <STDIN>; print "read ", defined($x) ? "a line" : "the end", "\n";'
--- signal INT close-stdin
--- stdout
read the end
--- stderr
waiting
SIGINT handler "catcher" not defined.
