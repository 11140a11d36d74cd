Blocks whose last statement stands without its ";": they run as with it,
and a message names the line the statement is on, not the line of the "}".
=== last_statements_without_semicolon_run
--- file s.qz
@x = (3, 10, 2);
print join(",", sort { $b <=> $a } @x), "\n";
eval { die "x\n" };
print "caught: $@";
if (1) { $y = 1 }
$z = do { 5; 6 };
{ print "bare $y $z\n" }
$i = 0;
do { $i++ } while $i < 4;
while ($i < 10) { last if $i == 6; $i++ }
print "i=$i\n";
--- args
s.qz
--- stdout
10,3,2
caught: x
bare 1 6
i=6
=== messages_name_the_statements_own_line
--- file s.qz
if (1) {
  warn "w"
}
eval {
  die "d"
};
print STDERR $@;
{
  warn "m"
  if 1
}
--- args
s.qz
--- stderr
w at s.qz line 2.
d at s.qz line 5.
m at s.qz line 9.
