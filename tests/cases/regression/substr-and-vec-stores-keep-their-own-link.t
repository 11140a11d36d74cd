An assignable substr or vec result is linked to the string it took its part
from until it is assigned. Each link is its own: two parts of one string
assigned in one list assignment both reach it, whatever their kinds. A link
keeps the string alive: an element deleted between the fetch and the store
is written (unseen) and then let go, never written after it is freed.
=== two_parts_of_one_string_in_one_assignment
--- file s.qz
$s = "abc"; (substr($s, 0, 1), substr($s, 2, 1)) = ("X", "Y");
$l = "abc"; (vec($l, 0, 8), vec($l, 2, 8)) = (65, 67);
$m = "abcd"; (substr($m, 1, 1), vec($m, 0, 8), vec($m, 3, 8)) = ("ZZ", 90, 70);
print "$s $l $m\n";
--- args
s.qz
--- stdout
XbY AbC ZZZFd
=== element_deleted_before_the_store
--- file s.qz
$h{x} = "abc"; vec($h{x}, 0, 8) = (delete $h{x}, 65)[1];
$h{k} = "abc"; substr($h{k}, 0, 1) = (delete $h{k}, "Z")[1];
@a = ("abc"); substr($a[0], 1, 1) = (shift(@a), "Q")[1];
print join(",", keys %h), "|$h{x}|$h{k}|", scalar(@a), "\n";
$t = "after"; print "$t\n";
--- args
s.qz
--- stdout
|||0
after
=== a_fetched_part_never_assigned
# the loop variable is the linked part itself; the part that is never
# assigned leaves the string as it is
--- file s.qz
$s = "abcdef";
foreach $p (substr($s, 1, 2), vec($s, 0, 8)) { $seen .= "[$p]"; }
$x = substr($s, 0, 3) . vec($s, 1, 8);
print "$seen $s $x\n";
--- args
s.qz
--- stdout
[bc][97] abcdef abc98
