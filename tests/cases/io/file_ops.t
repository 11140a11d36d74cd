unlink, chmod, utime, rename, mkdir, rmdir and truncate: what each
answers, what it leaves on disk and what $! says when it fails. The list
operators count the names they processed. A name holding a zero byte is
refused (the system would take a shorter name: "a\0b" would be "a").
=== unlink_counts_and_never_removes_a_directory
# a directory is skipped (root is guarded from unlinking one; anyone else
# is refused by the system), and $! says why; a link to a directory and a
# dangling link go, and what they point at stays
--- file a
1
--- file b
2
--- dir dir
--- dir target
--- symlink to_dir target
--- symlink dangling nowhere
--- args
-e '$n = unlink("a", "dir", "b"); print "$n [$!]\n"; print unlink("to_dir", "dangling", "missing"), "\n"; print -d "target" ? "target kept\n" : "target gone\n";'
--- stdout
2 [Is a directory]
2
target kept
--- absent-after a
--- absent-after b
--- absent-after to_dir
--- absent-after dangling
=== unlink_refuses_a_name_with_a_zero_byte
--- file a
kept
--- args
-e '$n = unlink("a\0b"); print "$n [$!]\n"; $_ = "a"; $n = unlink; print "$n\n";'
--- stdout
0 [Invalid argument]
1
--- absent-after a
=== chmod_and_utime_count_the_names_they_changed
--- file a
x
--- file b
y
--- args
-e 'print chmod(0600, "a", "missing", "b"), " "; print chmod(0600), " "; print utime(1, 2), " ", utime(1, 2, "a", "gone"), "\n"; @s = stat("a"); print $s[2] & 0777, " $s[8] $s[9]\n";'
--- stdout
2 0 0 1
384 1 2
=== rename_mkdir_and_rmdir_answer_one_or_zero
--- file old
content
--- file full/inside
x
--- args
-e 'print rename("old", "new"), rename("old", "other"), " [$!]\n"; print mkdir("d", 0700), mkdir("d", 0700), " [$!]\n"; @s = stat("d"); print $s[2] & 0777, "\n"; print rmdir("full"), " [$!]\n"; $_ = "d"; $r = rmdir; print $r, rmdir("d"), "\n"; print rename("new", "x\0y"), " [$!]\n";'
--- stdout
10 [No such file or directory]
10 [File exists]
448
0 [Directory not empty]
10
0 [Invalid argument]
--- file-after new
content
--- absent-after old
--- absent-after d
=== truncate_cuts_or_extends_a_file_by_name_or_handle
# a handle's buffered output goes out first
--- file long
0123456789
--- file short
ab
--- file rw
abcdef
--- args
-e 'print truncate("long", 4), truncate("short", 5), "\n"; open(W, ">w"); print W "written"; print truncate(W, 3), "\n"; close(W); open(F, "+<rw"); print truncate(F, 2), "\n"; close(F); $r = truncate("missing", 1); print defined($r) ? "defined" : "undef", " [$!]\n"; $r = truncate(NOPE, 1); print defined($r) ? "defined" : "undef", " [$!]\n";'
--- stdout
11
1
1
undef [No such file or directory]
undef [Bad file descriptor]
--- file-after long noeol
0123
--- file-after short escaped noeol
ab\n\0\0
--- file-after w noeol
wri
--- file-after rw noeol
ab
