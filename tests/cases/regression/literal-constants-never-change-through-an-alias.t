A literal constant of the script (or a constant range, made once into an
array) handed to code that aliases its values - a subroutine's @_, grep's
$_, sort's $a and $b - is passed as a copy: a change through the alias never
reaches the script's text, which reads the same on every pass.
=== literal_arguments_are_never_changed
# a constant (or a constant range) is passed as a copy: the script's text
# reads the same on every pass
--- file s.qz
sub bump { $_[0] .= "x"; $_[1]++; "@_"; }
for $i (1 .. 3) { print &bump("a", 1), "\n"; }
sub first { $_[0] = 99; }
for $i (1 .. 2) { &first(1 .. 3); print join(",", grep(1, 1 .. 3)), "\n"; }
print &bump(1 == 1), "\n";
--- args
s.qz
--- stdout
ax 2
ax 2
ax 2
1,2,3
1,2,3
1x 1
=== grep_over_a_constant_range
--- file s.qz
for $i (1, 2) { @g = grep(s/1/x/, 1 .. 3); print "@g|", join(",", grep(1, 1 .. 3)), "\n"; }
--- args
s.qz
--- stdout
x|1,2,3
x|1,2,3
