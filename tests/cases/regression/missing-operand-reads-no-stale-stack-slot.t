An operand that is not there has the undefined value: "scalar" without
one, and the assignment an incremented lvalue expression turns into
("++(...)" of a non-variable has no right side). Both used to read the
result-stack slot an earlier statement had filled, which could hold a
temporary freed since (the result of an eval string).
=== bare_scalar_after_a_list_holding_an_eval_result
--- args
-e '(2, eval "1", 4); $x = scalar; print defined($x) ? "defined" : "undefined", "\n";'
--- stdout
undefined
=== bare_scalar_with_parentheses_after_a_list_of_variables
--- args
-e '($a, $b) = (5, 6); ($a, eval "1", $b); $x = scalar(); print defined($x) ? "defined" : "undefined", "\n"; $y = (scalar); print defined($y) ? "defined" : "undefined", "\n";'
--- stdout
undefined
undefined
=== scalar_of_an_operand_is_unchanged
--- args
-e '@a = (4, 5, 6); $n = scalar(@a); $e = scalar(()); print "$n [", defined($e) ? "defined" : "undefined", "]\n";'
--- stdout
3 [undefined]
=== increment_of_an_incremented_array_after_an_eval_result
--- args
-e '(2, eval "1", 4); $x = +++@a++; print defined($x) ? "defined" : "undefined", "\n"; $_ = "q"; $z = ++($_); print "$z\n";'
--- stdout
undefined
r
