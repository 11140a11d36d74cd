Splitting at a one-byte delimiter passes over a byte that is the second
byte of a double-byte character, as the match, the substitution and index
do: 0x95 0x5C and 0x82 0x5C are characters of their own, and only the
lone "\" bytes cut.
=== backslash_after_a_double_byte_character
--- env
SKUASJIS=1
--- file s.qz
$p = "a\x95\x5Cb\\c\x82\x5C\x5Cd";
@f = split(/\\/, $p);
print scalar(@f), ":", length($f[0]), "|", length($f[1]), "|", length($f[2]), "\n";
print scalar(@f = split(/\\/, "\x95\x5C\x95\x5C")), "\n";
($x = $p) =~ s/\\/|/g; print length($x), " ", index($p, "\\"), "\n";
--- args
s.qz
--- stdout
3:4|3|1
1
10 4
=== every_byte_is_a_character_without_double_byte_text
--- env
SKUASJIS=0
--- args
-e '@f = split(/\\/, "a\x95\x5Cb"); print scalar(@f), "\n";'
--- stdout
2
