Script lines given with -e: the temporary script file is made in $TMP and
nothing is left there on any exit path (the runner checks $TMP after each run).

=== e_lines_run_and_arguments_stay
# nofile is the first script argument, not the script
--- args
-e 'warn "$ARGV[0] $ARGV[1]\n";' -e '' nofile -v
--- stderr
nofile -v
--- status
0

=== e_ignores_rest_of_its_argument
--- args
-eq 1
--- status
0

=== e_without_following_argument
--- args
-e
--- status
0

=== e_with_terminal_stdin_is_not_v
--- stdin-tty
--- args
-e 1
--- status
0

=== e_then_bad_switch
--- args
-e 1 -q
--- stderr
Unrecognized switch: -q.
--- status
255

=== e_then_v
--- args
-e 1 -v
--- stdout regex
\nThis is kiskua, version 4\.019 .*\n  -x\[directory\]   strip off text before #!skua line and perhaps cd to directory
--- status
0

=== e_then_I_without_directory
--- args
-e 'print 1;' -I
--- stderr
No directory specified for -I.
--- status
255

=== e_lines_are_read_back_as_script
# under -x the "#!" line written with -e is found and its switches read
--- args
-x -e '#!/bin/skua -I foo'
--- stderr
No space allowed after -I.
--- status
255

=== e_tmp_directory_missing
# mkstemp in a missing directory fails with ENOENT
--- env
TMP={SCRATCH}/nodir
--- args
-e 1
--- stderr
Cannot open temporary file.
--- status
2

=== e_tmpdir_used_when_tmp_unset
--- env
TMPDIR={SCRATCH}/nodir
--- env-unset
TMP
--- args
-e 1
--- stderr
Cannot open temporary file.
--- status
2
