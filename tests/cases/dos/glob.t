The glob operator <pattern>: the pattern is interpolated, split into words
and each word expanded in-process (no shell, no helper program) to the
regular files of its directory that match, case-sensitive, sorted by
unsigned bytes, names beginning with "." left out. A pattern that matches
nothing gives nothing.
=== star_lists_regular_files_sorted_by_bytes
--- file b.c
--- file A.c
--- file a.c
--- file .hidden.c
--- file notc.h
--- dir sub.c
--- args
-e 'print join("|", <*.c>), "\n";'
--- stdout
A.c|a.c|b.c
--- oracle
find . -maxdepth 1 -type f -name '*.c' ! -name '.*' | sed 's|^\./||' | LC_ALL=C sort | paste -sd'|' -
=== matching_is_case_sensitive
--- file Read.ME
--- file read.me
--- args
-e 'print join("|", <r*>), "\n", join("|", <*.ME>), "\n";'
--- stdout
read.me
Read.ME
=== question_mark_and_classes
--- file a1
--- file b2
--- file c3
--- file d.txt
--- file ab
--- file a-
--- args
-e 'print join(" ", <??>), "\n"; print join(" ", <[a-b]?>), "\n"; print join(" ", <[^a-c]*>), "\n"; print join(" ", <a[-x]>), "\n"; print join(" ", <a[x-]>), "\n"; print join(" ", <[ac][13]>), "\n";'
--- stdout
a- a1 ab b2 c3
a- a1 ab b2
d.txt
a-
a-
a1 c3
=== braces_keep_the_longest_alternative
--- file x.c
--- file x.h
--- file x.o
--- file abx
--- file ax
--- args
-e 'print join(" ", <*.{c,h}>), "\n"; print join(" ", <{ab,a}x>), "\n"; @n = <{a,ab}bx>; print scalar(@n), "\n"; print join(" ", <{x,a}*>), "\n";'
--- stdout
x.c x.h
abx ax
0
abx ax x.c x.h x.o
=== a_directory_part_is_kept
--- dir d
--- file d/one.txt
--- file d/two.txt
--- file d/skip.dat
--- file top.txt
--- args
-e '$dir = "d"; print join(" ", <$dir/*.txt>), "\n"; print join(" ", <./d/t*>), "\n"; foreach $f (<d/*>) { print "[$f]"; } print "\n";'
--- stdout
d/one.txt d/two.txt
./d/two.txt
[d/one.txt][d/skip.dat][d/two.txt]
=== no_match_gives_nothing_and_a_plain_word_stays
--- file a.c
--- args
-e '@n = <*.zz>; print scalar(@n), "\n"; $x = <nomatch?>; print defined($x) ? "defined\n" : "undef\n"; @w = <plain.name *.c>; print "@w\n"; @m = <d/*.c>; print scalar(@m), "\n";'
--- stdout
0
undef
plain.name a.c
0
=== scalar_context_walks_the_names_then_starts_again
--- file a
--- file b
--- args
-e 'while ($f = <[ab]>) { print "$f\n"; } while (<[ab]>) { print "again $_\n"; } $x = <[ab]>; print "$x $.\n";'
--- stdout
a
b
again a
again b
a 1
=== names_with_blanks_quotes_and_shell_characters_are_never_run
--- file s.qz
foreach $n ('a b.txt', 'q\'x.txt', 'd"q.txt', 'semi;touch pwned.txt', '$(touch pwned2).txt', 'back`touch pwned3`.txt', 'x|rm.txt') {
  open(F, ">$n") || die "$n: $!\n";
  close(F);
}
foreach $f (<*.txt>) { print "[$f]\n"; }
@all = <* s.*>;
print scalar(@all), "\n";
--- args
s.qz
--- stdout
[$(touch pwned2).txt]
[a b.txt]
[back`touch pwned3`.txt]
[d"q.txt]
[q'x.txt]
[semi;touch pwned.txt]
[x|rm.txt]
9
--- absent-after pwned.txt
--- absent-after pwned2
--- absent-after pwned3
=== quotes_in_the_pattern_group_words
--- file s.qz
foreach $n ('a b.txt', 'a.txt', 'b.txt') { open(F, ">$n") || die; close(F); }
print join("|", <"a b"*>), "\n";
print join("|", <a* b*>), "\n";
print join("|", <'a b.txt'>), "\n";
print join("|", <\'*>), "\n";
--- args
s.qz
--- stdout
a b.txt
a b.txt|a.txt|b.txt
a b.txt

=== unterminated_set_gives_no_names_and_the_script_goes_on
# the pattern is refused before any name is tried, and the whole line with it
--- file a.c
--- args
-e '@n = <a.c [a-*>; print scalar(@n), " names\n";'
--- stdout
0 names
--- stderr escaped noeol
xargs: Missing ].\r\n
=== unterminated_brace_gives_no_names_and_the_script_goes_on
--- args
-e 'print "before\n"; @n = <{a,b*>; print "after: ", scalar(@n), "\n";'
--- stdout
before
after: 0
--- stderr escaped noeol
xargs: Missing }.\r\n
=== ten_thousand_files
--- args
-e 'mkdir("big", 0755) || die; for ($i = 0; $i < 10000; $i++) { open(F, ">big/f$i.txt") || die "f$i: $!\n"; close(F); } @n = <big/*.txt>; print scalar(@n), " $n[0] $n[1] $n[9999]\n"; @m = <big/f1???.txt>; print scalar(@m), "\n";'
--- stdout
10000 big/f0.txt big/f1.txt big/f9999.txt
1000
