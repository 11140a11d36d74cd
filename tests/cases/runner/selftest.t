Self-checks of tests/run_cases.py itself.  Every case runs /bin/sh or
python3 through "--- program", so these pass whatever --skua points at.
Expected outputs follow from POSIX sh and printf semantics.

=== runner_stdout_and_status
# the simplest case: one line out, a chosen exit status
--- program /bin/sh
--- args
-c 'printf "a\n"; exit 3'
--- stdout
a
--- status
3
=== runner_stderr_exact
--- program /bin/sh
--- args
-c 'echo out; echo oops >&2; exit 1'
--- stdout
out
--- stderr
oops
--- status
1
=== runner_noeol
--- program /bin/sh
--- args
-c 'printf abc'
--- stdout noeol
abc
=== runner_escaped_keeps_line_breaks
--- program /bin/sh
--- args
-c 'printf "a\tb\nc\n"'
--- stdout escaped
a\tb
c
=== runner_escaped_noeol_bytes
--- program /bin/sh
--- args
-c 'printf "x\r\n\001\t\\\\\203\101"'
--- stdout escaped noeol
x\r\n\x01\t\\\x83A
--- oracle
printf 'x\r\n\001\t\\\203\101'
=== runner_raw_bytes_pass_through
# a Shift-JIS character whose second byte is 0x5C, and a bare CR,
# both in a file and in a single-quoted argument
--- program /bin/sh
--- args
-c 'cat in.txt; printf "%s\n" "$1"' sh '表'
--- file in.txt
表 line
--- stdout
表 line
表
=== runner_regex_and_placeholders
--- program /bin/sh
--- args
-c 'echo "pid $$ in $PWD"; echo "$1"; echo "warning 42" >&2' sh {SKUA}
--- stdout regex
pid [0-9]+ in {SCRATCH}
{SKUA}
--- stderr regex
warning [0-9]+
=== runner_signal_status_is_negative
--- program /bin/sh
--- args
-c 'kill -TERM $$'
--- status
-15
=== runner_files_in_and_out
--- program /bin/sh
--- args
-c 'cat sub/in.txt > out.txt; rm gone.txt; test -d empty && echo dir; ./run.sh'
--- file sub/in.txt
line1
--- file gone.txt
--- file run.sh
#!/bin/sh
echo ran
--- chmod run.sh 755
--- dir empty
--- stdout
dir
ran
--- file-after out.txt
line1
--- file-after sub/in.txt escaped noeol
line1\n
--- absent-after gone.txt
=== runner_base_environment
--- program /bin/sh
--- args
-c 'echo "$HOME|$TMP|$PATH|${GREETING-unset}"'
--- stdout
{SCRATCH}|{SCRATCH}/tmp|/usr/local/bin:/usr/bin:/bin|unset
=== runner_base_environment_is_minimal
# besides these only the sanitizer settings and the caller's locale pass
--- program /usr/bin/env
--- stdout regex noeol
PATH=/usr/local/bin:/usr/bin:/bin
HOME={SCRATCH}
TMP={SCRATCH}/tmp
((ASAN|UBSAN|LSAN)_OPTIONS=[^\n]*\n)*((LANG|LC_[A-Z]+)=[^\n]*\n)*
=== runner_locale_can_be_set_and_cleared
--- program /bin/sh
--- args
-c 'echo "${LANG-unset}|${LC_ALL-unset}|${LC_CTYPE-unset}"'
--- env
LANG=C.UTF-8
--- env-unset
LC_ALL
LC_CTYPE
--- stdout
C.UTF-8|unset|unset
=== runner_env_and_env_unset
--- program /bin/sh
--- args
-c 'echo "$GREETING|${TMP-unset}|$WHERE"'
--- env
GREETING=hello world
WHERE={TMP}/x
--- env-unset
TMP
--- stdout
hello world|unset|{SCRATCH}/tmp/x
=== runner_stdin_bytes
--- program python3
--- args
-c 'import sys; print(repr(sys.stdin.buffer.read()))'
--- stdin escaped noeol
a\0b\r
c
--- stdout
b'a\x00b\r\nc'
=== runner_stdin_default_is_dev_null
--- program /bin/sh
--- args
-c 'test -t 0 || echo not a tty; cat; echo end'
--- stdout
not a tty
end
=== runner_stdin_tty
--- program /bin/sh
--- args
-c 'test -t 0 && echo tty; test -t 1 || echo stdout is a pipe'
--- stdin-tty
--- stdout
tty
stdout is a pipe
=== runner_keep_temp
--- program /bin/sh
--- args
-c 'echo x > "$TMP/x"'
--- keep-temp
=== runner_stdout_to_a_device
# output goes to the named file instead of being captured
--- program /bin/sh
--- args
-c 'echo hidden; echo done >&2'
--- stdout-to /dev/null
--- stderr
done
=== runner_stdout_closed
--- program python3
--- args
-c 'import os; os.write(2, b"open\n" if os.path.exists("/proc/self/fd/1") else b"closed\n")'
--- stdout-to closed
--- stderr
closed
=== runner_signal_after_the_first_line_of_stderr
# standard input is a pipe held open: only the signal ends the read
--- program python3
--- args
-c 'import os, signal, sys; signal.signal(signal.SIGUSR1, lambda *a: sys.exit(5)); os.write(2, b"ready\n"); sys.stdin.read(); print("never")'
--- signal USR1
--- stderr
ready
--- status
5
=== runner_signal_then_close_stdin
--- program python3
--- args
-c 'import os, signal, sys; signal.signal(signal.SIGUSR1, lambda *a: os.write(2, b"got\n")); os.write(2, b"ready\n"); print("eof", len(sys.stdin.read()))'
--- stdin noeol
abc
--- signal USR1 close-stdin
--- stdout
eof 3
--- stderr
ready
got
=== runner_symlink_fifo_and_socket_nodes
# a link to a file, a dangling link, a named pipe and a socket file, made
# after the files; test(1) says what each one is
--- program /bin/sh
--- args
-c 'test -L to && test -f to && cat to; test -L gone && ! test -e gone && echo dangling; test -p pipe && echo fifo; test -S sock && echo socket'
--- file target
the target
--- symlink to target
--- symlink gone nowhere
--- fifo pipe
--- socket sock
--- stdout
the target
dangling
fifo
socket
=== runner_stdout_from_the_oracle
# the oracle runs after the program in the same scratch dir: both see the
# same inode number, which no fixed text could hold
--- program /bin/sh
--- args
-c 'ls -i f | cut -d " " -f 1'
--- file f
x
--- stdout from-oracle
--- oracle
python3 -c 'import os; print(os.stat("f").st_ino)'
