The functions that the system made for MS-DOS does not offer (processes,
users and groups, signals between programs, sockets and the network
databases, System V IPC, links, file locks, syscall). Each stops with its
fixed message after its operands were evaluated: the script position is
appended, an eval catches it into $@, and uncaught it ends the program
with the error number's status (255 when there is none). readlink, -l,
-u, -g and -k answer quietly instead.
=== every_function_stops_with_its_message_inside_eval
--- file s.skua
@calls = ('alarm(1)', 'fork', 'wait', 'waitpid(1, 0)', 'chown(1, 1, "f")', 'kill(9, 1)', 'umask(022)',
  'msgget(1, 2)', 'shmget(1, 2, 3)', 'semget(1, 2, 3)', 'msgctl(1, 2, 3)', 'shmctl(1, 2, 3)',
  'semctl(1, 2, 3, 4)', 'msgsnd(1, 2, 3)', 'msgrcv(1, 2, 3, 4, 5)', 'semop(1, 2)', 'shmread(1, 2, 3, 4)',
  'shmwrite(1, 2, 3, 4)', 'link("a", "b")', 'symlink("a", "b")', 'getppid', 'getpgrp(0)', 'setpgrp(0, 0)',
  'getpriority(0, 0)', 'setpriority(0, 0, 0)', 'chroot("/")', 'flock(STDIN, 2)',
  'socket(S, 1, 2, 3)', 'bind(S, "x")', 'connect(S, "x")', 'listen(S, 5)', 'accept(N, S)',
  'gethostbyname("h")', 'gethostbyaddr("a", 2)', 'gethostent', 'getnetbyname("n")', 'getnetbyaddr(1, 2)',
  'getnetent', 'getprotobyname("tcp")', 'getprotobynumber(6)', 'getprotoent', 'getservbyname("s", "tcp")',
  'getservbyport(1, "tcp")', 'getservent', 'sethostent(1)', 'setnetent(1)', 'setprotoent(1)',
  'setservent(1)', 'endhostent', 'endnetent', 'endprotoent', 'endservent', 'socketpair(A, B, 1, 2, 3)',
  'shutdown(S, 2)', 'getsockopt(S, 1, 2)', 'setsockopt(S, 1, 2, 3)', 'getsockname(S)', 'getpeername(S)',
  'select($r, $w, $e, 0)', 'getpwnam("root")', 'getpwuid(0)', 'getpwent', 'setpwent', 'endpwent',
  'getgrnam("root")', 'getgrgid(0)', 'getgrent', 'setgrent', 'endgrent', 'getlogin', 'syscall(1)',
  'pipe(R, W)', 'recv(STDIN, $b, 1, 0)', 'send(STDERR, "x", 0)');
for $call (@calls) {
  $@ = 'not run';
  $r = eval "$call;";
  print "$call: $@";
}
--- args
s.skua
--- stdout
alarm(1): Unsupported function alarm at (eval) line 1.
fork: Unsupported function fork at (eval) line 1.
wait: Unsupported function wait at (eval) line 1.
waitpid(1, 0): Unsupported function wait at (eval) line 1.
chown(1, 1, "f"): Unsupported function chown at (eval) line 1.
kill(9, 1): Unsupported function kill at (eval) line 1.
umask(022): Unsupported function umask at (eval) line 1.
msgget(1, 2): System V IPC is not implemented on this machine at (eval) line 1.
shmget(1, 2, 3): System V IPC is not implemented on this machine at (eval) line 1.
semget(1, 2, 3): System V IPC is not implemented on this machine at (eval) line 1.
msgctl(1, 2, 3): System V IPC is not implemented on this machine at (eval) line 1.
shmctl(1, 2, 3): System V IPC is not implemented on this machine at (eval) line 1.
semctl(1, 2, 3, 4): System V IPC is not implemented on this machine at (eval) line 1.
msgsnd(1, 2, 3): System V IPC is not implemented on this machine at (eval) line 1.
msgrcv(1, 2, 3, 4, 5): System V IPC is not implemented on this machine at (eval) line 1.
semop(1, 2): System V IPC is not implemented on this machine at (eval) line 1.
shmread(1, 2, 3, 4): System V IPC is not implemented on this machine at (eval) line 1.
shmwrite(1, 2, 3, 4): System V IPC is not implemented on this machine at (eval) line 1.
link("a", "b"): Unsupported function link at (eval) line 1.
symlink("a", "b"): Unsupported function symlink at (eval) line 1.
getppid: Unsupported function getppid at (eval) line 1.
getpgrp(0): The getpgrp() function is unimplemented on this machine at (eval) line 1.
setpgrp(0, 0): The setpgrp() function is unimplemented on this machine at (eval) line 1.
getpriority(0, 0): The getpriority() function is unimplemented on this machine at (eval) line 1.
setpriority(0, 0, 0): The setpriority() function is unimplemented on this machine at (eval) line 1.
chroot("/"): Unsupported function chroot at (eval) line 1.
flock(STDIN, 2): The flock() function is unimplemented on this machine at (eval) line 1.
socket(S, 1, 2, 3): Unsupported socket function at (eval) line 1.
bind(S, "x"): Unsupported socket function at (eval) line 1.
connect(S, "x"): Unsupported socket function at (eval) line 1.
listen(S, 5): Unsupported socket function at (eval) line 1.
accept(N, S): Unsupported socket function at (eval) line 1.
gethostbyname("h"): Unsupported socket function at (eval) line 1.
gethostbyaddr("a", 2): Unsupported socket function at (eval) line 1.
gethostent: Unsupported socket function at (eval) line 1.
getnetbyname("n"): Unsupported socket function at (eval) line 1.
getnetbyaddr(1, 2): Unsupported socket function at (eval) line 1.
getnetent: Unsupported socket function at (eval) line 1.
getprotobyname("tcp"): Unsupported socket function at (eval) line 1.
getprotobynumber(6): Unsupported socket function at (eval) line 1.
getprotoent: Unsupported socket function at (eval) line 1.
getservbyname("s", "tcp"): Unsupported socket function at (eval) line 1.
getservbyport(1, "tcp"): Unsupported socket function at (eval) line 1.
getservent: Unsupported socket function at (eval) line 1.
sethostent(1): Unsupported socket function at (eval) line 1.
setnetent(1): Unsupported socket function at (eval) line 1.
setprotoent(1): Unsupported socket function at (eval) line 1.
setservent(1): Unsupported socket function at (eval) line 1.
endhostent: Unsupported socket function at (eval) line 1.
endnetent: Unsupported socket function at (eval) line 1.
endprotoent: Unsupported socket function at (eval) line 1.
endservent: Unsupported socket function at (eval) line 1.
socketpair(A, B, 1, 2, 3): Unsupported socket function at (eval) line 1.
shutdown(S, 2): Unsupported socket function at (eval) line 1.
getsockopt(S, 1, 2): Unsupported socket function at (eval) line 1.
setsockopt(S, 1, 2, 3): Unsupported socket function at (eval) line 1.
getsockname(S): Unsupported socket function at (eval) line 1.
getpeername(S): Unsupported socket function at (eval) line 1.
select($r, $w, $e, 0): select not implemented at (eval) line 1.
getpwnam("root"): Unsupported password function at (eval) line 1.
getpwuid(0): Unsupported password function at (eval) line 1.
getpwent: Unsupported password function at (eval) line 1.
setpwent: Unsupported password function at (eval) line 1.
endpwent: Unsupported password function at (eval) line 1.
getgrnam("root"): Unsupported group function at (eval) line 1.
getgrgid(0): Unsupported group function at (eval) line 1.
getgrent: Unsupported group function at (eval) line 1.
setgrent: Unsupported group function at (eval) line 1.
endgrent: Unsupported group function at (eval) line 1.
getlogin: Unsupported function getlogin at (eval) line 1.
syscall(1): syscall() unimplemented at (eval) line 1.
pipe(R, W): Unsupported function pipe at (eval) line 1.
recv(STDIN, $b, 1, 0): Unsupported socket function at (eval) line 1.
send(STDERR, "x", 0): Unsupported socket function at (eval) line 1.
=== the_operands_are_evaluated_before_the_message
# kill evaluates both operands, syscall its second, select and umask
# their first; the script goes on after each eval
--- file s.skua
$n = 0;
eval { kill(9, $n++, $n++); };
print "kill: $n $@";
eval { syscall(1, $n++); };
print "syscall: $n $@";
eval { select($n++, undef, undef, 0); };
print "select: $n $@";
eval { umask($n++); }; print "umask: $n $@";
print "still running\n";
--- args
s.skua
--- stdout
kill: 2 Unsupported function kill at s.skua line 2.
syscall: 3 syscall() unimplemented at s.skua line 4.
select: 4 select not implemented at s.skua line 6.
umask: 5 Unsupported function umask at s.skua line 8.
still running
=== readlink_and_the_link_set_id_and_sticky_tests_answer_quietly
# -l, -u and -g are false after a status, undef without one; -k is false
# without asking; readlink is undef. A symbolic link is no link here.
--- file f
text
--- file s.skua
$l = readlink("f"); print "readlink: ", defined($l) ? "defined" : "undef", "\n";
for $f ("f", "link", "missing") {
  for $t ("l", "u", "g", "k") {
    $r = eval "-$t \$f";
    print "-$t $f: ", defined($r) ? "'$r'" : "undef", "\n";
  }
}
--- symlink link f
--- args
s.skua
--- stdout
readlink: undef
-l f: ''
-u f: ''
-g f: ''
-k f: ''
-l link: ''
-u link: ''
-g link: ''
-k link: ''
-l missing: undef
-u missing: undef
-g missing: undef
-k missing: ''
=== uncaught_fork_ends_the_program
--- file s.skua
print "before\n";
fork;
print "after\n";
--- args
s.skua
--- stdout
before
--- stderr
Unsupported function fork at s.skua line 2.
--- status
255
=== uncaught_waitpid_ends_the_program
--- file s.skua
print "before\n";
waitpid(1, 0);
print "after\n";
--- args
s.skua
--- stdout
before
--- stderr
Unsupported function wait at s.skua line 2.
--- status
255
=== uncaught_chown_ends_the_program
--- file s.skua
print "before\n";
chown(0, 0, "f");
print "after\n";
--- args
s.skua
--- stdout
before
--- stderr
Unsupported function chown at s.skua line 2.
--- status
255
=== uncaught_msgrcv_ends_the_program
--- file s.skua
print "before\n";
msgrcv(1, $m, 3, 4, 5);
print "after\n";
--- args
s.skua
--- stdout
before
--- stderr
System V IPC is not implemented on this machine at s.skua line 2.
--- status
255
=== uncaught_setpriority_ends_the_program
--- file s.skua
print "before\n";
setpriority(0, 0, 10);
print "after\n";
--- args
s.skua
--- stdout
before
--- stderr
The setpriority() function is unimplemented on this machine at s.skua line 2.
--- status
255
=== uncaught_flock_ends_the_program
--- file s.skua
print "before\n";
flock(STDOUT, 2);
print "after\n";
--- args
s.skua
--- stdout
before
--- stderr
The flock() function is unimplemented on this machine at s.skua line 2.
--- status
255
=== uncaught_socket_ends_the_program
--- file s.skua
print "before\n";
socket(S, 1, 1, 0);
print "after\n";
--- args
s.skua
--- stdout
before
--- stderr
Unsupported socket function at s.skua line 2.
--- status
255
=== uncaught_select_ends_the_program
--- file s.skua
print "before\n";
select(undef, undef, undef, 0.5);
print "after\n";
--- args
s.skua
--- stdout
before
--- stderr
select not implemented at s.skua line 2.
--- status
255
=== uncaught_getpwuid_ends_the_program
--- file s.skua
print "before\n";
getpwuid($<);
print "after\n";
--- args
s.skua
--- stdout
before
--- stderr
Unsupported password function at s.skua line 2.
--- status
255
=== uncaught_getgrent_ends_the_program
--- file s.skua
print "before\n";
getgrent;
print "after\n";
--- args
s.skua
--- stdout
before
--- stderr
Unsupported group function at s.skua line 2.
--- status
255
=== uncaught_getlogin_ends_the_program
--- file s.skua
print "before\n";
getlogin;
print "after\n";
--- args
s.skua
--- stdout
before
--- stderr
Unsupported function getlogin at s.skua line 2.
--- status
255
=== uncaught_syscall_ends_the_program
--- file s.skua
print "before\n";
syscall(20);
print "after\n";
--- args
s.skua
--- stdout
before
--- stderr
syscall() unimplemented at s.skua line 2.
--- status
255
=== uncaught_pipe_ends_the_program
--- file s.skua
print "before\n";
pipe(R, W);
print "after\n";
--- args
s.skua
--- stdout
before
--- stderr
Unsupported function pipe at s.skua line 2.
--- status
255
=== a_failed_system_call_among_the_operands_gives_the_exit_status
# the open of a missing file leaves ENOENT (2) as the error number
--- file s.skua
chown(1, 1, open(F, "<missing"));
--- args
s.skua
--- stderr
Unsupported function chown at s.skua line 1.
--- status
2
