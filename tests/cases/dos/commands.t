system, exec, back-quotes and piped opens. Commands run one after another;
$? is the raw status of the last stage (exit code x 256, a signal number in
the low bits, 65280 when a program cannot be found). The runner checks that
no temporary file is left in $TMP by any case.
=== backquotes_give_output_and_status
--- args
-e '$x = `echo hi; exit 3`; print "[$x] $?\n"; @l = qx(printf "1\\n2\\n"); print scalar(@l), " $l[1]"; $y = `true`; print "$?\n";'
--- stdout
[hi
] 768
2 2
0
=== system_string_statuses
# exit status, a signal, a program that is not found, a built-in of the command interpreter
--- args
-e '$r = system("exit 2"); print "$r $?\n"; system("sh -c \"kill -9 \$\$\""); print "$?\n"; system("no_such_program_zz"); print "$?\n"; system("no_such_program_zz a > out"); print "$?\n"; print system("true"), "\n";'
--- stdout
512 512
9
65280
65280
0
=== system_list_statuses_and_arguments
# list elements reach the program one argument each, shell characters included
--- args
-e '$f = "a;b|c"; system "printf", "<%s>\n", $f, "x y", q("q"); print "$?\n"; system "sh", "-c", "exit 5"; print "$?\n"; system "sh", "-c", "kill -15 \$\$"; print "$?\n"; system "no_such_program_zz", "a"; print "$?\n";'
--- stdout
<a;b|c>
<x y>
<"q">
0
1280
15
65535
=== string_form_routes_through_the_interpreter_when_needed
# words with quotes stay one argument; a redirection goes to a file
--- args
-e 'system(q(printf "<%s>\n" "two words" it\"s)); system("echo \"a;b\" > out.txt"); open(F, "out.txt"); print <F>;'
--- stdout
<two words>
<it"s>
a;b
=== pipelines_and_redirections
--- args
-e 'system("echo one | tr a-z A-Z | sed s/O/0/"); print "$?\n"; system("printf \"a|b\\n\" | cat"); system("sh -c \"echo e >&2\" 2>&1 >out2"); open(F, "out2"); print <F>; system("cat < out2 >> out2b"); system("cat < out2 >> out2b"); open(G, "out2b"); print <G>; system("true | false"); print "$?\n";'
--- stdout
0NE
0
a|b
e
e
e
256
=== piped_opens_in_both_directions
--- args
-e 'open(P, "|sort"); print P "b\na\n"; print "before\n"; close P; print "closed $?\n"; open(R, "echo rr; exit 4|"); print <R>; close R; print "read $?\n"; open(Q, "| sh -c \"cat; exit 6\""); print Q "q\n"; close(Q); print "$?\n";'
--- stdout
before
a
b
closed 0
rr
read 1024
q
1536
=== output_comes_in_script_order
--- args
-e '$| = 0; print "a"; system("echo b"); print "c\n"; print `echo d`; open(W, "|cat"); print W "at end\n"; print "e\n";'
--- stdout
ab
c
d
e
at end
=== write_pipe_runs_after_die
--- args
-e 'open(W, "|cat"); print W "piped\n"; die "gone\n";'
--- stdout
piped
--- stderr
gone
--- status
255
=== environment_changes_reach_the_child
# names that are empty or hold "=" never reach the environment
--- args
-e '$ENV{FOO} = "bar baz"; delete $ENV{HOME}; $ENV{""} = "e"; $ENV{"A=B"} = "c"; print `sh -c "env | grep -e ^FOO= -e ^= -e ^A=B -e ^HOME= | sort"`; system "sh", "-c", "echo \$FOO";'
--- stdout
FOO=bar baz
bar baz
=== exec_string_and_list
--- args
-e '$| = 1; print "x\n"; exec "printf", "<%s>\n", "a;b|c";'
--- stdout
x
<a;b|c>
=== exec_string_runs_the_shell_for_shell_characters
--- args
-e 'exec "echo one; echo two";'
--- stdout
one
two
=== exec_failure_returns_false
--- args
-e '$r = exec "no_such_program_zz"; print "[$r] ", ($! ? "set" : "unset"), "\n"; exec "no_such_program_zz", "x"; print "still here\n";'
--- stdout
[0] set
still here
=== a_long_command_cannot_be_opened_as_a_pipe
--- args
-e '$c = "echo " . ("x" x 1018); print open(P, "$c|") ? "open\n" : "failed\n"; $c .= "x"; print open(P, "$c|") ? "open\n" : "failed\n";'
--- stdout
open
failed
=== an_interrupt_while_a_child_runs_leaves_no_temporary_file
--- args
-e 'open(W, "|cat >/dev/null"); print W "x\n"; print STDERR "go\n"; $x = `sh -c "sleep 1"`; print "not reached\n";'
--- signal INT
--- stderr
go
--- status
1
