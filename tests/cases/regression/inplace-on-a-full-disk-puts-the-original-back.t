In-place editing on a full disk never leaves a cut-short file where the
original stood: when the new text cannot be written out (while the script
runs, when the next file starts, at an explicit close, at the end), the
original goes back under its name from the backup, the file is named in
"Can't do inplace edit on %s: %s", the edit goes on with the next file, and
the run ends with the error number as its status. The disk is made full by
the preloaded shim of tests/fault (writes to regular files fail with ENOSPC
after SKUA_FAULT_WRITE_LIMIT bytes).
=== output_cut_short_when_the_file_is_finished
--- file s.qz
s/line/LINE/;
--- file a.txt
line 1
line 2
--- env
LD_PRELOAD={SKUADIR}/skua_fault_write.so
SKUA_FAULT_WRITE_LIMIT=10
ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0
--- args
-pi.bak s.qz a.txt
--- stderr
Can't do inplace edit on a.txt: No space left on device, <> line 2.
--- status
28
--- file-after a.txt
line 1
line 2
--- absent-after a.txt.bak
=== output_that_fails_while_the_script_runs
# each line becomes 7,000 bytes: the buffer is written (and fails) long
# before the file ends
--- file s.qz
$_ = $_ x 1000;
--- file a.txt
line 1
line 2
--- env
LD_PRELOAD={SKUADIR}/skua_fault_write.so
SKUA_FAULT_WRITE_LIMIT=100
ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0
--- args
-pi.bak s.qz a.txt
--- stderr
Can't do inplace edit on a.txt: No space left on device, <> line 2.
--- status
28
--- file-after a.txt
line 1
line 2
--- absent-after a.txt.bak
=== every_file_is_put_back_and_the_edit_goes_on
--- file s.qz
s/line/LINE/;
--- file a.txt
line a
--- file b.txt
line b
--- env
LD_PRELOAD={SKUADIR}/skua_fault_write.so
SKUA_FAULT_WRITE_LIMIT=0
ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0
--- args
-pi.bak s.qz a.txt b.txt
--- stderr
Can't do inplace edit on a.txt: No space left on device, <> line 1.
Can't do inplace edit on b.txt: No space left on device, <> line 2.
--- status
28
--- file-after a.txt
line a
--- file-after b.txt
line b
--- absent-after a.txt.bak
--- absent-after b.txt.bak
=== room_for_the_first_file_only
# "LINE 1\nLINE 2\n" is 14 bytes: a.txt is edited, b.txt keeps its original
--- file s.qz
s/line/LINE/;
--- file a.txt
line 1
line 2
--- file b.txt
line 3
--- env
LD_PRELOAD={SKUADIR}/skua_fault_write.so
SKUA_FAULT_WRITE_LIMIT=14
ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0
--- args
-pi.bak s.qz a.txt b.txt
--- stderr
Can't do inplace edit on b.txt: No space left on device, <> line 3.
--- status
28
--- file-after a.txt
LINE 1
LINE 2
--- file-after a.txt.bak
line 1
line 2
--- file-after b.txt
line 3
--- absent-after b.txt.bak
=== exit_in_the_middle_of_a_file
# the program ends while the file is open: the end puts the original back
--- file s.qz
$_ = $_ x 1000; exit if $. == 2;
--- file a.txt
line 1
line 2
line 3
--- env
LD_PRELOAD={SKUADIR}/skua_fault_write.so
SKUA_FAULT_WRITE_LIMIT=100
ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0
--- args
-pi.bak s.qz a.txt
--- stderr
Can't do inplace edit on a.txt: No space left on device at s.qz line 1, <> line 2.
--- status
28
--- file-after a.txt
line 1
line 2
line 3
--- absent-after a.txt.bak
=== explicit_close_of_the_output_tells_the_script
--- file s.qz
while (<>) {
  print;
  if (eof) {
    close(ARGVOUT) || print STDOUT "close: $!\n";
  }
}
--- file a.txt
line 1
--- env
LD_PRELOAD={SKUADIR}/skua_fault_write.so
SKUA_FAULT_WRITE_LIMIT=3
ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0
--- args
-i.bak s.qz a.txt
--- stdout
close: No space left on device
--- stderr
Can't do inplace edit on a.txt: No space left on device at s.qz line 4, <> line 1.
--- status
28
--- file-after a.txt
line 1
--- absent-after a.txt.bak
