A handle whose glob is cleared when a scope ends (a glob assignment of "" or
a localized glob) is closed then: what it buffered reaches its file, and the
file can be read back at once. A body that another name shares through a
glob copy keeps its objects for that name.
=== glob_assignment_in_a_block_closes_the_old_handle
--- args
s.qz
--- file s.qz
open(OUT, ">out.txt") || die "open: $!";
print OUT "kept\n";
{ *OUT = ""; }
open(IN, "out.txt") || die "reopen: $!";
while (<IN>) { print "read: $_"; }
print "end\n";
--- stdout
read: kept
end
--- file-after out.txt
kept
=== localized_glob_releases_the_outer_handle_at_scope_end
--- args
s.qz
--- file s.qz
open(OUT, ">outer.txt") || die "open: $!";
print OUT "outer\n";
{ local(*OUT); open(OUT, ">inner.txt"); print OUT "inner\n"; }
open(IN, "outer.txt") || die "reopen: $!";
print "outer.txt: ", <IN>;
--- stdout
outer.txt: outer
=== a_shared_handle_stays_open_for_the_other_name
--- args
s.qz
--- file s.qz
open(OUT, ">out.txt") || die "open: $!";
*ALIAS = *OUT;
print OUT "one\n";
{ *ALIAS = ""; }
print OUT "two\n";
close(OUT) || print "close failed\n";
open(IN, "out.txt");
print <IN>;
--- stdout
one
two
=== a_shared_array_stays_alive_for_the_other_name
--- args
-e '@b = (1, 2, 3); *a = *b; { *a = ""; } print "@b\n";'
--- stdout
1 2 3
