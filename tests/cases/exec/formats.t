write and formats at run time: fields filled from their values lines, ^
fields chopped out of their variables, ~ and ~~ lines, the top-of-page
format with the form feed between pages, $= $- $% $^ $~ of the handle
written to last, and the messages of write.
=== report_over_three_pages
# $= = 8 and a three-line heading leave five lines a page; a record that
# does not fit starts a page: a form feed, the heading with $% in it. The
# notes column wraps through a ~~ line at the blanks; "nuts" has no notes,
# so its ~~ line is dropped at once. Worked out column by column: item
# 10 left, qty 4 right, price "%#7.2f", notes 10 from column 24; the
# heading's title centred in 28 columns (8 blanks before it, none after
# because the line goes on)
--- file s.qz
format STDOUT_TOP =
@||||||||||||||||||||||||||| Page @<
"Stock report",               $%
Item        Qty   Price Notes
---------- ---- ------- ----------
.
format STDOUT =
@<<<<<<<<< @>>> @###.## ^<<<<<<<<<
$item,     $qty, $price, $notes
~~                      ^<<<<<<<<<
                        $notes
.
$= = 8;
while (<DATA>) {
    chop;
    ($item, $qty, $price, $notes) = split(/:/);
    write;
}
print "pages: $%, lines left: $-\n";
__END__
bolts:120:0.25:zinc plated, sold by the box
nuts:80:0.1:
washers:300:0.05:flat
hinges:12:4.5:brass, left and right hand
screws:1000:0.02:wood
brackets:7:12.999:steel angle brackets for shelves
--- args
s.qz
--- stdout escaped
        Stock report         Page 1
Item        Qty   Price Notes
---------- ---- ------- ----------
bolts       120    0.25 zinc
                        plated,
                        sold by
                        the box
nuts         80    0.10
\x0c        Stock report         Page 2
Item        Qty   Price Notes
---------- ---- ------- ----------
washers     300    0.05 flat
hinges       12    4.50 brass,
                        left and
                        right hand
screws     1000    0.02 wood
\x0c        Stock report         Page 3
Item        Qty   Price Notes
---------- ---- ------- ----------
brackets      7   13.00 steel
                        angle
                        brackets
                        for
                        shelves
pages: 3, lines left: 0
=== field_kinds
# one line per kind: left cut to its width, right and centred (the odd
# blank before the text), numeric with and without decimals (a number
# wider than its field keeps its leftmost columns), a lone @ is one
# column, ^### of an undefined value is blank; @* gives a line per line; a
# tab in the part shown becomes a blank in the variable too (those after it
# stay); a ~ line that comes out empty is
# dropped and not counted ($- after six lines without a heading); the
# ellipsis goes where the text broke, after its blank is taken back; $:
# says where ^ fields may break
--- file s.qz
format STDOUT =
[@<<<] [@>>>>] [@||||] [@##.##] [@] [@##] [@##.#] [@##.] [^###]
$a,    $b,     $b,     $pi,     $a, $big, $neg, $seven, $u
@*
$m
[@<<<<<<]
$t
~ @<<<
$empty
[^<<<<<<<<<<...]
$long
[^<<<<<]
$dash
.
$a = "abcdef"; $b = "ab"; $pi = 3.14159; $big = 12345; $neg = -3.14; $seven = 7;
$m = "a\nb"; $t = "a\tb\t\t\t\t\t\tc"; $empty = ""; $long = "the quick brown fox jumps"; $dash = "well-known fact";
write;
print "[$t] [$long] [$dash] $-\n";
$: = " ";
$dash = "well-known fact";
write;
print "[$dash]\n";
--- args
s.qz
--- stdout
[abcd] [   ab] [  ab ] [  3.14] [a] [123] [ -3.1] [  7.] [    ]
a
b
[a b    ]
[the quick...  ]
[well- ]
[a b    		c] [brown fox jumps] [known fact] 99999994
[abcd] [   ab] [  ab ] [  3.14] [a] [123] [ -3.1] [  7.] [    ]
a
b
[a b    ]
[brown fox...  ]
[well-k]
[nown fact]
=== double_byte_characters_are_never_split
# a pair that does not fit the last column is left out: right, centred and
# left fields, and the ellipsis takes back a lone first byte
--- env
SKUASJIS=1
--- file s.qz
format STDOUT =
[@>>] [@||] [@<<] [^<<<<...]
$r,   $c,   $l,   $e
.
$r = "ab\x82\xa0"; $c = "a\x82\xa0"; $l = "a\x82\xa0\x82\xa0"; $e = "\x82\xa0" x 5;
write;
print "[$e]\n";
--- args
s.qz
--- stdout escaped noeol
[ ab] [a\x82\xa0] [a\x82\xa0] [\x82\xa0\x82\xa0... ]\n[\x82\xa0]\n
=== bytes_are_characters_without_shift_jis
--- env
SKUASJIS=0
--- file s.qz
format STDOUT =
[@>>] [@||] [@<<] [^<<<<...]
$r,   $c,   $l,   $e
.
$r = "ab\x82\xa0"; $c = "a\x82\xa0"; $l = "a\x82\xa0\x82\xa0"; $e = "\x82\xa0" x 5;
write;
print "[$e]\n";
--- args
s.qz
--- stdout escaped noeol
[ab\x82] [a\x82\xa0] [a\x82\xa0] [\x82\xa0\x82\xa0\x82...]\n[\x82\xa0]\n
=== messages_of_the_values_lines_and_of_runaway_lines
# each fault of a values line is met at the first write that uses it, with
# the values line's number; the line stays unparsed, so the next write
# meets it again instead of printing half-filled, and the statement's own
# line is back afterwards. A ~~ line whose fields never empty is stopped
--- file s.qz
format TOO_MANY =
@<<< @<<<
$a, $b, $c
.
format NOT_ENOUGH =
@<<< @<<< @<<<
$a, $b
.
format NOT_LVALUE =
^<<<
"text"
.
format NO_PARSE =
@<<<
$a +
.
format RUNAWAY =
~~@<<<
$a
.
$a = "x";
for $name ("TOO_MANY", "NOT_ENOUGH", "NOT_LVALUE", "NO_PARSE", "RUNAWAY") {
    $~ = $name;
    $r = eval { write; };
    print "$name: [$r] $@";
    # a second write meets the same fault again: nothing was half attached
    eval { write; };
    print "again: $@";
}
warn "the statement's line is back";
--- args
s.qz
--- stdout
TOO_MANY: [] Too many field values at s.qz line 3.
again: Too many field values at s.qz line 3.
NOT_ENOUGH: [] Not enough field values at s.qz line 7.
again: Not enough field values at s.qz line 7.
NOT_LVALUE: [] ^ field requires scalar lvalue at s.qz line 11.
again: ^ field requires scalar lvalue at s.qz line 11.
NO_PARSE: [] Invalid component in string or format at s.qz line 15.
again: Invalid component in string or format at s.qz line 15.
RUNAWAY: [] Runaway format at s.qz line 24.
again: Runaway format at s.qz line 27.
--- stderr
the statement's line is back at s.qz line 30.
=== runaway_line_outside_eval
# a ~~ line of literal text only
--- file s.qz
format STDOUT =
~~ more
.
print "start\n";
write;
print "not reached\n";
--- args
s.qz
--- stdout
start
--- stderr
Runaway format at s.qz line 5.
--- status
255
=== warnings_of_write
# under -w: no format, a handle open for input only, a closed handle; a
# handle never opened gives "" without a word; without -w all are silent
--- file s.qz
format IN =
@<<<
$a
.
format F =
@<<<
$a
.
open(G, ">g.txt"); open(IN, "<in.txt"); open(F, ">f.txt"); close(F);
print "no format: [", write(G), "]\n";
print "input only: [", write(IN), "]\n";
print "closed: [", write(F), "]\n";
print "never opened: [", write(NEVER), "]\n";
--- file in.txt
hi
--- args
-w s.qz
--- stdout
no format: []
input only: []
closed: []
never opened: []
--- stderr
Possible typo: "NEVER" at s.qz line 13.
No format for filehandle at s.qz line 10.
Filehandle only opened for input at s.qz line 11.
Write on closed filehandle at s.qz line 12.
=== write_without_warnings_is_silent
--- file s.qz
format IN =
@<<<
$a
.
format F =
@<<<
$a
.
open(G, ">g.txt"); open(IN, "<in.txt"); open(F, ">f.txt"); close(F);
print "no format: [", write(G), "]\n";
print "input only: [", write(IN), "]\n";
print "closed: [", write(F), "]\n";
print "never opened: [", write(NEVER), "]\n";
--- file in.txt
hi
--- args
s.qz
--- stdout
no format: []
input only: []
closed: []
never opened: []
=== pages_of_a_named_handle
# write(F) makes F the handle $% $- $= $~ $^ speak of, while print still
# goes to STDOUT; F has no F_TOP or LINE_TOP, so "top" heads its pages of
# $= = 4 lines; $- = 0 (a negative value becomes 0) starts a page at the
# next write. The page length is 32-bit
--- file s.qz
format top =
-- page @< --
$%
.
format LINE =
@<<<<< @>>
$w,    $n
.
open(F, ">out.txt");
select(F); $= = 4; $~ = "LINE"; select(STDOUT);
for $n (1..5) { $w = "w$n"; write(F); }
print "after write(F): page $%, left $-, length $=, format $~, top " . $^ . "\n";
select(STDOUT);
print "STDOUT: page $%, left $-, length $=, format $~, top " . $^ . "\n";
select(F); $- = -5; print STDOUT "left $-\n"; select(STDOUT);
$w = "w6"; $n = 6; write(F);
close(F);
$= = 70000; print "STDOUT length $=\n";
open(F, "<out.txt"); while (<F>) { s/\f/<FF>/; print; }
--- args
s.qz
--- stdout
after write(F): page 2, left 1, length 4, format LINE, top top
STDOUT: page 0, left 0, length 60, format STDOUT, top STDOUT_TOP
left 0
STDOUT length 70000
-- page 1  --
w1       1
w2       2
w3       3
<FF>-- page 2  --
w4       4
w5       5
<FF>-- page 3  --
w6       6
=== chop_fields_of_elements_and_blank_separated_values
# ^ fields take their text out of array and hash elements (a constant
# subscript too); "$p $q" is read as "$p,$q"
--- file s.qz
format STDOUT =
^<<<< ^<<<< ^<<<<
$a[0], $a[$i], $h{'k'}
@<<< @>>>
$p $q
.
@a = ("one two", "three four"); $i = 1; %h = ('k', "five six");
$p = "left"; $q = "rt";
write;
print "[$a[0]] [$a[1]] [$h{'k'}]\n";
--- args
s.qz
--- stdout
one   three five
left   rt
[two] [four] [six]
=== record_over_the_buffer_limit
# three @* lines of 30,000 bytes make a record of 90,003 bytes: past the
# 65,536-byte limit of the default mode
--- mode default
--- file s.qz
$x = "x" x 30000;
format BIG =
@*
$x
@*
$x
@*
$x
.
open(BIG, ">big"); write(BIG); close(BIG);
print -s "big", "\n";
--- args
s.qz
--- stderr
Allocation too large: 15f93
--- status
1
=== record_over_the_buffer_limit_in_wide_mode
--- mode wide
--- file s.qz
$x = "x" x 30000;
format BIG =
@*
$x
@*
$x
@*
$x
.
open(BIG, ">big"); write(BIG); close(BIG);
print -s "big", "\n";
--- args
s.qz
--- stdout
90003
=== numeric_fields_show_sixteen_significant_digits
# 2**60 is 1152921504606846976; numbers show 16 significant digits
# (1.152921504606847e+18 rounded), later positions as zeros
--- file s.qz
format STDOUT =
[@###################] [@#.###]
$n,                    $third
.
$n = 2 ** 60; $third = 1 / 3;
write;
--- args
s.qz
--- stdout
[ 1152921504606847000] [ 0.333]
=== runaway_line_fed_by_an_expression
# the ^ field's expression yields the whole text again at every pass, so
# the line would never run out; nothing of the record is printed
--- file s.qz
format STDOUT =
~~^<<<<
$x . ""
.
$x = "some words here";
eval { write; }; print "1: $@";
--- args
s.qz
--- stdout
1: Runaway format at s.qz line 6.
=== format_redefined_by_its_own_field
# a field's subroutine redefines the format being written: this write
# finishes with the old lines, the next one uses the new
--- file s.qz
format REDEF =
@<<<<<<< @<<<<
&again, $y
.
sub again { eval "format REDEF =\nnew\n.\n"; "old"; }
$y = "tail"; $~ = "REDEF";
write; write;
--- args
s.qz
--- stdout
old      tail
new
=== repeated_line_of_an_array_element
--- file s.qz
format STDOUT =
~~^<<<<
$a[1]
.
@a = ("", "alpha beta gamma"); write; print "[$a[1]]\n";
--- args
s.qz
--- stdout
  alpha
  beta
  gamma
[]
=== values_belong_to_the_package_of_the_format
# the values line is parsed at the first write, in the package where the
# format was declared
--- file s.qz
package other;
$x = "other x";
format STDOUT =
@<<<<<<<< @<<<<<<<<
$x,       $main'x
.
package main;
$x = "main x";
write;
--- args
s.qz
--- stdout
other x   main x
=== top_of_page_format_named_by_caret
# $^ names the heading instead of STDOUT_TOP
--- file s.qz
format HEAD =
== @<< ==
$%
.
format STDOUT_TOP =
not used
.
format STDOUT =
@<<
$n
.
$^ = "HEAD"; $= = 3;
for $n (1..4) { write; }
print "top " . $^ . ", format " . $~ . "\n";
--- args
s.qz
--- stdout escaped
== 1   ==
1
2
\x0c== 2   ==
3
4
top HEAD, format STDOUT
