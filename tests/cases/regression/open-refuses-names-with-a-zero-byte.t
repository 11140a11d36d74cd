A name holding a zero byte would be cut short by the system and open
another file (">nul\0hidden" made "nul"): open refuses it, false with
EINVAL. A failed open always leaves an error number in $!.
=== open_refuses_a_name_with_a_zero_byte
--- file in
kept
--- args
-e 'for $spec (">nul\0hidden", "<in\0x", "in\0", ">>nul\0") { print open(F, $spec) ? "opened" : "failed", " [$!]\n"; } print open(F, "<nul") ? "nul made\n" : "no nul\n";'
--- stdout
failed [Invalid argument]
failed [Invalid argument]
failed [Invalid argument]
failed [Invalid argument]
no nul
--- absent-after nul
=== blanks_before_the_mode_belong_to_the_name
# the first byte decides the mode: a blank is no mode, so the name read is
# "< target.txt" (trailing blanks go, leading ones are skipped)
--- file target.txt
the target
--- file '< target.txt'
the file named with the angle
--- args
-e 'open(F, " < target.txt ") || die "open: $!\n"; print <F>;'
--- stdout
the file named with the angle
=== a_failed_open_says_why
--- file target.txt
the target
--- args
-e '$! = 0; print open(F, " < target.txt ") ? "opened" : "failed", " [$!]\n";'
--- stdout
failed [No such file or directory]
