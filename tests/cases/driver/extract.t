-x: skipping text before the "#!...skua" line, the switches on that line and
the directory given with -x.

=== x_without_script_line
# the line must begin with "#!" and contain "skua"; reading to the end fails
# no call, so the status is 255
--- file s
#!/bin/sh
echo skua
 #!/bin/skua
--- args
-x s
--- stderr
No Skua script found in input
--- status
255

=== x_finds_script_after_text
--- file s
From: someone

#!/usr/local/bin/skua
warn "found\n";
--- args
-x s
--- stderr
found
--- status
0

=== x_unknown_letter_on_script_line
# the rest of the line from the letter keeps its newline, so the message
# ends in a newline and gets no position or full stop
--- file s
#!/bin/skua -q
--- args
-x s
--- stderr
Switch meaningless after -x: -q
--- status
255

=== x_command_line_only_letter_at_end_of_file
--- file s noeol
#!/bin/skua -e
--- args
-x s
--- stderr
Switch meaningless after -x: -e.
--- status
255

=== x_switches_on_script_line
--- file s
#!/bin/skua -D5wIfoo
--- args
-x s
--- stderr
Recompile skua with -DDEBUGGING to use -D switch
--- status
0

=== x_space_after_I
--- file s
#!/bin/skua -I foo
--- args
-x s
--- stderr
No space allowed after -I.
--- status
255

=== x_blank_ends_switches_on_script_line
--- file s
#!/bin/skua -w -q
--- args
-x s
--- status
0

=== x_switches_only_after_skua_dash
# the line contains "skua" but not "skua -", so no switches are read
--- file s
#!/usr/bin/skua5 -q
--- args
-x s
--- status
0

=== x_v_on_script_line
--- file s
#!/bin/skua -v
--- args
-x s
--- stdout regex
\nThis is kiskua, version 4\.019 .*\n  -x\[directory\]   strip off text before #!skua line and perhaps cd to directory
--- status
0

=== x_directory_missing
--- file s
#!/bin/skua
--- args
-xnodir s
--- stderr
Can't chdir to nodir.
--- status
2

=== x_script_from_standard_input
# "-" names standard input; "-v" after it is a script argument
--- stdin
no script here
--- args
-x - -v
--- stderr
No Skua script found in input
--- status
255

=== x_standard_input_without_script_name
# no script name: the terminal check on a pipe fails with ENOTTY, but it is
# a probe and sets no error number, so the status is 255, not 25
--- stdin
junk
#!/bin/skua -I foo
--- args
-x
--- stderr
No space allowed after -I.
--- status
255
