A `local` in a loop body is undone when the loop ends, so each pass adds a
record to the save stack; in the default mode the stack stops at the
allocation limit. That growth is refused with the limit's message and
status 1, and the unwinding after it restores every record that was made
(a refused push used to leave the stack's count one past its block).
=== local_in_a_long_loop_reaches_the_limit
--- mode default
--- args
-e '$x = "outer"; for ($i = 0; $i < 20000; $i++) { local($x) = $i; } print "not reached\n";'
--- stderr
Reallocation too large: 12580
--- status
1
=== local_in_a_long_loop_in_wide_mode
--- mode wide
--- args
-e '$x = "outer"; for ($i = 0; $i < 20000; $i++) { local($x) = $i; } print "$x\n";'
--- stdout
outer
