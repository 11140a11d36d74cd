A constant in a flip-flop is compared with the line counter, which keeps
all its bits in both modes: `3 .. 5` opens at line 3 only, not again at
line 65539 (65539 is not 3, though their low 16 bits agree).
=== line_range_on_a_long_file
--- args
-e 'open(F, ">in.txt") || die; for ($i = 1; $i <= 70000; $i++) { print F "$i\n"; } close(F); open(F, "in.txt") || die; while (<F>) { print if 3 .. 5; }'
--- stdout
3
4
5
--- oracle
seq 3 5
