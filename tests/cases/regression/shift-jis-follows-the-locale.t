Double-byte recognition is decided at start-up: SKUASJIS=1 or on, 0 or
off; without it the locale decides, off when the first set and non-empty
one of LC_ALL, LC_CTYPE and LANG names UTF-8, on otherwise. Each case
sets or clears all three. The probe: index of "\x5C" in 0x95 0x5C x 0x5C
is 3 when 0x95 0x5C is one character, 1 when every byte is one.
=== utf8_script_text_under_a_utf8_locale
# the second byte of UTF-8 "с" (0xD1 0x81) is a lead byte in Shift-JIS: it
# took the closing quote, and the comma after it
--- env
LANG=C.UTF-8
--- env-unset
LC_ALL
LC_CTYPE
--- args
-e '$_ = "тест,да,нет"; s/,/;/g; print "$_\n";'
--- stdout
тест;да;нет
=== the_first_set_locale_variable_decides
--- args
-e 'print index("\x95\x5Cx\x5C", "\x5C"), "\n";'
--- env
LC_ALL=C
LANG=en_US.UTF-8
--- env-unset
LC_CTYPE
--- stdout
3
=== an_empty_locale_variable_is_passed_over
--- args
-e 'print index("\x95\x5Cx\x5C", "\x5C"), "\n";'
--- env
LC_ALL=
LC_CTYPE=ja_JP.utf8
LANG=C
--- stdout
1
=== no_locale_at_all_recognises_double_byte_characters
--- args
-e 'print index("\x95\x5Cx\x5C", "\x5C"), "\n";'
--- env-unset
LANG
LC_ALL
LC_CTYPE
--- stdout
3
=== the_c_locale_recognises_double_byte_characters
--- args
-e 'print index("\x95\x5Cx\x5C", "\x5C"), "\n";'
--- env
LANG=C
--- env-unset
LC_ALL
LC_CTYPE
--- stdout
3
=== skuasjis_on_wins_over_a_utf8_locale
--- args
-e 'print index("\x95\x5Cx\x5C", "\x5C"), "\n";'
--- env
SKUASJIS=on
LANG=C.UTF-8
--- env-unset
LC_ALL
LC_CTYPE
--- stdout
3
=== skuasjis_0_wins_without_a_locale
--- args
-e 'print index("\x95\x5Cx\x5C", "\x5C"), "\n";'
--- env
SKUASJIS=0
--- env-unset
LANG
LC_ALL
LC_CTYPE
--- stdout
1
