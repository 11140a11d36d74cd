printf: formats its list with sprintf and prints the text to the selected
handle or to a named one (a bare name, STDERR, a name in a scalar), without
$, and $\. The handle messages are print's. The report scripts at the end
give the same bytes as awk's printf on the same data.
=== printf_to_handles
--- file s.qz
printf("%s-%03d|%x\n", "a", 7, 255);
printf STDERR "%5s|\n", "ab";
open(F, ">f.txt");
printf F "%d items\n", 12;
close(F);
--- args
s.qz
--- stdout
a-007|ff
--- stderr
   ab|
--- file-after f.txt
12 items
--- oracle
printf '%s-%03d|%x\n' a 7 255
=== printf_to_a_handle_named_in_a_scalar_and_to_the_selected_one
--- file s.qz
$fh = "OUT";
open(OUT, ">o.txt");
printf $fh "%s=%d\n", "n", 3;
printf(STDOUT "%s\n", "direct");
$old = select(OUT);
printf "%.1f\n", 2.25;
select($old);
close(OUT);
printf "%s\n", "back";
--- args
s.qz
--- stdout
direct
back
--- file-after o.txt
n=3
2.2
=== printf_ignores_the_field_and_record_separators
--- file s.qz
$, = "-"; $\ = "!\n";
printf("%s%s", "a", "b");
printf "[%s]", "c";
print "d";
@a = ("%s+%s\n", "x", "y");
$\ = "";
printf @a;
--- args
s.qz
--- stdout
ab[c]d!
x+y
--- oracle
printf 'ab[c]d!\nx+y\n'
=== printf_text_is_not_reformatted_by_the_number_format
# $# formats the numbers print prints; printf's text is printed as formatted
--- file s.qz
$# = "%.2f";
printf("%5d\n", 3);
printf "%s", "7";
print "|", 7, "\n";
--- args
s.qz
--- stdout
    3
7|7.00
=== printf_results_and_messages
# 1 after a write; 0 with print's messages under -w for a handle never
# opened, one open only for input, and a closed one
--- file in.txt
x
--- file s.qz
$r = printf("%s\n", "ok");
print "r=$r\n";
$r = printf NEVER "%d", 1;
print "r=$r\n";
open(IN, "<in.txt");
$r = printf IN "%d", 2;
print "r=$r\n";
open(OUT, ">o.txt"); close(OUT);
$r = printf OUT "%d", 3;
print "r=$r\n";
close(IN); printf NEVER "";
--- args
-w s.qz
--- stdout
ok
r=1
r=0
r=0
r=0
--- stderr
Filehandle never opened at s.qz line 3.
Filehandle opened only for input at s.qz line 6.
Print on closed filehandle at s.qz line 9.
Filehandle never opened at s.qz line 11.
=== printf_of_outside_text_with_percent_n_prints_it
# a format read from input is safe: %n and other unknown directives are
# copied, and the zero byte of %c reaches the output
--- stdin
rate 50%n of %s
%c|%5.1f%%
--- file s.qz
$line = <STDIN>;
printf $line, "all";
$line = <STDIN>;
printf $line, 0, 99.44;
--- args
s.qz
--- stdout escaped
rate 50%n of all
\0| 99.4%
=== column_report_with_padded_names_and_fixed_amounts
--- file data.txt
apples 12.5
kiwis 3.125
dragonfruit 1234.567
figs 0.005
a-very-long-item-name-indeed 7
--- file s.qz
open(D, "data.txt");
while (<D>) {
  chop;
  ($name, $amount) = split(/ /);
  printf("%-20s %8.2f\n", $name, $amount);
  $total += $amount;
}
printf("%-20s %8.2f\n", "TOTAL", $total);
--- args
s.qz
--- stdout
apples                  12.50
kiwis                    3.12
dragonfruit           1234.57
figs                     0.01
a-very-long-item-name-indeed     7.00
TOTAL                 1257.20
--- oracle
awk '{ printf "%-20s %8.2f\n", $1, $2; t += $2 } END { printf "%-20s %8.2f\n", "TOTAL", t }' data.txt
=== hex_dump_of_each_line
--- file in.txt
Hi!
tab	~
--- file s.qz
open(F, "in.txt");
$offset = 0;
while (<F>) {
  printf("%04x:", $offset);
  for ($i = 0; $i < length($_); $i++) {
    printf(" %02x", ord(substr($_, $i, 1)));
  }
  printf("  |%s|\n", substr($_, 0, length($_) - 1));
  $offset += length($_);
}
--- args
s.qz
--- stdout
0000: 48 69 21 0a  |Hi!|
0004: 74 61 62 09 7e 0a  |tab	~|
--- oracle
awk 'BEGIN { for (i = 1; i < 256; i++) ord[sprintf("%c", i)] = i } { printf "%04x:", off; for (i = 1; i <= length($0); i++) printf " %02x", ord[substr($0, i, 1)]; printf " %02x  |%s|\n", 10, $0; off += length($0) + 1 }' in.txt
=== table_with_widths_interpolated_into_the_format
--- file data.txt
pear 3
watermelon 12
fig 1024
--- file s.qz
open(D, "data.txt");
$w = 0; $v = 0;
while (<D>) {
  chop;
  ($n, $c) = split(/ /);
  push(@names, $n); push(@counts, $c);
  $w = length($n) if length($n) > $w;
  $v = length($c) if length($c) > $v;
}
$v += 2;
for ($i = 0; $i <= $#names; $i++) {
  printf("%-${w}s|%${v}d|\n", $names[$i], $counts[$i]);
}
printf("%s\n", "-" x ($w + $v + 2));
--- args
s.qz
--- stdout
pear      |     3|
watermelon|    12|
fig       |  1024|
------------------
--- oracle
awk '{ n[NR] = $1; c[NR] = $2; if (length($1) > w) w = length($1); if (length($2) > v) v = length($2) } END { v += 2; for (i = 1; i <= NR; i++) printf "%-" w "s|%" v "d|\n", n[i], c[i]; s = ""; for (i = 0; i < w + v + 2; i++) s = s "-"; print s }' data.txt
