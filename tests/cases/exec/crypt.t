crypt: the traditional DES-based password hash. The oracle des_crypt.py asks
the system's libcrypt (a salt outside ./0-9A-Za-z mapped first, as crypt
maps it; a missing salt character taken as ".").
=== crypt_agrees_with_the_system_hash
--- file c.qz
for $pair ("pw ab", "secret xy", "hello zZ", "Tr0ub4dor /9", "p\@ss w0") {
  ($k, $s) = split(/ /, $pair);
  print crypt($k, $s), "\n";
}
print crypt("", ".."), "\n";
--- args
c.qz
--- copy des_crypt.py
tests/oracles/des_crypt.py
--- stdout
abzlUXK5ed5rs
xy/gRonXQz8UE
zZeglfqvnZbXw
/9ubEpd5ZfJ2I
w0mDONk5UTCnU
..X8NBuQ4l6uQ
--- oracle
python3 des_crypt.py pw ab secret xy hello zZ Tr0ub4dor /9 'p@ss' w0 '' ..
=== only_the_first_eight_key_characters_count
--- file c.qz
for $k ("password", "password1", "passwordXYZ and more") { print crypt($k, "ab"), "\n"; }
--- args
c.qz
--- copy des_crypt.py
tests/oracles/des_crypt.py
--- stdout
abJnggxhB/yWI
abJnggxhB/yWI
abJnggxhB/yWI
--- oracle
python3 des_crypt.py password ab password1 ab 'passwordXYZ and more' ab
=== only_the_first_two_salt_characters_count
# a stored hash is its own salt: the check of a password against it
--- file c.qz
$stored = crypt("secret", "xy");
print crypt("secret", $stored) eq $stored ? "match\n" : "no match\n";
print crypt("Secret", $stored) eq $stored ? "match\n" : "no match\n";
print crypt("secret", "xyz"), "\n";
--- args
c.qz
--- stdout
match
no match
xy/gRonXQz8UE
=== salts_outside_the_alphabet_are_mapped
# c - 46 below 58, c - 53 up to 90, c - 59 above, low six bits: "*" is
# 60 ("w"), ":" 5 ("3"), "{" 64 -> 0 ("."), "\x7f" 68 -> 4 ("2"), "\xe0"
# 165 -> 37 ("Z"); the salt itself is written in front
--- file c.qz
print crypt("key", "*!"), "\n", crypt("key", ":["), "\n", crypt("key", "{}"), "\n";
print crypt("key", "\x7f\xe0"), "\n";
--- args
c.qz
--- env
SKUASJIS=0
--- copy des_crypt.py
tests/oracles/des_crypt.py
--- stdout
*!ziG6O5cup/s
:[jwL8TltKX/.
{}wXpq5LlmZRY
àglTOg8byo.U
--- oracle
python3 des_crypt.py key '*!' key ':[' key '{}' key "$(printf '\177\340')"
=== a_locked_entry_matches_no_password
# a short salt counts as "." for each missing character and is written so:
# the result always has 13 characters and never equals "*" or ""
--- file c.qz
for $k ("", "*", "pw", "x", "anything at all") {
  $h = crypt($k, "*");
  $e = crypt($k, "");
  print length($h), " ", length($e), " ", ($h ne "*" && $e ne "" ? "locked" : "OPEN"), "\n";
}
print crypt("pw", "*"), "\n", crypt("pw", ""), "\n", crypt("pw", "a"), "\n";
--- args
c.qz
--- stdout
13 13 locked
13 13 locked
13 13 locked
13 13 locked
13 13 locked
*.EVyLPJmw9so
..BM9atuun6Gs
a.hXJwB2XNXxE
=== a_short_salt_is_reported_under_w
--- file c.qz
$s = "a";
$h = crypt("pw", $s);
$h = crypt("pw", "");
$h = crypt("pw", "ab");
--- args
-w c.qz
--- stderr
Short salt in crypt padded with "." at c.qz line 2.
Short salt in crypt padded with "." at c.qz line 3.
=== each_result_is_its_own_copy
# crypt of constants is computed once at compile time, of variables at run
# time; both are the same hash
--- file c.qz
$a = crypt("a", "ab"); $b = crypt("b", "ab");
$k = "a"; $s = "ab";
print "$a $b\n", crypt($k, $s) eq $a ? "same\n" : "differ\n";
$k = crypt($k, $s); print "$k\n";
--- args
c.qz
--- stdout
abxxB7HlIeckU aba/A2/wC9TVk
same
abxxB7HlIeckU
