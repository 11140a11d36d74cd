pack and unpack: binary records. The fixed-width fields are file formats, the
same in both width modes, so their bytes are compared with python3's struct
module ("<" little-endian, ">" big-endian; i and I are 2 bytes, l and L 4).
uuencoding is compared with python3's binascii.b2a_uu (backtick=True, the
form that writes "`" for a zero group).
=== fixed_width_letters_byte_exact
--- file s.qz
print pack("c C s S i I l L", -5, 250, -2, 65000, -3, 65001, -100000, 4000000000);
print pack("n N v V", 258, 16909060, 258, 16909060);
print pack("f F d D", 1.5, -0.1, -2.25, 1e300);
print "\n";
--- args
s.qz
--- stdout escaped
\xfb\xfa\xfe\xff\xe8\xfd\xfd\xff\xe9\xfd`y\xfe\xff\x00(k\xee\x01\x02\x01\x02\x03\x04\x02\x01\x04\x03\x02\x01\x00\x00\xc0?\xcd\xcc\xcc\xbd\x00\x00\x00\x00\x00\x00\x02\xc0\x9cu\x00\x88<\xe47~
--- oracle
python3 -c 'import struct,sys;w=sys.stdout.buffer.write;w(struct.pack("<bBhHhHiI",-5,250,-2,65000,-3,65001,-100000,4000000000));w(struct.pack(">HI",258,16909060));w(struct.pack("<HI",258,16909060));w(struct.pack("<ffdd",1.5,-0.1,-2.25,1e300));w(b"\n")'
=== integers_keep_their_low_bits
# byte fields take the low 8 bits, 2-byte fields the low 16, 4-byte fields
# the 32-bit conversion (which keeps the bit pattern of -1 and of 2**32 + 5)
--- file s.qz
print pack("c C s S n v", 300, -1, 70000, -70000, -1, 65537);
print pack("l L N V", 4294967297, -1, -2, 2**32 + 5), "\n";
--- args
s.qz
--- stdout escaped
,\xffp\x11\x90\xee\xff\xff\x01\x00\x01\x00\x00\x00\xff\xff\xff\xff\xff\xff\xff\xfe\x05\x00\x00\x00
--- oracle
python3 -c 'import struct,sys;w=sys.stdout.buffer.write;w(struct.pack("<BBHH",300&255,255,70000&65535,-70000&65535)+struct.pack(">H",65535)+struct.pack("<H",65537&65535));w(struct.pack("<II",(2**32+1)&0xffffffff,0xffffffff)+struct.pack(">I",-2&0xffffffff)+struct.pack("<I",5)+b"\n")'
=== counts_star_and_missing_items
# n3 with one item packs zeros for the missing two; * is the number of items
# left; items beyond the template are ignored; a letter outside the table
# (Z) and spaces are skipped without taking an item
--- file s.qz
print pack("n3", 1), pack("C*", 65, 66, 67), pack("v2 C", 1, 2, 3, 4), pack("n Z n", 1, 2), "\n";
--- args
s.qz
--- stdout escaped
\x00\x01\x00\x00\x00\x00ABC\x01\x00\x02\x00\x03\x00\x01\x00\x02
--- oracle
python3 -c 'import struct,sys;w=sys.stdout.buffer.write;w(struct.pack(">HHH",1,0,0)+b"ABC"+struct.pack("<HHB",1,2,3)+struct.pack(">HH",1,2)+b"\n")'
=== strings_padded_and_cut
# a pads with zero bytes, A with spaces; a count below the length cuts; * takes
# the whole item, zero bytes included
--- file s.qz
print pack("a3 A3 a2 A* a*", "x", "x", "long", "ab", "c\0d"), "|\n";
--- args
s.qz
--- stdout escaped
x\x00\x00x  loabc\x00d|
=== bit_and_hex_strings
# b fills each byte from its low bit, B from its high bit; every character
# gives its low bit ('a' and 'c' are odd); missing bits are zero.
# h puts the first nibble low, H high; a letter gives (code - 7) & 15, so
# a/A is 10, f/F is 15 and g is 0; missing nibbles are zero
--- file s.qz
print pack("b8", "10000000"), pack("B8", "10000000"), pack("h2", "1f"), pack("H2", "1f"), "|";
print pack("b*", "1101"), pack("B*", "1101"), pack("b12", "111111111"), pack("b3", "a1c"), "|";
print pack("h*", "aF9"), pack("H*", "aF9"), pack("H4", "1"), pack("h3", "g"), "|\n";
--- args
s.qz
--- stdout escaped
\x01\x80\xf1\x1f|\x0b\xd0\xff\x01\x07|\xfa\x09\xaf\x90\x10\x00\x00\x00|
=== skip_back_up_and_position
# x writes zero bytes, X backs up, @ makes the record exactly that long
# (padding with zero bytes or cutting); x* is no byte
--- file s.qz
print pack("a x2 a", "A", "B"), pack("a3 X a", "abc", "d"), pack("a @4 a", "x", "y"), pack("a5 @2", "hello"), pack("x* a", "z"), "|\n";
--- args
s.qz
--- stdout escaped
A\x00\x00Babdx\x00\x00\x00yhez|
=== unpack_every_letter_round_trip
--- file s.qz
@v = unpack("c C s S i I l L n N v V f F d D", pack("c C s S i I l L n N v V f F d D", -5, 250, -2, 65000, -3, 65001, -100000, 4000000000, 258, 16909060, 258, 16909060, 1.5, -0.25, -2.25, 1e300));
print join(",", @v), "\n";
@s = unpack("a3 A3 b5 B5 h3 H3 u", pack("a3 A3 b5 B5 h3 H3 u", "x", "y", "10110", "10110", "1ab", "1ab", "uu text"));
print join(",", @s), "\n";
--- args
s.qz
--- stdout escaped
-5,250,-2,65000,-3,65001,-100000,4000000000,258,16909060,258,16909060,1.5,-0.25,-2.25,1e+300
x\x00\x00,y,10110,10110,1ab,1ab,uu text
=== unpack_reads_a_record_python_wrote
# the record: struct.pack("<bBhHiI", -1, 255, -32768, 65535, -2147483648,
# 4294967295) + struct.pack(">HI", 65535, 4294967295) + struct.pack("<fd",
# 0.25, 1e-300) + struct.pack("<hH", 1234, 4321)
--- file rec.bin escaped noeol
\xff\xff\x00\x80\xff\xff\x00\x00\x00\x80\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x00\x00\x80\x3e\x59\xf3\xf8\xc2\x1f\x6e\xa5\x01\xd2\x04\xe1\x10
--- file s.qz
open(F, "rec.bin") || die "open";
read(F, $r, 100);
print join(",", unpack("c C s S l L n N f d i I", $r)), "\n";
--- args
s.qz
--- stdout
-1,255,-32768,65535,-2147483648,4294967295,65535,4294967295,0.25,1e-300,1234,4321
--- oracle
python3 -c 'import struct;print(",".join(str(v) for v in struct.unpack("<bBhHiI",open("rec.bin","rb").read()[:14])+struct.unpack(">HI",open("rec.bin","rb").read()[14:20])+struct.unpack("<fdhH",open("rec.bin","rb").read()[20:])))'
=== unpack_counts_are_cut_to_the_data
# a count beyond the data reads what is there: n3 of three bytes gives one
# number, a5 of two bytes two bytes; b and h beyond the data give every bit
# or nibble of the rest
--- file s.qz
print join(",", unpack("n3", "\0\1\0")), "|", join(",", unpack("a5", "ab")), "|", join(",", unpack("N2 C*", "\0\0\0\1xy")), "|";
print join(",", unpack("b20", "\x01")), "|", join(",", unpack("B*", "\x01\x80")), "|", join(",", unpack("h9 H", "\x21\xf0")), "\n";
--- args
s.qz
--- stdout
1|ab|1,120,121|10000000|0000000110000000|120f,
=== unpack_a_and_A_and_signed_bytes
# A removes trailing zero bytes and white space (tab, line feed, vertical
# tab, form feed, carriage return, space); a keeps them
--- file s.qz
$t = "ab \0";
@a = unpack("A*", $t);
@b = unpack("A*", "a\t\n\x0b\x0c\r \0");
@c = unpack("a*", $t);
print "[@a][@b][@c] ", join(",", unpack("c*", "\xff\x80\x7f")), "\n";
--- args
s.qz
--- stdout escaped
[ab][a][ab \x00] -1,-128,127
=== scalar_context_gives_the_first_field
# the template is cut after its first letter other than x; a, A, b, B, h
# and H keep their count, and so does every letter of a template that
# starts with %; nothing to read gives undef
--- file s.qz
$s = "\0\0\1\2";
$x = unpack("x2 n", $s); print "$x|";
$x = unpack("a3 n", "abcdef"); print "$x|";
$x = unpack("C*", "AB"); print "$x|";
$x = unpack("n2", "\0\1\0\2"); print "$x|";
$x = unpack("b* C", "\x05"); print "$x|";
$x = unpack("%32C*", "abc"); print "$x|";
$x = unpack("x2", "abc"); print defined($x) ? "defined" : "undef", "\n";
--- args
s.qz
--- stdout
258|abc|65|1|10100000|294|undef
=== checksums
# %b sums the next field: bytes unsigned (a, A, C) or signed (c), 2-byte
# and 4-byte values in an unsigned 32-bit sum cut to b bits (16 without a
# number, 1 when written 1); floating fields, and 4-byte ones for b above
# 32, as a double modulo 2**b; the bits of b and B are counted
--- file s.qz
$ff = "\xff" x 300;
print join(",", unpack("%8C*", "abc"), unpack("%C*", $ff), unpack("%1C*", "abc"), unpack("%32c*", "\xff\xfe"),
  unpack("%16s*", pack("s*", -1, 5)), unpack("%32N*", pack("N*", 4294967295, 2)), unpack("%64N*", pack("N*", 4294967295, 2)),
  unpack("%40l*", pack("l2", -5, 2)), unpack("%32d*", pack("d3", 1.5, 2.25, -10)), unpack("%32b*", "\xff\x0f"),
  unpack("%3a*", "abc"), unpack("%0C*", "abc"), unpack("%32 x C*", "\x01\x02\x03")), "\n";
--- args
s.qz
--- stdout
38,10964,0,4294967293,4,1,4294967297,1099511627773,4294967289.75,12,6,0,5
--- oracle
python3 -c 'print(",".join(map(str,[sum(b"abc")%256,255*300%65536,sum(b"abc")%2,-3%2**32,4,(4294967295+2)%2**32,4294967297,-3%2**40,(1.5+2.25-10)%2**32,12,sum(b"abc")%8,0,5])))'
=== uuencode_matches_binascii
# every byte value, in lines of 45 (the default, and for the counts 0 to 2)
# and of 12 bytes; a count that is no multiple of 3 is rounded down (7 gives
# 6); a short last group reads zero bytes past the end
--- file s.qz
$d = pack("C*", 0 .. 255);
print pack("u", $d), pack("u12", $d), pack("u7", $d);
print pack("u2", $d) eq pack("u", $d) ? "u2 is u\n" : "u2 differs\n";
print pack("u0", "ab"), "[", pack("u", ""), "]\n";
--- args
s.qz
--- stdout escaped
M``$"`P0%!@<("0H+#`T.#Q`1$A,4%187&!D:&QP='A\\@(2(C)"4F)R@I*BLL
M+2XO,#$R,S0U-C<X.3H[/#T^/T!!0D-$149'2$E*2TQ-3D]045)35%565UA9
M6EM<75Y?8&%B8V1E9F=H:6IK;&UN;W!Q<G-T=79W>'EZ>WQ]?G^`@8*#A(6&
MAXB)BHN,C8Z/D)&2DY25EI>8F9J;G)V>GZ"AHJ.DI::GJ*FJJZRMKJ^PL;*S
MM+6VM[BYNKN\\O;Z_P,'"P\\3%QL?(R<K+S,W.S]#1TM/4U=;7V-G:V]S=WM_@
?X>+CY.7FY^CIZNOL[>[O\\/'R\\_3U]O?X^?K[_/W^_P``
,``$"`P0%!@<("0H+
,#`T.#Q`1$A,4%187
,&!D:&QP='A\\@(2(C
,)"4F)R@I*BLL+2XO
,,#$R,S0U-C<X.3H[
,/#T^/T!!0D-$149'
,2$E*2TQ-3D]045)3
,5%565UA96EM<75Y?
,8&%B8V1E9F=H:6IK
,;&UN;W!Q<G-T=79W
,>'EZ>WQ]?G^`@8*#
,A(6&AXB)BHN,C8Z/
,D)&2DY25EI>8F9J;
,G)V>GZ"AHJ.DI::G
,J*FJJZRMKJ^PL;*S
,M+6VM[BYNKN\\O;Z_
,P,'"P\\3%QL?(R<K+
,S,W.S]#1TM/4U=;7
,V-G:V]S=WM_@X>+C
,Y.7FY^CIZNOL[>[O
,\\/'R\\_3U]O?X^?K[
$_/W^_P``
&``$"`P0%
&!@<("0H+
&#`T.#Q`1
&$A,4%187
&&!D:&QP=
&'A\\@(2(C
&)"4F)R@I
&*BLL+2XO
&,#$R,S0U
&-C<X.3H[
&/#T^/T!!
&0D-$149'
&2$E*2TQ-
&3D]045)3
&5%565UA9
&6EM<75Y?
&8&%B8V1E
&9F=H:6IK
&;&UN;W!Q
&<G-T=79W
&>'EZ>WQ]
&?G^`@8*#
&A(6&AXB)
&BHN,C8Z/
&D)&2DY25
&EI>8F9J;
&G)V>GZ"A
&HJ.DI::G
&J*FJJZRM
&KJ^PL;*S
&M+6VM[BY
&NKN\\O;Z_
&P,'"P\\3%
&QL?(R<K+
&S,W.S]#1
&TM/4U=;7
&V-G:V]S=
&WM_@X>+C
&Y.7FY^CI
&ZNOL[>[O
&\\/'R\\_3U
&]O?X^?K[
$_/W^_P``
u2 is u
"86(`
[]
--- oracle
python3 -c 'import binascii,sys;w=sys.stdout.buffer.write;d=bytes(range(256));[w(binascii.b2a_uu(d[i:i+n],backtick=True)) for n in (45,12,6) for i in range(0,256,n)];w(b"u2 is u\n");w(binascii.b2a_uu(b"ab",backtick=True)+b"[]\n")'
=== uuencode_lines_stop_at_63_bytes
# the length character holds 6 bits, so a count above 63 gives lines of 63
# bytes (the character "_", 84 characters after it): 256 bytes are four such
# lines and one of 4 bytes, and they decode again
--- file s.qz
$d = pack("C*", 0 .. 255);
$u = pack("u100", $d);
@l = split(/\n/, $u);
print scalar(@l), " ", substr($l[0], 0, 1), length($l[0]), " ", substr($l[4], 0, 1), length($l[4]), " ";
print unpack("u", $u) eq $d ? "same\n" : "differs\n";
--- args
s.qz
--- stdout
5 _85 $9 same
=== uudecode_round_trip_and_foreign_lines
# every length from 0 to 100 comes back; lines written with spaces instead
# of "`" (binascii's default) decode the same; a checksum character before
# the line feed is skipped; a last line without its line feed is read
--- file s.qz
$bad = 0;
for ($n = 0; $n <= 100; $n++) {
  $d = pack("C*", 0 .. 255) x 2;
  $d = substr($d, 200, $n);
  $bad++ if unpack("u", pack("u", $d)) ne $d;
}
print "$bad\n";
open(F, "uu.txt") || die "open";
read(F, $t, 1000);
print unpack("u", $t), "\n";
print unpack("u", "#86)C"), "|", unpack("u", "#86)CX\n#86)C\n"), "\n";
--- file uu.txt
M6F5R;R!G<F]U<',Z(    "!A;F0@=&AE(&5N9"         @;V8@=&AE(&QI
#;F4N
--- args
s.qz
--- stdout escaped
0
Zero groups: \x00\x00\x00 and the end \x00\x00\x00\x00\x00\x00 of the line.
abc|abcabc
=== pointer_fields_are_tokens
# p packs a token of the run's table of packed strings (a copy of the item,
# so a later change of the variable does not show); unpack gives the copy
# back for a known token and the empty string for 0 or an unknown number;
# an undefined item packs 0; the same text packs the same token
--- file s.qz
@a = unpack("p3", pack("p3", "abc", "de", "abc"));
print join(",", @a), "\n";
$s = "kept"; $r = pack("p", $s); $s = "changed";
print unpack("p", $r), "[", unpack("p", pack("V", 0)), "][", unpack("p", pack("V", 99999)), "]\n";
print join(",", unpack("V", pack("p", $u)), unpack("V", pack("p", "x")) != 0, pack("p", "abc") eq pack("p", "abc")), "\n";
--- args
s.qz
--- stdout
abc,de,abc
kept[][]
0,1,1
=== bad_templates_are_fatal_errors
# eval catches each one with its message
--- file s.qz
for $t ("a X2", "%") { eval { $r = pack($t, "a"); }; print $@; }
for $t ("x3", "a X2", "@3") { eval { @r = unpack($t, "ab"); }; print $@; }
--- args
s.qz
--- stdout
X outside of string at s.qz line 1.
% may only be used in unpack at s.qz line 1.
x outside of string at s.qz line 2.
X outside of string at s.qz line 2.
@ outside of string at s.qz line 2.
=== backing_up_past_the_start_ends_the_program
--- file s.qz
$r = pack("a2 X3", "ab");
print "not reached\n";
--- args
s.qz
--- stderr
X outside of string at s.qz line 1.
--- status
255
=== records_reach_the_allocation_limit
# a record of 65,536 bytes or more is refused before it is built
--- mode default
--- file s.qz
print length(pack("a65534", "")), "\n";
$r = pack("x70000", 0);
--- args
s.qz
--- stdout
65534
--- stderr
Allocation too large: 11171
--- status
1
=== records_reach_the_allocation_limit_wide
--- mode wide
--- file s.qz
print length(pack("a65534", "")), " ", length(pack("x70000", 0)), "\n";
--- args
s.qz
--- stdout
65534 70000
