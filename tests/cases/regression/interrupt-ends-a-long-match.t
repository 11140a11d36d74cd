A match that backtracks for minutes can still be interrupted: the matcher
polls for a signal that ends the program (one without a script handler),
so the run ends with status 1 at once. A signal with a handler waits for
the match to end and is handled at the next safe point, never inside the
matcher; the match gives its result as if nothing had happened.
=== interrupt_ends_an_exponential_match
--- args
-e '$s = ("a" x 60) . "b"; print STDERR "matching\n"; print $s =~ /^(a|aa)+$/ ? "yes\n" : "no\n";'
--- signal INT
--- stderr
matching
--- status
1
=== interrupt_ends_a_counted_repeat_of_anchors
--- args
-e '$s = "ab x"; print STDERR "matching\n"; print $s =~ /^{0,40}x/ ? "yes\n" : "no\n";'
--- signal INT
--- stderr
matching
--- status
1
=== interrupt_ends_a_long_substitution
--- args
-e '$_ = ("a" x 60) . "b"; print STDERR "matching\n"; s/^(a|aa)+$/x/; print "$_\n";'
--- signal INT
--- stderr
matching
--- status
1
=== a_handler_waits_for_the_match_to_end
# the match takes about half a second here; wherever the signal lands (in
# the match or in the read after it) the handler is dispatched once, and
# the match result is the plain one
--- args
-w -e '$SIG{"INT"} = "catcher"; $s = ("a" x 33) . "b"; print STDERR "matching\n"; print $s =~ /^(a|aa)+$/ ? "match\n" : "no match\n"; <STDIN>; print "end\n";'
--- signal INT close-stdin
--- stdout
no match
end
--- stderr
matching
SIGINT handler "catcher" not defined.
