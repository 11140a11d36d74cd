Start-up switches: the version banner and usage text, switch letters and
their arguments, and the messages of switches that are not recognised.

=== v_prints_banner_and_usage
# the revision line is the implementer's wording; everything else is fixed text
--- mode default
--- args
-v
--- stdout regex

This is kiskua, version 4\.019 \+ 1\.3\(MSDOS, SJIS\) \+ 1\.0\(VEXA\) Jan  1 1993

[^\n]+\nPatch level: 19

Usage: skua \[-acdnpPsSvw\] \[-Dnumber\] \[-i\[extension\]\] \[-Idirectory\]
             \[-loctnum\] \[-0octnum\] \[-e "command"\] \[-x\[directory\]\]
             \[filename\] \[arguments\]

  -a  autosplit mode with -n or -p
  -c  syntaxcheck only
  -d  run scripts under debugger
  -n  assume 'while \(<>\) \{ \.\.\.script\.\.\. \}' loop arround your script
  -p  assume loop like -n but print line also like sed
  -P  run script through C preprocessor befor compilation
  -s  enable some switch parsing for switches after script name
  -S  look for the script using PATH environment variable
  -v  print version number and patchlevel of skua
  -w  turn warnings on for compilation of your script

  -l\[octal\]       enables automatic line-ending processing\(\$\\\)\.
  -0\[octal\]       specifies the record separator\(\$/\)\.
  -i\[extension\]   edit <> files in place \(make backup if extension supplied\)
  -Idirectory     specify include directory in conjunction with -P
  -e command      one line of script, multiple -e options are allowed
                  \[filename\] can be ommitted, when -e is used
  -x\[directory\]   strip off text before #!skua line and perhaps cd to directory
--- status
0

=== v_in_wide_mode_says_so_after_the_patch_level
# the one line wide mode adds; the rest is the default mode's text
--- mode wide
--- args
-v
--- stdout regex

This is kiskua, version 4\.019 \+ 1\.3\(MSDOS, SJIS\) \+ 1\.0\(VEXA\) Jan  1 1993

[^\n]+\nPatch level: 19
Wide mode: 32-bit lengths, counts and indices

Usage: skua .*
--- status
0

=== v_exits_before_later_letters_and_script
--- args
-wvq nofile
--- stdout regex
\nThis is kiskua, version 4\.019 .*\n  -x\[directory\]   strip off text before #!skua line and perhaps cd to directory
--- status
0

=== terminal_stdin_without_arguments_acts_as_v
--- stdin-tty
--- stdout regex
\nThis is kiskua, version 4\.019 .*\n  -x\[directory\]   strip off text before #!skua line and perhaps cd to directory
--- status
0

=== unrecognized_switch
# no statement has a line yet, so no position; no error number: 255
--- args
-h
--- stderr
Unrecognized switch: -h.
--- status
255

=== unrecognized_switch_shows_rest_of_argument
--- args
-nq9 nofile
--- stderr
Unrecognized switch: -q9.
--- status
255

=== d_warns_skips_digits_and_goes_on
--- args
-D12w -D
--- stderr
Recompile skua with -DDEBUGGING to use -D switch
Recompile skua with -DDEBUGGING to use -D switch
--- status
0

=== d_skips_decimal_digits_only
# 8 and 9 are decimal digits too; the q after them is the next letter
--- args
-D1289q
--- stderr
Recompile skua with -DDEBUGGING to use -D switch
Unrecognized switch: -q.
--- status
255

=== zero_takes_at_most_four_octal_digits
# "0777" is the separator; the remaining "77" is read as switch letters
--- args
-077777
--- stderr
Unrecognized switch: -77.
--- status
255

=== zero_stops_at_non_octal_digit
--- args
-08
--- stderr
Unrecognized switch: -8.
--- status
255

=== l_takes_three_digits_without_leading_zero
--- args
-l1234
--- stderr
Unrecognized switch: -4.
--- status
255

=== l_takes_four_digits_after_leading_zero
--- args
-l01234
--- stderr
Unrecognized switch: -4.
--- status
255

=== every_switch_letter_is_accepted
# -i and -I take the rest of their argument, a lone -I the next argument
# ("inc"), so nofile is the script; ENOENT from its open gives status 2
--- args
-adnpsw -0777 -l -l012 -00 -D7 -iq -Iq -I inc nofile
--- stderr
Recompile skua with -DDEBUGGING to use -D switch
Can't open skua script "nofile": No such file or directory
--- status
2

=== double_dash_ends_switches
--- args
-n -- -v
--- stderr
Can't open skua script "-v": No such file or directory
--- status
2

=== lone_dash_is_standard_input
# "-v" after the script name is a script argument, not a switch
--- args
- -v
--- stdin
1;
--- status
0

=== blank_dash_inside_argument_continues_switches
# one argument "-n -q", as a kernel "#!" line passes it
--- args
'-n -q'
--- stderr
Unrecognized switch: -q.
--- status
255

=== blank_other_inside_argument_ends_it
--- args
'-n foo' nofile
--- stderr
Can't open skua script "nofile": No such file or directory
--- status
2
=== blank_dash_after_inplace_extension_continues_switches
# "-i.bak -p" in one argument, as "#!/usr/local/bin/skua -i.bak -p" passes
# it: the extension ends at the blank and -p is read too
--- file a.txt
x=1
--- args
'-i.bak -p' -e 's/1/2/;' a.txt
--- file-after a.txt
x=2
--- file-after a.txt.bak
x=1
=== blank_other_after_inplace_extension_ends_argument
# a blank followed by anything but "-" ends the argument: "-p" is not read,
# so the script runs once and reads no file
--- file a.txt
x=1
--- args
'-i.bak p' -e 'print "once\n";' a.txt
--- stdout
once
--- file-after a.txt
x=1
--- absent-after a.txt.bak
