File tests, -T/-B and the status cache behind the `_` handle. The type,
size and permission letters are checked against Python's os.stat and
os.access (the system's own access check) on the same files; files and
nodes the runner makes are owned by whoever runs the tests, so the answers
are the same for root and for an ordinary user, except for the files
without rights, which have their own root-aware case.
=== every_type_size_and_permission_letter_over_every_kind_of_file
# a directory's size depends on the file system: "-" stands for it
--- file text.txt
hello
world
--- file empty
--- file run.sh
#!/bin/sh
exit 0
--- file bin escaped noeol
a\0b
--- file sjis.txt escaped
\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\x5c\x8e\xa6
--- dir dir
--- symlink link text.txt
--- symlink dangling nowhere
--- fifo fifo
--- socket sock
--- chmod text.txt 0644
--- chmod empty 0600
--- chmod run.sh 0755
--- chmod bin 0640
--- chmod sjis.txt 0644
--- chmod dir 0750
--- chmod fifo 0600
--- chmod sock 0700
--- file t.skua
@letters = ('e', 'f', 'd', 's', 'z', 'r', 'w', 'x', 'o', 'R', 'W', 'X', 'O', 'p', 'S', 'c', 'b');
for $f (@ARGV) {
  $line = $f . ':';
  for $t (@letters) {
    $r = eval "-$t \$f";
    $r = '-' if $t eq 's' && defined($r) && -d $f;
    $line .= !defined($r) ? ' u' : $t eq 's' ? " $r" : $r ? " $t" : ' .';
  }
  print $line, "\n";
}
--- args
t.skua text.txt empty dir missing link dangling fifo sock run.sh bin sjis.txt
--- stdout
text.txt: e f . 12 . r w . o R W . O . . . .
empty: e f . 0 z r w . o R W . O . . . .
dir: e . d - . r w x o R W X O . . . .
missing: u u u u u u u u u u u u u u u u u
link: e f . 12 . r w . o R W . O . . . .
dangling: u u u u u u u u u u u u u u u u u
fifo: e . . 0 z r w . o R W . O p . . .
sock: e . . 0 z r w x o R W X O . S . .
run.sh: e f . 17 . r w x o R W X O . . . .
bin: e f . 3 . r w . o R W . O . . . .
sjis.txt: e f . 13 . r w . o R W . O . . . .
--- oracle
python3 - text.txt empty dir missing link dangling fifo sock run.sh bin sjis.txt <<'PY'
import os, stat, sys
for f in sys.argv[1:]:
    try:
        s = os.stat(f)
    except OSError:
        print(f + ':' + ' u' * 17)
        continue
    m = s.st_mode
    def yes(c, t): return ' ' + c if t else ' .'
    def can(mode, eff): return os.access(f, mode, effective_ids=eff)
    print(f + ':' + ' e' + yes('f', stat.S_ISREG(m)) + yes('d', stat.S_ISDIR(m))
          + (' -' if stat.S_ISDIR(m) else ' %d' % s.st_size) + yes('z', s.st_size == 0)
          + yes('r', can(os.R_OK, True)) + yes('w', can(os.W_OK, True)) + yes('x', can(os.X_OK, True))
          + yes('o', s.st_uid == os.geteuid()) + yes('R', can(os.R_OK, False)) + yes('W', can(os.W_OK, False))
          + yes('X', can(os.X_OK, False)) + yes('O', s.st_uid == os.getuid()) + yes('p', stat.S_ISFIFO(m))
          + yes('S', stat.S_ISSOCK(m)) + yes('c', stat.S_ISCHR(m)) + yes('b', stat.S_ISBLK(m)))
PY
=== a_character_device
# /dev/null belongs to root, so only the letters that do not depend on
# the user are shown
--- args
-e 'for $t ("e", "f", "d", "s", "z", "r", "w", "x", "p", "S", "c", "b") { $r = eval "-$t \"/dev/null\""; print " $t=$r"; } print "\n";'
--- stdout
 e=1 f= d= s=0 z=1 r=1 w=1 x= p= S= c=1 b=
--- oracle
python3 -c '
import os, stat
s = os.stat("/dev/null"); m = s.st_mode
def b(t): return "1" if t else ""
print(" e=1 f=%s d=%s s=%d z=%s r=%s w=%s x=%s p=%s S=%s c=%s b=%s" % (b(stat.S_ISREG(m)), b(stat.S_ISDIR(m)),
  s.st_size, b(s.st_size == 0), b(os.access("/dev/null", os.R_OK)), b(os.access("/dev/null", os.W_OK)),
  b(os.access("/dev/null", os.X_OK)), b(stat.S_ISFIFO(m)), b(stat.S_ISSOCK(m)), b(stat.S_ISCHR(m)), b(stat.S_ISBLK(m))))'
=== files_without_rights_follow_the_ids
# root reads and writes everything and executes only what has an execute
# bit; anyone else gets the owner's bits of a file it owns. Both the
# effective (-r -w -x) and the real (-R -W -X) forms; -T must read.
--- file locked
secret
--- file readonly
text
--- chmod locked 0000
--- chmod readonly 0444
--- file t.skua
$root = $> == 0;
%want = ('locked', $root ? 'r w . R W . T' : '. . . . . . u', 'readonly', $root ? 'r w . R W . T' : 'r . . R . . T');
for $f ('locked', 'readonly') {
  @r = ();
  for $t ('r', 'w', 'x', 'R', 'W', 'X', 'T') {
    $r = eval "-$t \$f";
    push(@r, !defined($r) ? 'u' : $r ? $t : '.');
  }
  $got = join(' ', @r);
  print $got eq $want{$f} ? "$f follows the ids\n" : "$f: $got, not $want{$f}\n";
  print "$f exists with ", -s $f, " bytes\n";
}
--- args
t.skua
--- stdout
locked follows the ids
locked exists with 7 bytes
readonly follows the ids
readonly exists with 5 bytes
=== text_and_binary_over_every_kind_of_file
# at most 512 bytes are looked at: a zero byte is binary, and so is more
# than one odd byte in ten (0xFF and the control bytes other than BS, TAB,
# LF, FF, CR and ESC); Shift-JIS text is text. An empty file, a named pipe
# without a writer and /dev/null are both; a directory is only binary.
--- file text.txt
hello
--- file empty
--- file bin escaped noeol
a\0b
--- file sjis.txt escaped
\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\x5c\x8e\xa6
--- dir dir
--- fifo fifo
--- symlink link text.txt
--- symlink dangling nowhere
--- file tb.skua
open(F, '>late_zero'); print F 'a' x 512, "\0"; close(F);
open(F, '>early_zero'); print F 'a' x 511, "\0"; close(F);
open(F, '>tenth_odd'); print F 'abcdefghi', "\x01"; close(F);
open(F, '>fifth_odd'); print F 'abcdefgh', "\xff\x1f"; close(F);
open(F, '>controls'); print F "\b\t\n\f\r\e" x 10; close(F);
for $f (@ARGV) {
  $t = -T $f;
  $b = -B $f;
  print "$f: ", defined($t) ? ($t ? 'T' : '.') : 'u', defined($b) ? ($b ? 'B' : '.') : 'u', "\n";
}
--- args
tb.skua text.txt empty dir bin sjis.txt late_zero early_zero tenth_odd fifth_odd controls fifo link dangling missing /dev/null
--- stdout
text.txt: T.
empty: TB
dir: .B
bin: .B
sjis.txt: T.
late_zero: T.
early_zero: .B
tenth_odd: T.
fifth_odd: .B
controls: T.
fifo: TB
link: T.
dangling: uu
missing: uu
/dev/null: TB
=== text_test_of_a_handle_reads_its_buffer_from_the_start
# the bytes already read count; a handle read to its end has an empty
# buffer, which is both; `_` repeats the handle or the name examined last;
# standard input is looked at and still read whole afterwards
--- file zero_first escaped
\0binary head
text after it
and more
--- file text.txt
just text
--- stdin
plain input
--- file s.skua
open(F, 'zero_first'); $line = <F>; $line = <F>;
print 'after reading: ', (-B F ? 'B' : '.'), (-T F ? 'T' : '.'), "\n";
print '_ is the handle: ', (-B _ ? 'B' : '.'), "\n";
@rest = <F>;
print 'at the end: ', (-B F ? 'B' : '.'), (-T F ? 'T' : '.'), "\n";
print 'a name: ', (-T 'text.txt' ? 'T' : '.'), ', _ is the name: ', (-T _ ? 'T' : '.'), (-B _ ? 'B' : '.'), "\n";
print 'stdin: ', (-T STDIN ? 'T' : '.'), ' then ', <STDIN>;
--- args
s.skua
--- stdout
after reading: B.
_ is the handle: B
at the end: BT
a name: T, _ is the name: T.
stdin: T then plain input
=== tests_of_an_unopened_handle_are_undef_and_warn_with_w
--- file s.skua
$! = 0;
$r = -T NOPE; print defined($r) ? "defined\n" : "undef: $!\n";
$r = -e NOPE; print defined($r) ? "defined\n" : "undef\n";
$r = stat(NOPE); print defined($r) ? "defined\n" : "undef\n";
--- args
-w s.skua
--- stdout
undef: Bad file descriptor
undef
undef
--- stderr
Test on unopened file <NOPE> at s.skua line 2.
Stat on unopened file <NOPE> at s.skua line 3.
=== tests_of_an_unopened_handle_are_quiet_without_w
--- file s.skua
$r = -T NOPE; print defined($r) ? "defined\n" : "undef\n";
$r = -s NOPE; print defined($r) ? "defined\n" : "undef\n";
--- args
s.skua
--- stdout
undef
undef
=== the_underscore_handle_reuses_the_last_status
# the status of "f" is read once: after the file is gone, `_` still
# knows its size; a failed status leaves `_` undefined; stat(_) reuses it
--- file f
12345
--- file g
1
--- file s.skua
$r = -e _; print defined($r) ? "defined\n" : "nothing examined yet\n";
print -e 'f' && -s _, "\n";
unlink('f');
print 'gone, but _ says ', -s _, ' bytes, a ', (-f _ ? 'file' : 'something else'), "\n";
$r = -f 'f'; print defined($r) ? "defined\n" : "now undef\n";
$r = -s _; print defined($r) ? "defined\n" : "_ undef too\n";
-e 'g';
@s = stat(_);
print "stat(_) of g: size $s[7]\n";
open(H, 'g');
print 'a handle: ', -s H, ' bytes, and _: ', -s _, "\n";
--- args
s.skua
--- stdout
nothing examined yet
6
gone, but _ says 6 bytes, a file
now undef
_ undef too
stat(_) of g: size 2
a handle: 2 bytes, and _: 2
=== link_tests_need_an_lstat_and_a_name
--- file f
x
--- file s.skua
stat('f');
eval '-l _;'; print $@;
lstat('f');
print "after lstat: '", -l _, "'\n";
eval '-l STDIN;'; print $@;
-l 'f';
print "after -l: '", -l _, "'\n";
--- args
s.skua
--- stdout
The stat preceding -l _ wasn't an lstat at (eval) line 1.
after lstat: ''
You can't use -l on a filehandle at (eval) line 1.
after -l: ''
=== ages_count_days_back_from_the_start_time
# utime sets the times relative to $^T; assigning $^T moves the base
--- file f
x
--- file s.skua
utime($^T - 2 * 86400, $^T - 43200, 'f');
print -A 'f', ' ', -M 'f', "\n";
print -C 'f' <= 0 && -C 'f' > -1 ? "changed just now\n" : "changed long ago\n";
$^T += 86400;
print -M 'f', "\n";
$r = -M 'missing'; print defined($r) ? "defined\n" : "undef\n";
--- args
s.skua
--- stdout
2 0.5
changed just now
1.5
undef
=== terminal_test_of_handles_names_and_numbers
# stdout is a pipe; a name that is no handle is read as a descriptor
# number when it starts with a digit
--- stdin-tty
--- args
-e 'for $h ("STDIN", "STDOUT", "0", "1", "NOPE") { $r = -t $h; print "$h:", defined($r) ? ($r ? "tty" : "no") : "undef", " "; } $r = -t; print -t STDIN ? "bare:tty " : "bare:no ", $r ? "default:tty\n" : "default:no\n";'
--- stdout
STDIN:tty STDOUT:no 0:tty 1:no NOPE:undef bare:tty default:tty
=== terminal_test_without_a_terminal
--- args
-e '$r = -t; print $r ? "tty\n" : "no tty\n";'
--- stdout
no tty
