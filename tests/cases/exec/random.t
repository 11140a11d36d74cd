rand and srand: one generator for the run, its sequence fixed by the seed's
low 16 bits. rand(2**31) shows the generator's raw values (0 .. 2**31 - 1),
which the oracle random_sequence.py works out from the generator's description.
=== srand_1_gives_the_sequence_of_no_srand
# the first rand seeds the generator with 1; srand(1) later starts the
# same sequence again
--- file r.qz
for (1 .. 5) { print int(rand(2147483648)), "\n"; }
srand(1);
for (1 .. 5) { print int(rand(2147483648)), "\n"; }
--- args
r.qz
--- copy random_sequence.py
tests/oracles/random_sequence.py
--- stdout
1046848476
153675469
8489329
1788666074
1643366126
1046848476
153675469
8489329
1788666074
1643366126
--- oracle
python3 random_sequence.py 1 5; python3 random_sequence.py 1 5
=== the_same_sequence_in_wide_mode
--- file r.qz
srand(42);
for (1 .. 3) { print int(rand(2147483648)), "\n"; }
--- args
r.qz
--- env
SKUAWIDE=1
--- copy random_sequence.py
tests/oracles/random_sequence.py
--- stdout
1108736646
1985160973
2102917612
--- oracle
python3 random_sequence.py 42 3
=== seeds_differing_by_65536_give_one_sequence
# the seed goes through the 16-bit conversion, which wraps (never
# saturates): 7, 65543, 131079, -65529 and 7.9 all seed 7; 1e10 seeds 58368
# (1e10 mod 65536), as 58368 does
--- file r.qz
for $seed (7, 65543, 131079, -65529, 7.9, 1e10, 58368) {
  srand($seed);
  print join(" ", int(rand(2147483648)), int(rand(2147483648)), int(rand(2147483648))), "\n";
}
--- args
r.qz
--- copy random_sequence.py
tests/oracles/random_sequence.py
--- stdout
374995832 1364495437 262613379
374995832 1364495437 262613379
374995832 1364495437 262613379
374995832 1364495437 262613379
374995832 1364495437 262613379
526957890 2008195213 689128814
526957890 2008195213 689128814
--- oracle
for s in 7 7 7 7 7 58368 58368; do python3 random_sequence.py $s 3 | paste -sd' '; done
=== srand_reseeds_mid_sequence
# a second srand starts the seed's sequence afresh
--- file r.qz
srand(42); rand; rand; rand;
srand(1); print int(rand(2147483648)), "\n";
srand(42); print int(rand(2147483648)), "\n";
--- args
r.qz
--- stdout
1046848476
1108736646
=== rand_scales_by_its_operand
# r * 2**-31 * m; rand(0) is rand(1); a negative m gives a negative number
# (1046848476 / 2**31 = 0.487476808950305, 153675469 / 2**31 * 10 and
# 8489329 / 2**31 * -100)
--- file r.qz
srand(1); $a = rand(0); print "$a\n";
$b = rand(10); print "$b\n";
$c = rand(-100); print "$c\n";
$d = rand; print $d >= 0 && $d < 1 ? "below 1\n" : "out: $d\n";
--- args
r.qz
--- stdout
0.487476808950305
0.7156071672216058
-0.3953151870518923
below 1
--- oracle
python3 -c 'print("%.16g\n%.16g\n%.16g\nbelow 1" % (1046848476 / 2**31, 153675469 / 2**31 * 10, 8489329 / 2**31 * -100))'
=== srand_without_an_operand_seeds_from_the_clock
# srand yields 1; without an operand the seed is the time's low 16 bits, so
# every value is still in range
--- file r.qz
print srand(), "\n";
$bad = 0;
for (1 .. 1000) { $x = rand(1000); $bad++ if $x < 0 || $x >= 1000; }
print "bad $bad\n";
--- args
r.qz
--- stdout
1
bad 0
=== srand_takes_the_number_of_a_string
--- file r.qz
srand("42 apples"); print int(rand(2147483648)), "\n";
--- args
r.qz
--- stdout
1108736646
