Reading from handles: line input in scalar and list context, eof, tell and
seek, getc, read with a length and an offset, sysread and syswrite, fileno
and binmode, and the file operators rename, unlink, mkdir and rmdir.
=== read_lines_in_a_while_loop
--- stdin
one
two
three
--- file s.qz
while (<STDIN>) {
  print "$.: $_";
}
--- args
s.qz
--- stdout
1: one
2: two
3: three
--- oracle
awk '{print NR ": " $0}'
=== read_all_lines_in_list_context
--- file in.txt
a
b
c
--- file s.qz
open(F, "in.txt") || die "in: $!\n";
@l = <F>;
print scalar(@l), " lines, last $l[2]";
print "count $.\n";
print reverse(@l);
--- args
s.qz
--- stdout
3 lines, last c
count 3
c
b
a
--- oracle
printf '%s lines, last %s\ncount %s\n' "$(wc -l < in.txt)" "$(tail -n 1 in.txt)" "$(wc -l < in.txt)"; tac in.txt
=== line_input_into_a_variable_and_at_end_of_file
--- file in.txt
only
--- file s.qz
open(F, "in.txt");
$a = <F>;
$b = <F>;
print "[$a]", defined($b) ? "defined" : "undef", "\n";
--- args
s.qz
--- stdout
[only
]undef
--- oracle
printf '[%s\n]undef\n' "$(cat in.txt)"
=== indirect_handle_name_in_a_variable
--- file in.txt
via name
--- file s.qz
open(FH, "in.txt");
$h = "FH";
$l = <$h>;
print $l;
--- args
s.qz
--- stdout
via name
--- oracle
cat in.txt
=== eof_and_tell_on_a_named_handle
# tell is the byte offset; eof is true after the last line only
--- file in.txt
abc
de
--- file s.qz
open(F, "in.txt");
print tell(F), " ", eof(F) ? "eof" : "more", "\n";
$l = <F>;
print tell(F), " ", eof(F) ? "eof" : "more", "\n";
$l = <F>;
print tell(F), " ", eof(F) ? "eof" : "more", "\n";
print tell, "\n";
--- args
s.qz
--- stdout
0 more
4 more
7 eof
7
--- oracle
printf '0 more\n%s more\n%s eof\n%s\n' "$(head -n 1 in.txt | wc -c)" "$(wc -c < in.txt)" "$(wc -c < in.txt)"
=== seek_from_the_start_the_current_position_and_the_end
--- file in.txt
0123456789
--- file s.qz
open(F, "in.txt");
seek(F, 3, 0); $c = getc(F); print $c;
seek(F, 2, 1); $c = getc(F); print $c;
seek(F, -3, 2); $c = getc(F); print $c;
print "\n";
--- args
s.qz
--- stdout
368
--- oracle
python3 -c 'd = open("in.txt").read(); print(d[3] + d[6] + d[-3])'
=== getc_reads_bytes_and_is_undefined_at_the_end
--- file in.txt noeol
xy
--- file s.qz
open(F, "in.txt");
$a = getc(F); $b = getc(F); $c = getc(F);
print "[$a][$b]", defined($c) ? "defined" : "undef", "\n";
--- args
s.qz
--- stdout
[x][y]undef
--- oracle
echo '[x][y]undef'
=== getc_defaults_to_standard_input
--- stdin
q
--- file s.qz
$c = getc;
print "[$c]\n";
--- args
s.qz
--- stdout
[q]
--- oracle
echo '[q]'
=== read_with_offset_keeps_the_head_of_the_buffer
# 5 bytes kept, 3 read: the buffer is 8 bytes and read yields 3
--- file in.txt noeol
abcdefghXYZ
--- file s.qz
open(F, "in.txt");
$n = read(F, $buf, 8);
print "$n [$buf]\n";
$buf = "12345678";
$n = read(F, $buf, 10, 5);
print "$n [$buf] ", length($buf), "\n";
$n = read(F, $buf, 4);
print "$n [$buf]\n";
--- args
s.qz
--- stdout
8 [abcdefgh]
3 [12345XYZ] 8
0 []
--- oracle
printf '8 [abcdefgh]\n3 [12345XYZ] 8\n0 []\n'
=== sysread_and_syswrite
--- file in.txt noeol
hello world
--- file s.qz
open(F, "in.txt");
$n = sysread(F, $buf, 5);
print "$n [$buf]\n";
open(O, ">out.txt");
$w = syswrite(O, "abcdef", 3);
$w2 = syswrite(O, "abcdef", 2, 4);
close(O);
print "$w $w2\n";
--- args
s.qz
--- stdout
5 [hello]
3 2
--- file-after out.txt noeol
abcef
--- oracle
printf '5 [hello]\n3 2\n'
=== fileno_and_binmode
--- file s.qz
print fileno(STDIN), fileno(STDOUT), fileno(STDERR), "\n";
print binmode(STDOUT), "\n";
$b = binmode(NEVER);
print defined($b) ? "defined" : "undef", "\n";
--- args
s.qz
--- stdout
012
1
undef
--- oracle
printf '012\n1\nundef\n'
=== rename_unlink_mkdir_rmdir
--- file a.txt
a
--- file b.txt
b
--- file c.txt
c
--- file s.qz
print rename("a.txt", "moved.txt"), rename("nosuch", "x"), "\n";
print unlink("b.txt", "c.txt", "nosuch"), "\n";
print mkdir("newdir", 0755), mkdir("newdir", 0755), "\n";
print rmdir("newdir"), rmdir("newdir"), "\n";
--- args
s.qz
--- stdout
10
2
10
10
--- file-after moved.txt
a
--- absent-after a.txt
--- absent-after b.txt
--- absent-after c.txt
--- absent-after newdir
--- oracle
printf '10\n2\n10\n10\n'
=== record_separator_changes_what_a_line_is
# $/ = ":" reads records ending in ":"
--- file in.txt noeol
a:bb:ccc
--- file s.qz
open(F, "in.txt");
$/ = ":";
while (<F>) { print "[$_]"; }
print "\n";
--- args
s.qz
--- stdout
[a:][bb:][ccc]
--- oracle
python3 -c 'import re; print("".join("[%s]" % r for r in re.findall(r"[^:]*:|[^:]+$", open("in.txt").read())))'
=== read_with_too_many_arguments_warns_without_w
# the extra value is ignored; the warning needs no -w
--- file in.txt noeol
abc
--- file s.qz
open(F, "in.txt");
$n = read(F, $buf, 2, 0, 9);
print "$n [$buf]\n";
--- args
s.qz
--- stdout
2 [ab]
--- stderr
Too many args on read at s.qz line 2.
--- oracle
echo '2 [ab]'
=== read_rejects_negative_lengths_and_offsets
# a negative length (also 40000, which is negative in 16 bits) or offset is
# an invalid argument (22) and yields undefined; the buffer is unchanged
--- mode default
--- file in.txt noeol
abcdef
--- file s.qz
open(F, "in.txt");
$buf = "keep";
$a = read(F, $buf, -1);
$ea = $! + 0;
$b = read(F, $buf, 40000);
$c = sysread(F, $buf, 2, -1);
$ec = $! + 0;
print defined($a) ? "a" : "u", defined($b) ? "b" : "u", defined($c) ? "c" : "u", " $ea $ec [$buf]\n";
$n = read(F, $buf, 3);
print "$n [$buf]\n";
--- args
s.qz
--- stdout
uuu 22 22 [keep]
3 [abc]
--- oracle
python3 -c 'import errno; print("uuu", errno.EINVAL, errno.EINVAL, "[keep]"); print("3 [abc]")'
=== read_lengths_are_32_bit_in_wide_mode
# 40000 is a length of its own in wide mode (the file has less); 3e9 is
# negative in 32 bits and refused like -1
--- mode wide
--- file in.txt noeol
abcdef
--- file s.qz
open(F, "in.txt");
$buf = "keep";
$a = read(F, $buf, 3e9);
$ea = $! + 0;
print defined($a) ? "a" : "u", " $ea [$buf]\n";
$n = read(F, $buf, 40000);
print "$n [$buf]\n";
--- args
s.qz
--- stdout
u 22 [keep]
6 [abcdef]
--- oracle
python3 -c 'import errno; print("u", errno.EINVAL, "[keep]"); print("6 [abcdef]")'
=== read_past_the_end_of_the_buffer_fills_with_zero_bytes
--- file in.txt noeol
XY
--- file s.qz
open(F, "in.txt");
$buf = "ab";
$n = read(F, $buf, 2, 4);
print "$n ", length($buf), " [$buf]\n";
--- args
s.qz
--- stdout escaped
2 6 [ab\0\0XY]
--- oracle
printf '2 6 [ab\0\0XY]\n'
=== syswrite_stays_inside_its_data
# the length is cut to what the data holds after the offset; an offset
# outside the data yields undefined (22)
--- file s.qz
open(O, ">out.txt");
$a = syswrite(O, "abc", 5, 1);
$b = syswrite(O, "abc", 1, 4);
$eb = $! + 0;
$c = syswrite(O, "abc", 1, -1);
close(O);
print "$a ", defined($b) ? "b" : "-", defined($c) ? "c" : "-", " $eb\n";
--- args
s.qz
--- stdout
2 -- 22
--- file-after out.txt noeol
bc
--- oracle
python3 -c 'import errno; print("2 --", errno.EINVAL)'
