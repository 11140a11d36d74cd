Every way output reaches a file, run on a full disk: each ends with a
message and a non-zero status, and no original file is lost. The disk is
made full by the preloaded shim of tests/fault: writes to regular files
fail with ENOSPC (28) after SKUA_FAULT_WRITE_LIMIT bytes; standard error
and pipes are not touched.
=== print_to_standard_output_in_a_file
# the first 10 bytes fit; the end reports the rest as lost
--- file s.qz
print "0123456789abcdef\n";
--- env
LD_PRELOAD={SKUADIR}/skua_fault_write.so
SKUA_FAULT_WRITE_LIMIT=10
ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0
--- args
s.qz
--- stdout-to {SCRATCH}/out.txt
--- stderr
Warning: unable to close filehandle STDOUT properly.
--- status
28
--- file-after out.txt noeol
0123456789
=== print_to_standard_output_flushed_at_once
# with $| the failure is seen by print itself
--- file s.qz
$| = 1;
$r = print "lost\n";
print STDERR "print gave $r: $!\n";
--- env
LD_PRELOAD={SKUADIR}/skua_fault_write.so
SKUA_FAULT_WRITE_LIMIT=0
ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0
--- args
s.qz
--- stdout-to {SCRATCH}/out.txt
--- stderr
print gave 0: No space left on device
Warning: unable to close filehandle STDOUT properly.
--- status
28
--- file-after out.txt
=== print_to_a_file_left_open
--- file s.qz
open(F, ">f.txt") || die "open: $!\n";
print F "a line\n";
print F "another\n";
print "done\n";
--- env
LD_PRELOAD={SKUADIR}/skua_fault_write.so
SKUA_FAULT_WRITE_LIMIT=0
ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0
--- args
s.qz
--- stdout
done
--- stderr
Warning: unable to close filehandle F properly.
--- status
28
--- file-after f.txt
=== close_reports_the_failed_write
--- file s.qz
open(F, ">f.txt") || die "open: $!\n";
print F "x" x 50;
close(F) || die "close: $!\n";
print "not reached\n";
--- env
LD_PRELOAD={SKUADIR}/skua_fault_write.so
SKUA_FAULT_WRITE_LIMIT=10
ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0
--- args
s.qz
--- stderr
close: No space left on device
--- status
28
--- file-after f.txt noeol
xxxxxxxxxx
=== a_reopen_that_loses_output
# the old output of F cannot be written out when F is opened again
--- file s.qz
open(F, ">f.txt") || die "open: $!\n";
print F "lost\n";
open(F, "<s.qz") || die "reopen: $!\n";
print "reopened\n";
--- env
LD_PRELOAD={SKUADIR}/skua_fault_write.so
SKUA_FAULT_WRITE_LIMIT=0
ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0
--- args
s.qz
--- stdout
reopened
--- stderr
Warning: unable to close filehandle F properly.
--- status
28
=== inplace_edit_keeps_the_original
--- file s.qz
s/old/new/;
--- file a.txt
old text
--- env
LD_PRELOAD={SKUADIR}/skua_fault_write.so
SKUA_FAULT_WRITE_LIMIT=0
ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0
--- args
-pi.bak s.qz a.txt
--- stderr
Can't do inplace edit on a.txt: No space left on device, <> line 1.
--- status
28
--- file-after a.txt
old text
--- absent-after a.txt.bak
=== the_e_script_file_cannot_be_written
# a script cut short must never run
--- env
LD_PRELOAD={SKUADIR}/skua_fault_write.so
SKUA_FAULT_WRITE_LIMIT=5
ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0
--- args
-e 'open(F, ">ran.txt"); print "ran\n";'
--- stderr
Cannot open temporary file.
--- status
28
--- absent-after ran.txt
=== the_same_scripts_with_room_on_the_disk
# the shim with a limit that is never reached changes nothing
--- file s.qz
open(F, ">f.txt") || die "open: $!\n";
print F "a line\n";
close(F) || die "close: $!\n";
print "done\n";
--- env
LD_PRELOAD={SKUADIR}/skua_fault_write.so
SKUA_FAULT_WRITE_LIMIT=100000
ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0
--- args
s.qz
--- stdout
done
--- file-after f.txt
a line
