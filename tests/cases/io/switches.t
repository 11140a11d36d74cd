The loop switches: -n wraps the script in "while (<>) { ... }", -p adds a
continue block that prints every line (also after next), -l adds chop; and
makes print end with the record separator.
Each case gives the sed or awk command that does the same job.
=== n_prints_only_what_the_script_prints
--- file in.txt
one
two
three
--- args
-ne 'print if $. == 2;' in.txt
--- stdout
two
--- oracle
sed -n 2p in.txt
=== n_filter_with_index_like_grep
--- file in.txt
apple
banana
cherry
grape
--- args
-ne 'print if index($_, "ap") >= 0;' in.txt
--- stdout
apple
grape
--- oracle
grep ap in.txt
=== n_without_files_reads_standard_input
--- stdin
x1
x2
x3
--- args
-ne 'print if $. > 1;'
--- stdout
x2
x3
--- oracle
sed 1d
=== p_prints_every_line
--- file in.txt
one
two
--- args
-pe '' in.txt
--- stdout
one
two
--- oracle
sed '' in.txt
=== p_prints_the_changed_line
--- file in.txt
one
two
three
--- args
-pe '$_ = "$.\t" . $_;' in.txt
--- stdout
1	one
2	two
3	three
--- oracle
awk '{print NR "\t" $0}' in.txt
=== p_next_still_prints_the_line
# next skips the rest of the body but the continue block prints the line
--- file in.txt
one
two
three
--- args
-pe 'next if $. == 2; $_ = "x" . $_;' in.txt
--- stdout
xone
two
xthree
--- oracle
awk 'NR == 2 {print; next} {print "x" $0}' in.txt
=== n_last_stops_the_loop
# the loop is labelled "line"
--- file in.txt
one
two
three
--- args
-ne 'last line if $. == 3; print;' in.txt
--- stdout
one
two
--- oracle
sed 2q in.txt
=== n_with_several_e_lines
--- file in.txt
a
b
--- args
-n -e '$n++;' -e 'print "$n $_";' in.txt
--- stdout
1 a
2 b
--- oracle
awk '{print NR " " $0}' in.txt
=== l_chops_and_prints_with_a_newline
# -l alone: chop each line, and print ends with "\n"
--- file in.txt
one
two
--- args
-lne 'print $_, "!";' in.txt
--- stdout
one!
two!
--- oracle
sed 's/$/!/' in.txt
=== l_with_p_keeps_one_newline
--- file in.txt
one
two
--- args
-lpe '$_ = "<" . $_ . ">";' in.txt
--- stdout
<one>
<two>
--- oracle
sed 's/.*/<&>/' in.txt
=== l_octal_sets_the_record_separator
# -l072 ends every print with ":" (octal 072)
--- file in.txt
a
b
--- args
-l072 -ne 'print;' in.txt
--- stdout noeol
a:b:
--- oracle
awk 'BEGIN {ORS = ":"} {print}' in.txt
=== l_chop_takes_the_last_byte_of_an_unfinished_line
# chop removes one byte whatever it is
--- file in.txt noeol
abc
xyz
--- args
-lne 'print;' in.txt
--- stdout
abc
xy
--- oracle
python3 -c 'import sys; [print(l[:-1]) for l in open("in.txt").read().splitlines(True)]'
