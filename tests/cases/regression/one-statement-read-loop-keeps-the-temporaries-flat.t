A loop that reads into $_ and whose body is one statement splitting $_: each
pass leaves a reference to $_ among the temporaries, and the statement kept
every one of them, so the temporaries grew by one a pass until "Reallocation
too large" stopped the run after some 16,000 lines.
=== split_of_each_line_read_from_a_handle
--- args
-e 'open(F, ">in.txt"); for ($i = 0; $i < 40000; $i++) { print F "a b c\n"; } close(F); open(F, "in.txt"); while (<F>) { @f = split(/ /); } print scalar(@f), " $f[2]";'
--- stdout
3 c
=== split_in_scalar_context_of_each_line_of_the_argument_files
--- args
-e 'open(F, ">in.csv"); for ($i = 0; $i < 40000; $i++) { print F "x,y\n"; } close(F); @ARGV = ("in.csv"); while (<>) { $n = split(/,/); } print "$n\n";'
--- stdout
2
