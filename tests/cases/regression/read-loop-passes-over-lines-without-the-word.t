A read loop whose body is one statement that does nothing unless $_ holds a
fixed string passes over the buffered lines without it at once. Nothing may
show it: $. counts every line, tell and eof answer for the line read, the
string may straddle the end of the 64 KB read buffer, and a line whose
string begins on the second byte of a double-byte character is no hit.
The file: 9,000 lines of "aaaaaaaaa\n" (10 bytes each) with the word in
line 6554 at bytes 65534-65537 (across the buffer's end) and at the start
of line 8000, then "xxword" without a newline.
=== line_numbers_positions_and_eof_at_each_hit
--- args
-e 'open(F, ">in.txt"); for ($i = 1; $i <= 9000; $i++) { print F $i == 6554 ? "aaaawordx\n" : $i == 8000 ? "wordaaaaa\n" : "aaaaaaaaa\n"; } print F "xxword"; close(F); open(F, "in.txt"); while (<F>) { print "$.:", tell(F), ":", eof(F) ? 1 : 0, ":$_" if /word/; } print "\nend $. [$_]\n";'
--- stdout
6554:65540:0:aaaawordx
8000:80000:0:wordaaaaa
9001:90006:1:xxword
end 9001 []
=== last_at_the_first_hit_leaves_its_line_number
--- args
-e 'open(F, ">in.txt"); for ($i = 1; $i <= 9000; $i++) { print F $i == 7000 ? "a word\n" : "nothing\n"; } close(F); open(F, "in.txt"); while (<F>) { last if /word/; } print "$. $_"; $_ = <F>; print "$. $_";'
--- stdout
7000 a word
7001 nothing
=== a_lead_byte_before_the_word_is_no_hit
--- env
SKUASJIS=1
--- args
-e 'open(F, ">in.txt"); print F "aaa\n" x 3, "\x81word\n", "aaa\n", "\x81\x81word\n", "b\x81word\n", "aaa\n" x 2; close(F); open(F, "in.txt"); while (<F>) { print "$.\n" if /word/; } print "end $.\n";'
--- stdout
6
end 9
=== standard_input_and_the_n_switch
--- args
-n -e 'print "$.:$_" if /ord/;'
--- stdin
one
two words
three
no
last ord
--- stdout
2:two words
5:last ord
--- oracle
awk '/ord/ { print NR ":" $0 }'
