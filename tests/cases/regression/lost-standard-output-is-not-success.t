Output that cannot be written out is never reported as success: at the
end every output still open (STDOUT included) is written out and closed, a
failure is reported with "Warning: unable to close filehandle %s
properly.", and the exit status is the error number (ENOSPC 28 for
/dev/full, EBADF 9 for a closed standard output), unless the script chose
a status of its own.
=== standard_output_on_a_full_device
--- args
-e 'print "x\n";'
--- stdout-to /dev/full
--- stderr
Warning: unable to close filehandle STDOUT properly.
--- status
28
=== output_lost_during_the_run_is_reported_at_the_end
# the buffer fills and fails while the script runs on; the script ignores
# what print returned
--- args
-e 'print "x" x 5000, "\n"; print STDERR "still running\n";'
--- stdout-to /dev/full
--- stderr
still running
Warning: unable to close filehandle STDOUT properly.
--- status
28
=== closed_standard_output
# the -e file must not take descriptor 1 and swallow the output
--- args
-e 'print "x\n"; print STDERR "after\n";'
--- stdout-to closed
--- stderr
after
Warning: unable to close filehandle STDOUT properly.
--- status
9
=== standard_output_reopened_on_a_full_device
--- args
-e 'open(STDOUT, ">/dev/full") || die "open: $!\n"; print "lost\n";'
--- stderr
Warning: unable to close filehandle STDOUT properly.
--- status
28
=== a_handle_left_open_at_the_end
--- args
-e 'open(F, ">/dev/full") || die "open: $!\n"; print F "lost\n"; print "kept\n";'
--- stdout
kept
--- stderr
Warning: unable to close filehandle F properly.
--- status
28
=== an_exit_status_of_the_script_is_kept
--- args
-e 'print "x\n"; exit 3;'
--- stdout-to /dev/full
--- stderr
Warning: unable to close filehandle STDOUT properly.
--- status
3
=== output_that_reaches_its_file_ends_with_status_0
--- args
-e 'open(F, ">f.txt") || die "open: $!\n"; print F "kept\n"; print "done\n";'
--- stdout
done
--- file-after f.txt
kept
