Hashes bound to DBM files with dbmopen and dbmclose. A fresh store keeps
its first pairs on page 0 in the order they were stored, so that is the
order keys, values and each give while nothing has been split; a replaced
pair moves to the end of its page and a deleted one closes up. Stores go
through to the file at once, so a second hash bound to the same file sees
them.
=== stores_fetches_and_the_order_of_one_page
--- file t.skua
dbmopen(%h, "db", 0644) || die "dbmopen: $!\n";
$h{"apple"} = "red";
$h{"banana"} = "yellow";
$h{"cherry"} = "dark";
print join(",", keys %h), "\n";
$h{"apple"} = "green";
print join(",", keys %h), "\n";
delete $h{"banana"};
print join(",", keys %h), "\n";
print join(",", values %h), "\n";
while (($k, $v) = each %h) { print "$k=$v\n"; }
print $h{"apple"}, " ", defined($h{"banana"}) ? "defined" : "undefined", "\n";
dbmopen(%g, "db", 0644) || die "again: $!\n";
print join(",", %g), "\n";
dbmclose(%g);
dbmclose(%h);
--- args
t.skua
--- stdout
apple,banana,cherry
banana,cherry,apple
cherry,apple
dark,green
cherry=dark
apple=green
green undefined
cherry,dark,apple,green
=== keys_of_any_bytes_read_back_after_a_reopen
# dbmopen with an undefined mode opens an existing file read-write and
# creates nothing
--- file t.skua
dbmopen(%h, "db", 0644) || die "dbmopen: $!\n";
$h{"one"} = 1;
$h{"two"} = 2;
$h{""} = "empty key";
$h{"a\0b"} = "zero byte";
$h{"\xff\xfe"} = "high bytes";
dbmclose(%h);
undef %h;
print dbmopen(%h, "db", undef), "\n";
foreach $k (keys %h) { print length($k), " ", $h{$k}, "\n"; }
print $h{"a\0b"}, "|", $h{"\xff\xfe"}, "|", $h{""}, "\n";
--- args
t.skua
--- stdout
1
3 1
3 2
0 empty key
3 zero byte
2 high bytes
zero byte|high bytes|empty key
=== dbmopen_fails_with_the_error_in_errno
--- file t.skua
print dbmopen(%h, "no/such/dir/db", 0644), " $!\n";
print dbmopen(%h, "missing", undef), " $!\n";
print dbmopen(%h, "", 0644), " $!\n";
print open(F, "missing.pag") ? "made\n" : "not made\n";
--- args
t.skua
--- stdout
0 No such file or directory
0 No such file or directory
0 Invalid argument
not made
=== dbmclose_of_a_hash_not_bound_warns_under_w
--- file t.skua
dbmclose(%nothing);
%nothing = ("k", "v");
dbmclose(%nothing);
print "done\n";
--- args
-w t.skua
--- stdout
done
--- stderr
Close on unopened dbm file at t.skua line 1.
Close on unopened dbm file at t.skua line 3.
=== the_pair_limit_and_the_message_past_it
# key and value together may have 1,008 bytes; one more is refused with
# the invalid-argument error, and the element keeps its value in memory
--- file t.skua
dbmopen(%h, "db", 0644) || die "dbmopen: $!\n";
$h{"k"} = "x" x 1007;
print length($h{"k"}), "\n";
$h{"k2"} = "y" x 1007;
print length($h{"k2"}), "\n";
dbmclose(%h);
dbmopen(%h, "db", 0644) || die "again: $!\n";
print length($h{"k"}), " ", defined($h{"k2"}) ? "stored" : "not stored", "\n";
--- args
t.skua
--- stdout
1007
1007
1007 not stored
--- stderr
dbm store returned -1, errno 22, key "k2" at t.skua line 4.
=== list_assignment_and_undef_empty_the_file
--- file t.skua
dbmopen(%h, "db", 0644) || die "dbmopen: $!\n";
for ($i = 0; $i < 500; $i++) { $h{"key$i"} = "value$i"; }
%h = ("new", "pair");
dbmopen(%g, "db", 0644) || die "again: $!\n";
print join(",", %g), "\n";
dbmclose(%g);
undef %h;
dbmopen(%g, "db", 0644) || die "again: $!\n";
@k = keys %g;
print scalar(@k), "\n";
--- args
t.skua
--- stdout
new,pair
0
=== the_cache_holds_at_most_64_buckets
# scalar(%h) shows the cache: its used buckets out of at most 64
--- file t.skua
dbmopen(%h, "db", 0644) || die "dbmopen: $!\n";
for ($i = 0; $i < 3000; $i++) { $h{"key$i"} = "value$i"; }
print scalar(%h), "\n";
for ($i = 0; $i < 3000; $i++) { $bad++ if $h{"key$i"} ne "value$i"; }
@k = keys %h;
print scalar(@k), " keys, ", $bad + 0, " wrong\n";
--- args
t.skua
--- stdout regex
[1-9][0-9]?/64
3000 keys, 0 wrong
=== local_hash_is_a_plain_hash_for_its_scope
--- file t.skua
dbmopen(%h, "db", 0644) || die "dbmopen: $!\n";
$h{"a"} = 1;
{
  local(%h);
  $h{"b"} = 2;
  print join(",", keys %h), "\n";
}
print join(",", %h), "\n";
dbmopen(%g, "db", 0644) || die "again: $!\n";
print join(",", %g), "\n";
--- args
t.skua
--- stdout
b
a,1
a,1
=== local_element_writes_through_and_back
--- file t.skua
dbmopen(%h, "db", 0644) || die "dbmopen: $!\n";
$h{"a"} = 1;
$h{"b"} = 2;
{
  local($h{"a"}) = 7;
  dbmopen(%g, "db", 0644) || die "again: $!\n";
  print join(",", %g), "\n";
  dbmclose(%g);
}
dbmopen(%g, "db", 0644) || die "again: $!\n";
print join(",", %g), "\n";
--- args
t.skua
--- stdout
b,2,a,7
b,2,a,1
=== a_dbmopen_inside_a_local_scope_is_closed_with_it
--- file t.skua
{
  local(%h);
  dbmopen(%h, "db", 0644) || die "dbmopen: $!\n";
  $h{"inner"} = "kept";
}
dbmopen(%h, "db", 0644) || die "again: $!\n";
print join(",", %h), "\n";
--- args
t.skua
--- stdout
inner,kept
