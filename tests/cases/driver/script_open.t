Finding and opening the script: plain file names, the -S search along PATH,
and the fatal messages whose exit status is the error number of the failed call.

=== missing_script
--- args
nofile
--- stderr
Can't open skua script "nofile": No such file or directory
--- status
2

=== directory_as_script
# opening a directory is refused with EISDIR (21) instead of reading it as empty
--- dir adir
--- args
adir
--- stderr
Can't open skua script "adir": Is a directory
--- status
21

=== path_through_a_plain_file
--- file afile
text
--- args
afile/x
--- stderr
Can't open skua script "afile/x": Not a directory
--- status
20

=== script_opens_and_arguments_follow
--- file s.sk
1;
--- args
s.sk -v nofile
--- status
0

=== search_does_not_look_in_current_directory
# "here" exists in the current directory, which PATH does not name;
# the failed stat of bin/here leaves ENOENT
--- dir bin
--- file here
1;
--- env
PATH={SCRATCH}/bin
--- args
-S here
--- stderr
Can't execute here.
--- status
2

=== search_status_is_last_failed_stat
# afile/nosuch is probed last and fails with ENOTDIR (20)
--- dir bin
--- file afile
text
--- env
PATH={SCRATCH}/bin:{SCRATCH}/afile
--- args
-S nosuch
--- stderr
Can't execute nosuch.
--- status
20

=== search_empty_entry_tests_bare_name
--- dir bin
--- file here
1;
--- env
PATH={SCRATCH}/bin::{SCRATCH}/nodir
--- args
-S here
--- status
0

=== search_skipped_when_name_has_slash
# bin/found is on PATH, but a name with "/" is opened as given
--- file bin/found
1;
--- env
PATH={SCRATCH}/bin
--- args
-S ./found
--- stderr
Can't open skua script "./found": No such file or directory
--- status
2

=== search_skipped_without_path
--- file here
1;
--- env-unset
PATH
--- args
-S here
--- status
0

=== search_finds_script_in_first_entry
# -x shows the found file was opened; no call failed, so the status is 255
--- file bin/found
no script line here
--- env
PATH={SCRATCH}/bin
--- args
-S -x found
--- stderr
No Skua script found in input
--- status
255

=== search_error_number_survives_later_success
# the probe of nodir/found fails with ENOENT; the later stat and open succeed
# and do not clear it, so the fatal error exits with 2
--- file bin/found
no script line here
--- env
PATH={SCRATCH}/nodir:{SCRATCH}/bin
--- args
-S -x found
--- stderr
No Skua script found in input
--- status
2
