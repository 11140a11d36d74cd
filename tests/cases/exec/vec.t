vec: bit fields of a string, read and assigned, and the bitwise string
operators that &, | and ^ become when a script uses vec. A field of w bits
at index i starts at bit i * w (bit 0 is the low bit of the first byte);
widths below 8 take bits of one byte, 8, 16 and 32 whole bytes big-endian,
every other width reads 0 and stores nothing. The oracles compute the same
rule with python3's integers.
=== vec_reads_every_width
# indices run one field past the end of the eight bytes: a field that needs
# a byte beyond the string reads 0, and so does a width-3 field that crosses
# into the next byte only with the first byte's bits
--- file s.qz
$s = "\x12\x34\x56\x78\x9a\xbc\xde\xf0";
for ($w = 1; $w <= 33; $w++) {
  @v = ();
  for ($i = 0; $i * $w < 64 + $w; $i++) { push(@v, vec($s, $i, $w)); }
  print "$w: @v\n";
}
--- args
s.qz
--- stdout
1: 0 1 0 0 1 0 0 0 0 0 1 0 1 1 0 0 0 1 1 0 1 0 1 0 0 0 0 1 1 1 1 0 0 1 0 1 1 0 0 1 0 0 1 1 1 1 0 1 0 1 1 1 1 0 1 1 0 0 0 0 1 1 1 1 0
2: 2 0 1 0 0 1 3 0 2 1 1 1 0 2 3 1 2 2 1 2 0 3 3 2 2 3 1 3 0 0 3 3 0
3: 2 2 0 2 3 0 5 2 0 7 1 5 1 1 7 5 6 3 3 0 7 0 0
4: 2 1 4 3 6 5 8 7 10 9 12 11 14 13 0 15 0
5: 18 0 13 0 5 28 1 19 28 5 23 1 0 0
6: 18 0 3 21 56 1 9 47 30 3 0 0
7: 18 0 0 2 7 19 47 111 112 0 0
8: 18 52 86 120 154 188 222 240 0
9: 0 0 0 0 0 0 0 0 0
10: 0 0 0 0 0 0 0 0
11: 0 0 0 0 0 0 0
12: 0 0 0 0 0 0 0
13: 0 0 0 0 0 0
14: 0 0 0 0 0 0
15: 0 0 0 0 0 0
16: 4660 22136 39612 57072 0
17: 0 0 0 0 0
18: 0 0 0 0 0
19: 0 0 0 0 0
20: 0 0 0 0 0
21: 0 0 0 0 0
22: 0 0 0 0
23: 0 0 0 0
24: 0 0 0 0
25: 0 0 0 0
26: 0 0 0 0
27: 0 0 0 0
28: 0 0 0 0
29: 0 0 0 0
30: 0 0 0 0
31: 0 0 0 0
32: 305419896 2596069104 0
33: 0 0 0
--- oracle
python3 -c '
s = bytes.fromhex("123456789abcdef0")
def vec(i, w):
    b = i * w
    if (b + w + 7) // 8 > len(s): return 0
    if w < 8: return (s[b // 8] >> (b % 8)) & ((1 << w) - 1)
    if w in (8, 16, 32): return int.from_bytes(s[b // 8:b // 8 + w // 8], "big")
    return 0
for w in range(1, 34):
    print("%d: %s" % (w, " ".join(str(vec(i, w)) for i in range(0, (64 + w + w - 1) // w))))
'
=== vec_stores_every_width_and_grows_the_string
# each width stores 2**32 - 1 (its low bits) at index 3 of an empty string,
# which first grows with zero bytes to the bytes the field needs; a second
# store at index 1 of the same string keeps the first; widths that store
# nothing still grow the string
--- file s.qz
for ($w = 1; $w <= 33; $w++) {
  $s = "";
  vec($s, 3, $w) = 4294967295;
  vec($s, 1, $w) = 5;
  print "$w: ", length($s), " ", unpack("H*", $s), "\n";
}
--- args
s.qz
--- stdout
1: 1 0a
2: 1 c4
3: 2 280e
4: 2 50f0
5: 3 a08000
6: 3 4000fc
7: 4 8000e000
8: 4 000500ff
9: 5 0000000000
10: 5 0000000000
11: 6 000000000000
12: 6 000000000000
13: 7 00000000000000
14: 7 00000000000000
15: 8 0000000000000000
16: 8 000000050000ffff
17: 9 000000000000000000
18: 9 000000000000000000
19: 10 00000000000000000000
20: 10 00000000000000000000
21: 11 0000000000000000000000
22: 11 0000000000000000000000
23: 12 000000000000000000000000
24: 12 000000000000000000000000
25: 13 00000000000000000000000000
26: 13 00000000000000000000000000
27: 14 0000000000000000000000000000
28: 14 0000000000000000000000000000
29: 15 000000000000000000000000000000
30: 15 000000000000000000000000000000
31: 16 00000000000000000000000000000000
32: 16 000000000000000500000000ffffffff
33: 17 0000000000000000000000000000000000
--- oracle
python3 -c '
def store(s, i, w, v):
    b = i * w
    need = (b + w + 7) // 8
    s += bytes(max(0, need - len(s)))
    if w < 8:
        m = (((1 << w) - 1) << (b % 8)) & 255
        s[b // 8] = (s[b // 8] & ~m) | ((v << (b % 8)) & m)
    elif w in (8, 16, 32):
        s[b // 8:b // 8 + w // 8] = (v & (2**w - 1)).to_bytes(w // 8, "big")
    return s
for w in range(1, 34):
    s = store(store(bytearray(), 3, w, 2**32 - 1), 1, w, 5)
    print("%d: %d %s" % (w, len(s), s.hex()))
'
=== vec_fills_bits_across_a_string
# widths 1, 2 and 4 set field by field (the 2-bit values 0 1 2 3 0 1 keep
# their low bits: e4 04); 3-bit fields at bits 6 and 15 cross a byte and
# keep only the bits that fall into the first one (ff fe), and the last
# field still grows the string to the 3 bytes it spans
--- file s.qz
$a = ""; for ($i = 0; $i < 12; $i++) { vec($a, $i, 1) = $i % 3 == 0; }
$b = ""; for ($i = 0; $i < 6; $i++) { vec($b, $i, 2) = $i; }
$c = ""; for ($i = 0; $i < 5; $i++) { vec($c, $i, 4) = 15 - $i; }
$d = ""; for ($i = 0; $i < 6; $i++) { vec($d, $i, 3) = 7; }
print unpack("H*", $a), " ", unpack("b*", $a), " ", unpack("H*", $b), " ", unpack("H*", $c), " ", unpack("H*", $d), "\n";
--- args
s.qz
--- stdout
4902 1001001001000000 e404 efcd0b fffe00
=== vec_on_an_empty_string
# the examples: reading an empty string gives 0; storing 65 at byte 3 gives
# three zero bytes and "A"
--- file s.qz
$s = ""; $r = vec($s, 0, 1); print "$r ", length($s), "\n";
vec($s, 3, 8) = 65; print unpack("H*", $s), " $s\n";
--- args
s.qz
--- stdout escaped
0 0
00000041 \x00\x00\x00A
=== vec_offset_and_widths_out_of_range
# a negative offset, a width below 1 give 0 and store nothing; widths other
# than 1-8, 16 and 32 read 0 even inside the string
--- file s.qz
$s = "abcdefghijkl";
print join(",", vec($s, -1, 8), vec($s, 0, 0), vec($s, 0, -8), vec($s, 0, 12), vec($s, 0, 33), vec($s, 0, 64)), "\n";
vec($s, -1, 8) = 65; vec($s, 0, 0) = 65; vec($s, 0, -8) = 65; vec($s, 0, 12) = 65; vec($s, 0, 64) = 65;
print "$s\n";
--- args
s.qz
--- stdout
0,0,0,0,0,0
abcdefghijkl
=== vec_byte_offset_far_into_a_string
# the 16-bit bit offset 4095 * 8 = 32760 is still positive; the bytes it
# needs (4096) are counted without wrapping, so a short string reads 0 and
# a store grows the string to 4096 bytes. At 4096 * 8 the bit offset wraps
# to -32768: the field is out of range and nothing is stored
--- mode default
--- file s.qz
$t = "abc"; $r = vec($t, 4095, 8); print "$r ", length($t), "\n";
$s = ""; vec($s, 4095, 8) = 65; print length($s), " ", vec($s, 4095, 8), " ", substr($s, 4095), "\n";
$u = ""; vec($u, 4096, 8) = 65; print length($u), " ", vec($u, 4096, 8), "\n";
$v = ""; vec($v, 2047, 16) = 258; print length($v), " ", vec($v, 2047, 16), "\n";
--- args
s.qz
--- stdout
0 3
4096 65 A
0 0
4096 258
=== vec_byte_offset_far_into_a_string_wide
# wide mode keeps 32-bit offsets: 4096 * 8 does not wrap
--- mode wide
--- file s.qz
$t = "abc"; $r = vec($t, 4095, 8); print "$r ", length($t), "\n";
$s = ""; vec($s, 4095, 8) = 65; print length($s), " ", vec($s, 4095, 8), " ", substr($s, 4095), "\n";
$u = ""; vec($u, 4096, 8) = 65; print length($u), " ", vec($u, 4096, 8), "\n";
$v = ""; vec($v, 2047, 16) = 258; print length($v), " ", vec($v, 2047, 16), "\n";
--- args
s.qz
--- stdout
0 3
4096 65 A
4097 65
4096 258
=== stores_after_the_source_shrank
# the right side empties the string after the left side took its place:
# vec grows it again with zero bytes to the field; substr's place is cut
# to the string as it is now (offset 5 of "abc" is its end)
--- file s.qz
$t = "abcdef"; vec($t, 10, 8) = ($t = "", 66)[1];
print length($t), " ", unpack("H*", $t), "\n";
$s = "hello world"; substr($s, 5, 2) = ($s = "abc") . "XY";
print "$s\n";
$e = "hello"; substr($e, 2, 3) = ($e = "");
print "[$e]\n";
--- args
s.qz
--- stdout
11 0000000000000000000042
abcabcXY
[]
=== vec_with_assignment_operators
# op= reads the field and stores the result back; a list assignment
# stores into each field (field 5 of width 4 is the high half of byte 2:
# "c" is 0x63, so it becomes 0xf3)
--- file s.qz
$v = "A"; vec($v, 0, 8) |= 2; vec($v, 1, 8) += 66;
$w = ""; vec($w, 1, 16) += 258; vec($w, 0, 32) ^= 1;
$n = 7; vec($n, 0, 1) = 0;
$l = "abc"; (vec($l, 0, 8), $x, vec($l, 5, 4)) = (65, 1, 15);
print "$v ", unpack("H*", $w), " $n $l$x\n";
--- args
s.qz
--- stdout
CB 00000103 6 Abó1
=== bitwise_string_operators
# with vec in the script, strings without numbers combine byte by byte: AND
# stops at the shorter operand, OR and XOR keep the rest of the longer one;
# ~ complements every byte; operands with numbers stay integers
--- file s.qz
if ($never) { $x = vec($x, 0, 1); }
$ab = "ab"; $a = "a"; $AB = "AB"; $sp = "  "; $long = "abcdef"; $mask = "\x0f\xf0";
print join("|", $ab ^ $a, $ab & $a, $AB | $sp, $long & $mask, $long | $mask, $long ^ $mask, $mask ^ $long), "\n";
$c = ~$mask; $e = ""; $ee = $e & $long; $eo = $e | $long;
print unpack("H*", $c), " [$ee] [$eo] ", 3 | 4, " ", 12 & 10, " ", 6 ^ 3, "\n";
--- args
s.qz
--- stdout escaped
\x00b|a|ab|\x01`|o\xf2cdef|n\x92cdef|n\x92cdef
f00f [] [abcdef] 7 8 5
--- oracle
python3 -c 'import sys;w=sys.stdout.buffer.write;a=lambda x,y:bytes(p&q for p,q in zip(x,y));o=lambda x,y,f:bytes(f(p,q) for p,q in zip(x,y))+(x[len(y):] if len(x)>len(y) else y[len(x):]);m=b"\x0f\xf0";l=b"abcdef";w(b"|".join([o(b"ab",b"a",lambda p,q:p^q),a(b"ab",b"a"),o(b"AB",b"  ",lambda p,q:p|q),a(l,m),o(l,m,lambda p,q:p|q),o(l,m,lambda p,q:p^q),o(m,l,lambda p,q:p^q)])+b"\n");print("f00f [] [abcdef] 7 8 5")'
=== vec_stores_reach_elements_with_magic
# the store runs the source's own set magic: an %ENV element reaches the
# environment of the commands run after it, and vec of an assignable substr
# writes into the string the substr took its part from
--- file s.qz
$ENV{XV} = "ab"; vec($ENV{XV}, 0, 8) = 65;
print `env`;
$s = "abcd"; vec(substr($s, 1, 2), 1, 8) = 90;
@a = ("x"); vec($a[3], 1, 8) = 66; $h{k} = "AB"; vec($h{k}, 0, 8) = 67;
print "$s ", length($a[3]), unpack("H*", $a[3]), " $h{k}\n";
--- args
s.qz
--- stdout regex
(.*\n)*XV=Ab\n(.*\n)*abZd 20042 CB
