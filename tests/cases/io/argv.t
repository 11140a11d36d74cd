Line input from <> over the files named in @ARGV: $. runs on across the
files (the implicit close between them keeps it), $ARGV names the current
file, eof is true at the end of each file and eof() only at the end of the
last one, "-" and an empty @ARGV read standard input, and a file that cannot
be opened is reported and skipped.
=== line_numbers_run_on_across_files
--- file a.txt
a1
a2
--- file b.txt
b1
b2
b3
--- args
-ne 'print "$.:$_";' a.txt b.txt
--- stdout
1:a1
2:a2
3:b1
4:b2
5:b3
--- oracle
awk '{print NR ":" $0}' a.txt b.txt
=== dollar_argv_names_the_current_file
--- file a.txt
a1
--- file b.txt
b1
b2
--- args
-ne 'print $ARGV, ":", $_;' a.txt b.txt
--- stdout
a.txt:a1
b.txt:b1
b.txt:b2
--- oracle
awk '{print FILENAME ":" $0}' a.txt b.txt
=== eof_is_true_at_the_end_of_each_file
# eof without parentheses tests the handle last read, the current file
--- file a.txt
a1
a2
--- file b.txt
b1
--- file c.txt
c1
c2
--- args
-ne 'print "$ARGV $.\n" if eof;' a.txt b.txt c.txt
--- stdout
a.txt 2
b.txt 3
c.txt 5
--- oracle
awk 'FNR == 1 && NR > 1 {print f, n} {f = FILENAME; n = NR} END {print f, n}' a.txt b.txt c.txt
=== eof_parentheses_is_true_only_at_the_end_of_the_last_file
--- file a.txt
a1
a2
--- file b.txt
b1
b2
--- args
-ne 'print "last $.: $_" if eof();' a.txt b.txt
--- stdout
last 4: b2
--- oracle
awk 'END {print "last " NR ": " $0}' a.txt b.txt
=== close_argv_at_eof_numbers_each_file_from_one
# an explicit close resets $.; the next read opens the next file
--- file a.txt
a1
a2
--- file b.txt
b1
b2
b3
--- args
-ne 'print "$.:$_"; close(ARGV) if eof;' a.txt b.txt
--- stdout
1:a1
2:a2
1:b1
2:b2
3:b3
--- oracle
awk '{print FNR ":" $0}' a.txt b.txt
=== dash_in_argv_reads_standard_input
--- file a.txt
a1
--- file b.txt
b1
--- stdin
s1
s2
--- args
-ne 'print "$ARGV $.:$_";' a.txt - b.txt
--- stdout
a.txt 1:a1
- 2:s1
- 3:s2
b.txt 4:b1
--- oracle
awk '{print FILENAME " " NR ":" $0}' a.txt - b.txt | sed 's/^ /- /'
=== empty_argv_reads_standard_input
--- stdin
s1
s2
--- args
-ne 'print "$.:$_";'
--- stdout
1:s1
2:s2
--- oracle
awk '{print NR ":" $0}'
=== missing_file_is_reported_and_skipped
--- file a.txt
a1
--- file b.txt
b1
--- args
-ne 'print;' a.txt nosuch.txt b.txt
--- stdout
a1
b1
--- stderr
Can't open nosuch.txt: No such file or directory
--- oracle
cat a.txt b.txt
=== names_that_look_like_modes_are_opened_as_files
# a file that exists under exactly that name is read, never run or truncated
--- file 'x |'
pipe-like name
--- file '>keep'
keep me
--- file '&2'
ampersand name
--- args
-ne 'print;' 'x |' '>keep' '&2'
--- stdout
pipe-like name
keep me
ampersand name
--- file-after '>keep'
keep me
--- absent-after keep
--- oracle
cat 'x |' '>keep' '&2'
=== line_count_survives_the_end_of_the_list
# after the loop the handle is closed implicitly: $. still holds the count
--- file a.txt
a1
a2
--- file b.txt
b1
--- file s.qz
while (<>) { $n++; }
print "$n $.\n";
--- args
s.qz a.txt b.txt
--- stdout
3 3
--- oracle
n=$(cat a.txt b.txt | wc -l); echo "$n $n"
=== list_context_reads_every_file
--- file a.txt
a1
a2
--- file b.txt
b1
--- file s.qz
@all = <>;
print scalar(@all), "\n";
print $all[0], $all[$#all];
--- args
s.qz a.txt b.txt
--- stdout
3
a1
b1
--- oracle
cat a.txt b.txt | wc -l; head -n 1 a.txt; tail -n 1 b.txt
=== argv_set_by_the_script
# the list is read when <> first needs a file, so the script may replace it
--- file a.txt
a1
--- file b.txt
b1
--- file s.qz
@ARGV = ("b.txt");
while (<>) { print "$ARGV: $_"; }
--- args
s.qz a.txt
--- stdout
b.txt: b1
--- oracle
sed 's/^/b.txt: /' b.txt
=== last_line_without_newline_stays_separate
# the files are not joined: the unfinished last line of a.txt is its own record
--- file a.txt noeol
a1
a2
--- file b.txt
b1
--- args
-ne 'print "[$_]";' a.txt b.txt
--- stdout escaped noeol
[a1\n][a2][b1\n]
--- oracle
python3 -c 'import sys; print("".join("[%s]" % l for f in sys.argv[1:] for l in open(f).read().splitlines(True)), end="")' a.txt b.txt
