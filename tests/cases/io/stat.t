stat and lstat: thirteen numbers (device, inode, mode, link count, user,
group, special device, size, access, modification and change times, block
size, block count), every one at full width, compared with Python's
os.stat of the same files in the same scratch dir. lstat is a stat: there
are no symbolic links to speak of.
=== stat_fields_are_the_systems_own
--- file text.txt
some text
--- file sjis.txt escaped
\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\x5c\x8e\xa6
--- file run.sh
#!/bin/sh
--- chmod run.sh 0751
--- dir dir
--- fifo fifo
--- symlink link text.txt
--- file s.skua
for $f (@ARGV) { print "$f: ", join(' ', stat($f)), "\n"; }
print 'lstat link: ', join(' ', lstat('link')), "\n";
open(H, 'sjis.txt');
print 'handle: ', join(' ', stat(H)), "\n";
stat('run.sh');
print '_: ', join(' ', stat(_)), "\n";
--- args
s.skua text.txt sjis.txt run.sh dir fifo link
--- stdout from-oracle
--- oracle
python3 - text.txt sjis.txt run.sh dir fifo link <<'PY'
import os, sys
def fields(s):
    return ' '.join(str(v) for v in (s.st_dev, s.st_ino, s.st_mode, s.st_nlink, s.st_uid, s.st_gid, s.st_rdev,
                                     s.st_size, int(s.st_atime), int(s.st_mtime), int(s.st_ctime),
                                     s.st_blksize, s.st_blocks))
for f in sys.argv[1:]:
    print(f + ': ' + fields(os.stat(f)))
print('lstat link: ' + fields(os.stat('link')))
print('handle: ' + fields(os.stat('sjis.txt')))
print('_: ' + fields(os.stat('run.sh')))
PY
=== stat_fields_that_the_script_sets
# mode, times and size as chmod, utime and the content make them; a
# character device's special device number (1, 3)
--- file f
12345
--- file s.skua
chmod(0640, 'f');
utime(1000000000, 1234567890, 'f');
@s = stat('f');
print 'fields: ', scalar(@s), "\n";
print 'type and mode: ', $s[2] >> 12, ' ', $s[2] & 07777, "\n";
print "links $s[3], size $s[7], atime $s[8], mtime $s[9]\n";
@n = stat('/dev/null');
print 'null: ', $n[2] >> 12, ' ', $n[6], "\n";
--- args
s.skua
--- stdout
fields: 13
type and mode: 8 416
links 1, size 6, atime 1000000000, mtime 1234567890
null: 2 259
--- oracle
python3 -c '
import os
os.chmod("f", 0o640); os.utime("f", (1000000000, 1234567890))
s = os.stat("f"); n = os.stat("/dev/null")
print("fields: 13")
print("type and mode: %d %d" % (s.st_mode >> 12, s.st_mode & 0o7777))
print("links %d, size %d, atime %d, mtime %d" % (s.st_nlink, s.st_size, s.st_atime, s.st_mtime))
print("null: %d %d" % (n.st_mode >> 12, n.st_rdev))'
=== stat_in_scalar_context_and_failures
# scalar context: "1" or undef; a failed stat is the empty list, with
# the reason in $!; a name holding a zero byte is refused; an unopened
# handle has no status; without an operand stat examines $_
--- file f
x
--- file s.skua
$r = stat('f'); print "found: $r\n";
$r = stat('missing'); print defined($r) ? "defined\n" : "missing: undef\n";
@s = stat('missing'); print 'list: ', scalar(@s), " values, $!\n";
@s = stat("f\0hidden"); print 'zero byte: ', scalar(@s), " values, $!\n";
@s = stat(NOPE); print 'unopened: ', scalar(@s), " values\n";
$_ = 'f'; @s = stat; print 'default: size ', $s[7], "\n";
$r = lstat('missing'); print defined($r) ? "defined\n" : "lstat missing: undef\n";
--- args
s.skua
--- stdout
found: 1
missing: undef
list: 0 values, No such file or directory
zero byte: 0 values, Invalid argument
unopened: 0 values
default: size 2
lstat missing: undef
