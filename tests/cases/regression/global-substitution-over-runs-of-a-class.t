A global substitution whose pattern is a repeat of one class, ".", or a
one-byte literal finds every run, the first long enough, cut at the
maximum; a constant replacement no longer than one character rewrites the
subject where it stands, with the same result as a rebuild.
=== runs_of_digits_and_letters_replaced
--- args
-e '$_ = "GET /api/x12 7 HTTP/1.1 200 4096\n"; $n = s/[0-9]+/#/g; print "$n $_"; $_ = "ab cde f"; s/[a-z]{2,}/-/g; print "$_\n"; $_ = "xxaxxxb"; s/x{2,3}/y/g; print "$_\n"; $_ = "a..b"; s/.+/z/g; print "$_\n"; $_ = "1a22b333"; s/\d{2}//g; print "$_\n";'
--- stdout
6 GET /api/x# # HTTP/#.# # #
- - f
yayb
z
1ab3
--- oracle
python3 -c 'import re; s, n = re.subn(r"[0-9]+", "#", "GET /api/x12 7 HTTP/1.1 200 4096\n"); print(n, s, end=""); print(re.sub(r"[a-z]{2,}", "-", "ab cde f")); print(re.sub(r"x{2,3}", "y", "xxaxxxb")); print(re.sub(r".+", "z", "a..b")); print(re.sub(r"\d{2}", "", "1a22b333"))'
=== runs_next_to_double_byte_characters
# the second byte of a pair is never a digit of a run
--- args
-e '$_ = "1\x82\x302\x8233"; $n = s/[0-9]+/#/g; print "$n $_\n"; $_ = "ab\x82\x61cd"; s/[a-z]+/_/g; print "$_\n";'
--- env
SKUASJIS=1
--- stdout
3 #‚0#‚3#
_‚a_
=== replacement_that_matches_the_same_pattern_elsewhere
# the empty pattern in the replacement runs the substitution's own pattern
# on other text of the same length, with the match at the same place: the
# substitution still goes on in its own subject
--- args
-e '$_ = "abab"; s/(b)/("zbzz" =~ \/\/) ? "<$1>" : "-"/ge; print "$_\n"; $_ = "abcab"; s/(b)/("zbzzz" =~ \/\/) ? "<$1>" : "-"/ge; print "$_\n";'
--- stdout
a<b>a<b>
a<b>ca<b>
