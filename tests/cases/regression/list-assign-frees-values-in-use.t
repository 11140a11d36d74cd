An array assigned inside the list that already holds its elements: the old
elements stay valid until the statement ends (found by the run fuzzer).
=== sort_of_a_list_that_reassigns_its_array
--- args
-e '@s = ("b", "a"); @t = sort(@s, @s = ("c")); print "@t|@s\n";'
--- stdout
a b c|c
=== print_of_a_list_that_reassigns_its_array
--- args
-e '@s = ("b", "a"); print(@s, @s = ("c")); print "\n";'
--- stdout
bac
