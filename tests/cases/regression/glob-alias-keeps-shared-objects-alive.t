After "*v = 'x'" the globs v and x hold the same scalar, array and hash. A
later fresh body for either one ("*v = ''") must not release those objects
when its scope ends: the other glob still holds them.
=== fresh_body_for_the_alias_in_a_loop
--- args
-e '@x = (1, 2); $x = "s"; for $i (1, 2) { *v = "x"; *v = ""; } print "$x @x\n";'
--- stdout
s 1 2
=== fresh_body_for_the_alias_inside_eval
--- args
-e '@x = (1, 2); $x = "s"; eval q{*v = "x"; *v = ""}; print "$x @x\n"; @x = (3); print "@x\n";'
--- stdout
s 1 2
3
=== fresh_body_for_the_owner_while_the_alias_lives
--- args
-e '@x = (1, 2); $x = "s"; %x = ("k", "h"); for $i (1) { *v = "x"; *x = ""; } print "$v @v $v{k}\n";'
--- stdout
s 1 2 h
=== alias_through_a_glob_value
--- args
-e '@x = (1, 2); for $i (1, 2) { *v = *x; *v = ""; @v = (7); } print "@x|@v\n";'
--- stdout
1 2|7
