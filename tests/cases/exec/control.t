die, warn, exit, dump, goto and the run-time errors of loop control and
element assignment. A message that does not end in a newline gets
" at FILE line N." (no input has been read, so no handle part). A fatal error
exits with status 255 when no system call failed.
=== die_without_arguments
--- file s.qz
die;
--- args
s.qz
--- stderr
Died at s.qz line 1.
--- status
255
=== die_with_empty_string
--- file s.qz
$x = 1;
die "";
--- args
s.qz
--- stderr
Died at s.qz line 2.
--- status
255
=== die_message_with_newline_has_no_position
--- file s.qz
die "stop\n";
warn "not reached\n";
--- args
s.qz
--- stderr
stop
--- status
255
=== die_joins_its_values_and_adds_position
--- file s.qz
$n = 2;
foreach $i (1, 2) {
  warn "i=$i";
}
die "end", " ", $n / 4;
--- args
s.qz
--- stderr
i=1 at s.qz line 3.
i=2 at s.qz line 3.
end 0.5 at s.qz line 5.
--- status
255
=== warn_defaults_and_continues
--- file s.qz
warn;
warn "";
warn "w";
warn "done\n";
--- args
s.qz
--- stderr
Warning: something's wrong at s.qz line 1.
Warning: something's wrong at s.qz line 2.
w at s.qz line 3.
done
=== exit_with_status
--- file s.qz
warn "a\n";
exit 3;
warn "b\n";
--- args
s.qz
--- stderr
a
--- status
3
=== exit_status_is_low_eight_bits
--- file s.qz
$s = 258; exit $s;
--- args
s.qz
--- status
2
=== exit_minus_one_is_255
--- file s.qz
$s = -1; exit $s;
--- args
s.qz
--- status
255
=== exit_without_value_is_zero
--- file s.qz
exit;
die "not reached";
--- args
s.qz
=== assignment_to_negative_subscript
--- file s.qz
@a = (1, 2);
$x = $a[-1];
warn "[$x]\n";
$a[-1] = 1;
--- args
s.qz
--- stderr
[]
Assignment to non-creatable value, subscript -1 at s.qz line 4.
--- status
255
=== last_outside_a_loop
--- file s.qz
last;
--- args
s.qz
--- stderr
Bad label: <null> at s.qz line 1.
--- status
255
=== next_with_unknown_label
--- file s.qz
foreach $i (1, 2) {
  next FOO if $i == 2;
  warn "$i\n";
}
--- args
s.qz
--- stderr
1
Bad label: FOO at s.qz line 2.
--- status
255
=== return_outside_a_subroutine
--- file s.qz
$x = 1;
return $x;
--- args
s.qz
--- stderr
Can't return outside a subroutine at s.qz line 2.
--- status
255
=== goto_restarts_at_label
# goto searches the main program from the top for the label
--- file s.qz
$n = 0;
L: $n++;
warn "n=$n\n";
goto L if $n < 3;
warn "done\n";
--- args
s.qz
--- stderr
n=1
n=2
n=3
done
=== goto_into_a_block
--- file s.qz
goto B;
warn "skipped\n";
{ warn "x\n"; B: warn "in block\n"; }
warn "after\n";
--- args
s.qz
--- stderr
in block
after
=== goto_missing_label
--- file s.qz
warn "a\n";
goto X;
warn "b\n";
--- args
s.qz
--- stderr
a
Can't find label "X"--aborting at s.qz line 2.
--- status
255
=== dump_ends_abnormally
--- file s.qz
warn "a\n";
dump;
warn "b\n";
--- args
s.qz
--- stderr
a
abnormal program termination
--- status
3
=== goto_out_of_a_loop
# the restart searches the loop without running it, then finds E after it
--- file s.qz
foreach $i (1, 2, 3) { goto E if $i == 2; $s .= $i; }
warn "not reached\n";
E: warn "s=$s\n";
--- args
s.qz
--- stderr
s=1
