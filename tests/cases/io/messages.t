Messages that do not end in a newline carry the position: " at FILE line N",
then, once a handle has read lines, ", <NAME> line M" with the handle last
read and its line count ("<>" for the ARGV handle of <>), then ".\n". An
explicit close resets the count and the handle part goes away.
=== die_after_reading_a_named_handle
--- file in.txt
one
two
three
--- file s.qz
open(IN, "in.txt") || die "in: $!\n";
$a = <IN>;
$a = <IN>;
die "stop";
--- args
s.qz
--- stderr
stop at s.qz line 4, <IN> line 2.
--- status
255
=== die_inside_the_n_loop_names_the_argv_handle
--- file a.txt
a1
a2
--- file b.txt
b1
b2
--- file s.qz
die "bad line" if $ARGV eq "b.txt";
--- args
-n s.qz a.txt b.txt
--- stderr
bad line at s.qz line 1, <> line 3.
--- status
255
=== warn_shows_the_count_of_the_handle_last_read
# the count is that of the handle read last, not of the first
--- stdin
s1
s2
s3
--- file in.txt
f1
--- file s.qz
$a = <STDIN>; $a = <STDIN>;
warn "after stdin";
open(IN, "in.txt"); $a = <IN>;
warn "after file";
$a = <STDIN>;
warn "stdin again";
--- args
s.qz
--- stderr
after stdin at s.qz line 2, <STDIN> line 2.
after file at s.qz line 4, <IN> line 1.
stdin again at s.qz line 6, <STDIN> line 3.
=== die_after_the_argv_list_ended_keeps_the_count
# the implicit close at the end of <> keeps $., so the message still shows it
--- file a.txt
a1
a2
--- file b.txt
b1
--- file s.qz
while (<>) { $n++; }
die "end";
--- args
s.qz a.txt b.txt
--- stderr
end at s.qz line 2, <> line 3.
--- status
255
=== explicit_close_drops_the_handle_part
--- file in.txt
one
--- file s.qz
open(IN, "in.txt"); $a = <IN>;
warn "open";
close(IN);
warn "closed";
--- args
s.qz
--- stderr
open at s.qz line 2, <IN> line 1.
closed at s.qz line 4.
=== message_ending_in_newline_has_no_position
--- file in.txt
one
--- file s.qz
open(IN, "in.txt"); $a = <IN>;
die "plain\n";
--- args
s.qz
--- stderr
plain
--- status
255
=== die_after_failed_open_exits_with_the_error_number
# ENOENT is 2
--- file s.qz
open(IN, "missing.txt") || die "Can't open missing.txt: $!";
--- args
s.qz
--- stderr
Can't open missing.txt: No such file or directory at s.qz line 1.
--- status
2
=== p_loop_warning_after_several_files
--- file a.txt
a1
--- file b.txt
b1
b2
--- file s.qz
warn "at $ARGV" if $. == 3;
--- args
-p s.qz a.txt b.txt
--- stdout
a1
b1
b2
--- stderr
at b.txt at s.qz line 1, <> line 3.
--- oracle
cat a.txt b.txt
=== data_handle_shows_in_messages
--- file s.qz
$a = <DATA>;
warn "data";
__END__
d1
--- args
s.qz
--- stderr
data at s.qz line 2, <DATA> line 1.
