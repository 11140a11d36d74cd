Hashes: the order of keys, values, each and %h in list context follows the
buckets (0 upwards, each chain from its head, new entries at the head), which
the hash function and the doubling rule fix. A new hash has 8 buckets and
doubles when more than 5 buckets are in use. Hash of a key: h = 0, then for
each byte k[i] (signed): h = (h + c[i] * k[i]) * 5 in 16 bits with
c = 61, 59, 53, ...; the bucket is h AND (buckets - 1).
=== keys_values_each_follow_bucket_order
# one-byte keys: h = 61 * 5 * k = 305 * k
#   a (97): 29585 AND 7 = 1;  i (105): 32025 AND 7 = 1
#   b (98): 29890 AND 7 = 2;  h (104): 31720 AND 7 = 0
# bucket 0: h; bucket 1: i then a (i came later, so it is the head); bucket 2: b
# three buckets in use of eight: scalar(%h) is 3/8
--- file s.qz
%h = ('a', 1, 'i', 2, 'b', 3, 'h', 4);
@k = keys %h; @v = values %h; @l = %h;
while (($k, $v) = each %h) { $s .= "$k=$v;"; }
$f = scalar(%h);
warn join(",", @k), " ", join(",", @v), " ", join(",", @l), " $s $f\n";
--- args
s.qz
--- stderr
h,i,a,b 4,2,1,3 h,4,i,2,a,1,b,3 h=4;i=2;a=1;b=3; 3/8
=== sixth_bucket_in_use_doubles_the_table
# stored in the order i a b c d e f: i and a share bucket 1 (a at the head),
# b..f take buckets 2..6; f makes six buckets in use (> 5), so the table
# doubles to 16: with AND 15, a stays in 1 while i (32025 = 16 * 2001 + 9)
# moves to bucket 9; b..f stay in 2..6. Seven buckets in use of sixteen.
--- file s.qz
foreach $k ('i', 'a', 'b', 'c', 'd', 'e') { $h{$k} = 1; }
@before = keys %h;
$fb = scalar(%h);
$h{'f'} = 1;
@after = keys %h;
$fa = scalar(%h);
warn join(",", @before), " $fb ", join(",", @after), " $fa\n";
--- args
s.qz
--- stderr
a,i,b,c,d,e 5/8 a,b,c,d,e,f,i 7/16
=== longer_keys_hash_with_16_bit_wrap
# x (120): 305*120 = 36600 -> 16 bits -28936, AND 7 = 0
# y (121): 36905 AND 7 = 1;  z (122): 37210 AND 7 = 2
# ab: (0 + 61*97)*5 = 29585; (29585 + 59*98) = 35367 -> -30169; *5 = -150845
#     -> 45763 (-19773); AND 7 = 3
# ba: (61*98)*5 = 29890; (29890 + 59*97) = 35613 -> -29923; *5 -> 46993; AND 7 = 1
# abc: (-19773 + 53*99) = -14526; *5 = -72630 -> 58442 (-7094); AND 7 = 2
# stored x y z ab ba abc: bucket 0 x; 1 ba, y; 2 abc, z; 3 ab
--- file s.qz
%h = ('x', 1, 'y', 2, 'z', 3, 'ab', 4, 'ba', 5, 'abc', 6);
warn join(",", keys %h), " ", join(",", values %h), "\n";
--- args
s.qz
--- stderr
x,ba,y,abc,z,ab 1,5,2,6,3,4
=== delete_returns_value_and_frees_bucket
# same hash as above: h in bucket 0, i and a in 1, b in 2
--- file s.qz
%h = ('a', 1, 'i', 2, 'b', 3, 'h', 4);
$d = delete $h{'i'};
$f1 = scalar(%h);
$m = delete $h{'nope'};
$md = defined($m) ? "def" : "undef";
$e = delete $h{'h'};
$f2 = scalar(%h);
warn "$d $f1 $md $e $f2 ", join(",", keys %h), "\n";
--- args
s.qz
--- stderr
2 3/8 undef 4 2/8 a,b
=== each_iterator_keys_reset_and_scalar_forms
# keys resets the iterator of each; after the last pair each gives the empty
# list and then starts over; keys in scalar context is undefined; an empty
# hash in scalar context is 0
--- file s.qz
%h = ('a', 1, 'b', 2);
($k1) = each %h;
@k = keys %h;
($k2) = each %h;
($k3) = each %h;
@end = each %h;
$ne = @end;
($k4) = each %h;
$n = keys %h;
$d = defined($n) ? "def" : "undef";
%e = ();
$s = scalar(%e);
warn "$k1 $k2 $k3 $ne $k4 $d $s\n";
--- args
s.qz
--- stderr
a a b 0 a undef 0
=== element_assignment_creates_and_updates
# storing an existing key keeps its place
--- file s.qz
$h{'b'} = 1; $h{'a'} = 2; $h{'b'} = 3; $h{'c'}++; $h{'c'}++;
$u = $h{'zz'};
warn join(",", keys %h), " ", join(",", values %h), " [$u]\n";
--- args
s.qz
--- stderr
a,b,c 2,3,2 []
=== empty_key_and_high_bytes
# "" hashes to 0: bucket 0; "\x81" counts as -127: (61 * -127) * 5 = -38735,
# in 16 bits 0x68B1 = 26801, AND 7 = 1; h: 0; b: 2.
# stored h, "\x81", "", b: bucket 0 holds "" then h
--- file s.qz
%h = ('h', 1, "\x81", 2, '', 3, 'b', 4);
warn join("|", keys %h), " ", join("|", values %h), "\n";
--- args
s.qz
--- stderr escaped
|h|\x81|b 3|1|2|4
