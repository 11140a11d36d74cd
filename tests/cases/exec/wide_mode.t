Wide mode (SKUAWIDE=1): the same language with 32-bit lengths, counts and
indices and a buffer limit of 2^31 - 1 bytes, for data of Linux size. Each
wide case makes its data itself (nothing big is kept in this file); the
default mode's counterparts show the 16-bit limits the same jobs meet.
The big cases take about a second each; their time-out leaves room for a
sanitizer build on a slow machine.
=== one_megabyte_line_is_read_matched_substituted_and_printed
--- mode wide
--- timeout 30
--- file s.qz
open(F, ">big.txt");
print F "x" x 500000, "needle", "y" x 500000, "\n";
close(F);
open(F, "big.txt");
$l = <F>;
close(F);
print length($l), "\n";
print "at ", length($`), ": $&\n" if $l =~ /ne+dle/;
$l =~ s/needle/NEEDLE/;
$n = ($l =~ s/y/z/g);
print "$n ", substr($l, 499998, 12), "\n";
open(O, ">out.txt");
print O $l;
close(O);
open(F, "out.txt");
$back = <F>;
print length($back), " ", ($back eq $l) ? "same" : "differs", "\n";
--- args
s.qz
--- stdout
1000007
at 500000: needle
500000 xxNEEDLEzzzz
1000007 same
=== a_long_line_meets_the_buffer_limit_in_the_default_mode
# 70,000 bytes do not fit one 16-bit buffer
--- mode default
--- file s.qz
open(F, ">big.txt");
for ($i = 0; $i < 70; $i++) { print F "x" x 1000; }
print F "\n";
close(F);
open(F, "big.txt");
$l = <F>;
print "not reached\n";
--- args
s.qz
--- stderr
Allocation too large: 10001
--- status
1
=== fifty_megabytes_are_slurped_with_the_separator_undefined
--- mode wide
--- timeout 30
--- file s.qz
$line = "0123456789" x 9 . "abcdefghi\n";
open(F, ">big.txt");
for ($i = 0; $i < 500000; $i++) { print F $line; }
print F "the end\n";
close(F);
undef $/;
open(F, "big.txt");
$all = <F>;
print length($all), " ", index($all, "the end"), " ", substr($all, 40000090, 10), "\n";
$more = <F>;
print "one record\n" unless defined($more);
--- args
s.qz
--- stdout
50000008 50000000 abcdefghi

one record
=== a_million_lines_go_into_an_array
--- mode wide
--- timeout 30
--- file s.qz
open(F, ">lines.txt");
for ($i = 0; $i < 1000000; $i++) { print F "line $i\n"; }
close(F);
open(F, "lines.txt");
@a = <F>;
print "$#a ", scalar(@a), " $a[999999]";
print @a[499999..500001];
chop(@a);
print "$a[0]|$a[999998]|", defined($a[1000000]) ? "defined" : "undefined", "\n";
--- args
s.qz
--- stdout
999999 1000000 line 999999
line 499999
line 500000
line 500001
line 0|line 999998|undefined
=== a_million_elements_meet_the_slot_limit_in_the_default_mode
# an array block counts four bytes a slot against the 65,536-byte limit
--- mode default
--- file s.qz
for ($i = 0; $i < 1000000; $i++) { push(@a, $i); }
print "not reached\n";
--- args
s.qz
--- stderr
Reallocation too large: 10ae8
--- status
1
=== repetition_counts_and_subscripts_past_16_bits
# "a" x 100000 repeats; element 70000 is an element of its own, not the
# 16-bit wrap 4464
--- mode wide
--- file s.qz
$x = "a" x 100000;
@l = ("ab", "c") x 100000;
print length($x), " ", scalar(@l), " $l[199998]$l[199999]\n";
$a[70000] = "far"; $a[4464] = "near";
print "$a[70000] $a[4464] $#a\n";
$#b = 99999; $b[$#b] = "last";
print scalar(@b), " $b[99999]\n";
print substr($x . "tail", 100000), " ", index($x . "tail", "tail"), " ", rindex("b" . $x, "b"), "\n";
--- args
s.qz
--- stdout
100000 200000 abc
far near 70000
100000 last
tail 100000 0
=== repetition_counts_and_subscripts_wrap_at_16_bits_in_the_default_mode
# 100000 keeps its low 16 bits, -31072: nothing is repeated; 70000 is
# subscript 4464
--- mode default
--- file s.qz
$x = "a" x 100000;
print "[$x]\n";
$a[70000] = "far"; $a[4464] = "near";
print "$a[70000] $a[4464] $#a\n";
--- args
s.qz
--- stdout
[]
near near 4464
=== a_hash_of_a_million_keys
--- mode wide
--- timeout 30
--- file s.qz
for ($i = 0; $i < 1000000; $i++) { $h{"key$i"} = $i; }
print "$h{'key0'} $h{'key999999'} ", defined($h{'key1000000'}) ? "defined" : "undefined", "\n";
while (($k, $v) = each %h) { $n++; $sum += $v; }
print "$n $sum\n";
for ($i = 0; $i < 1000000; $i += 2) { delete $h{"key$i"}; }
$n = 0;
while (($k, $v) = each %h) { $n++; }
print "$n $h{'key999999'} ", defined($h{'key999998'}) ? "defined" : "undefined", "\n";
--- args
s.qz
--- stdout
0 999999 undefined
1000000 499999500000
500000 999999 undefined
--- oracle
python3 -c 'print(0, 999999, "undefined"); print(1000000, sum(range(1000000))); print(500000, 999999, "undefined")'
=== split_of_200000_fields_and_join_back
--- mode wide
--- timeout 30
--- file s.qz
for ($i = 0; $i < 200000; $i++) { push(@n, $i * 3); }
$line = join(",", @n);
@f = split(/,/, $line);
print length($line), " $#f $f[0] $f[199999]\n";
$back = join(",", @f);
print $back eq $line ? "same\n" : "differs\n";
@g = split(/,/, $line, 100001);
print scalar(@g), " ", length($g[100000]), "\n";
$count = split(/,/, $line);
print "$count\n";
--- args
s.qz
--- stdout
1362959 199999 0 599997
same
100001 699999
200000
--- oracle
python3 -c 'line = ",".join(str(i * 3) for i in range(200000)); print(len(line), 199999, 0, 599997); print("same"); print(100001, len(line.split(",", 100000)[100000])); print(200000)'
=== big_data_in_local_and_eval
# local sets a million elements aside and puts them back; eval builds and
# unwinds over data of that size
--- mode wide
--- timeout 30
--- file s.qz
for ($i = 0; $i < 1000000; $i++) { $a[$i] = $i; }
for ($i = 0; $i < 200000; $i++) { $h{$i} = $i; }
{
  local(@a) = (7, 8);
  local(%h);
  for ($i = 0; $i < 200000; $i++) { $h{"x$i"} = 1; }
  @k = keys %h;
  print scalar(@a), " ", scalar(@k), " $h{'x199999'}\n";
}
@k = keys %h;
print scalar(@a), " $a[999999] ", scalar(@k), " $h{199999}\n";
$r = eval {
  local(@a) = reverse(@a);
  die "first $a[0] last $a[999999]\n";
};
print "[$r] $@", "$a[0] $a[999999]\n";
$text = join("", "\@b = (", join(",", @a[0..199999]), "); scalar(\@b);");
print length($text), " ", eval($text), " $b[199999]\n";
$r = eval "\$c = 'z' x 3000000; length(\$c)";
print "$r ", length($c), "\n";
--- args
s.qz
--- stdout
2 200000 1
1000000 999999 200000 199999
[] first 999999 last 0
0 999999
1288909 200000 199999
3000000 3000000
