Directory handles: opendir takes a snapshot of every name (case kept, "."
and ".." included), readdir hands the names out in scalar and list
context, telldir and seekdir keep and restore a position, rewinddir starts
again, closedir ends the stream. The order of the names is the system's, so
the cases compare the two ways of reading rather than a fixed order.
=== names_keep_their_case_and_include_dot_entries
--- file README.TXT
--- file Mixed.c
--- file low
--- dir Sub
--- args
-e 'opendir(D, ".") || die "opendir: $!\n"; print join(" ", sort readdir(D)), "\n";'
--- stdout
. .. Mixed.c README.TXT Sub low tmp
--- oracle
ls -a | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $/\n/'
=== scalar_reads_follow_the_list_order_and_end_undefined
--- file a
--- file b
--- file c
--- args
-e 'opendir(D, ".") || die; @all = readdir(D); rewinddir(D); while (defined($n = readdir(D))) { push(@one, $n); } print "@all" eq "@one" ? "same\n" : "differ\n", scalar(@one), "\n"; @rest = readdir(D); print scalar(@rest), " left\n";'
--- stdout
same
6
0 left
=== telldir_and_seekdir_resume_at_the_third_name
--- file a
--- file b
--- file c
--- args
-e 'opendir(D, ".") || die; @all = readdir(D); rewinddir(D); readdir(D); readdir(D); $p = telldir(D); print "at $p\n"; $x = readdir(D); readdir(D); seekdir(D, $p); $y = readdir(D); print $x eq $y && $x eq $all[2] ? "third again\n" : "wrong\n"; seekdir(D, 0); $z = readdir(D); print $z eq $all[0] ? "first\n" : "wrong\n"; seekdir(D, 1.9); $z = readdir(D); print $z eq $all[1] ? "integer part\n" : "wrong\n";'
--- stdout
at 2
third again
first
integer part
=== seekdir_outside_the_names_is_clamped
--- file a
--- args
-e 'opendir(D, ".") || die; @all = readdir(D); seekdir(D, 1000); $x = readdir(D); print defined($x) ? "defined\n" : "past the end\n"; print telldir(D), "\n"; seekdir(D, -7); print telldir(D), "\n"; @again = readdir(D); print scalar(@again) == scalar(@all) ? "all again\n" : "wrong\n"; seekdir(D, "junk"); print telldir(D), "\n";'
--- stdout
past the end
4
0
all again
0
=== the_snapshot_is_taken_at_opendir
--- file a
--- args
-e 'opendir(D, ".") || die; open(F, ">new") || die; close(F); @n = grep(!/^\./, readdir(D)); print join(" ", sort @n), "\n"; opendir(D, ".") || die; @n = grep(!/^\./, readdir(D)); print join(" ", sort @n), "\n";'
--- stdout
a tmp
a new tmp
=== a_handle_without_a_stream_fails_with_bad_descriptor
--- args
-e '$x = readdir(NEVER); print defined($x) ? "defined\n" : "undef ", $! + 0, "\n"; @l = readdir(NEVER); print scalar(@l), "\n"; $t = telldir(NEVER); print defined($t) ? "defined\n" : "undef\n"; $! = 0; opendir(D, ".") || die; closedir(D); $x = readdir(D); print defined($x) ? "defined\n" : "closed ", $! + 0, "\n"; $r = closedir(D); print defined($r) ? "defined\n" : "twice undef\n";'
--- stdout
undef 9
0
undef
closed 9
twice undef
=== opendir_failure_keeps_the_open_error
--- file plain
--- args
-e '$r = opendir(D, "missing"); print defined($r) ? "opened\n" : "undef ", $! + 0, "\n"; $r = opendir(D, "plain"); print defined($r) ? "opened\n" : "undef ", $! + 0, "\n"; $x = readdir(D); print defined($x) ? "defined\n" : "no stream\n";'
--- stdout
undef 2
undef 20
no stream
=== a_new_opendir_replaces_the_stream
--- dir one
--- file one/x
--- dir two
--- file two/y
--- file two/z
--- args
-e 'opendir(D, "one") || die; readdir(D); opendir(D, "two") || die; @n = sort readdir(D); print "@n\n"; print opendir(D, "one/") ? "slash ok\n" : "no\n"; @n = sort readdir(D); print "@n\n";'
--- stdout
. .. y z
slash ok
. .. x
=== results_are_temporaries_of_their_own
--- file a
--- file b
--- args
-e 'opendir(D, ".") || die; $x = readdir(D); $y = readdir(D); print $x ne $y ? "distinct\n" : "same\n"; print opendir(D, ".") == 1 ? "true is 1\n" : "no\n"; $s = seekdir(D, 1); $w = rewinddir(D); $c = closedir(D); print defined($s) || defined($w) || defined($c) ? "defined\n" : "all undef\n";'
--- stdout
distinct
true is 1
all undef
=== ten_thousand_names
--- args
-e 'mkdir("big", 0755) || die; for ($i = 0; $i < 10000; $i++) { open(F, ">big/f$i") || die "f$i: $!\n"; close(F); } opendir(D, "big") || die; @n = readdir(D); print scalar(@n), "\n"; rewinddir(D); $k = 0; while (defined($x = readdir(D))) { $k++; $seen{$x} = 1; } print "$k ", $seen{"f9999"}, $seen{"f0"}, "\n"; seekdir(D, 5000); print telldir(D), "\n";'
--- stdout
10002
10002 11
5000
=== a_hundred_thousand_names_in_wide_mode
# beyond the 16-bit counts: readdir in list context and the glob give every name
--- mode wide
--- timeout 60
--- args
-e 'mkdir("big", 0755) || die; for ($i = 0; $i < 100000; $i++) { open(F, ">big/f$i.txt") || die "f$i: $!\n"; close(F); } opendir(D, "big") || die; @n = readdir(D); print scalar(@n), "\n"; @g = <big/*.txt>; print scalar(@g), " $g[0] $g[99999]\n";'
--- stdout
100002
100000 big/f0.txt big/f99999.txt
