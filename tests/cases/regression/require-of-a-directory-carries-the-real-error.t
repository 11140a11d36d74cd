require of a name that is a directory (or a file that may not be read)
keeps the fixed text "Can't locate %s in @INC", and the exit status and $!
carry the real reason: the first failure along @INC that says more than
"no such file" is kept, so a later element without the name does not hide
it. (SKUALIB puts "lib" first in @INC.)
=== require_finds_a_directory_early_in_inc
--- dir lib/d.qz
--- env
SKUALIB=lib
--- args
-e 'require "d.qz";'
--- stderr regex
Can't locate d\.qz in @INC at .* line 1\.
--- status
21
=== do_of_a_directory_says_why_in_errno
--- dir lib/d.qz
--- env
SKUALIB=lib
--- args
-e '$r = do "d.qz"; print defined($r) ? "defined" : "undef", " [$!]\n";'
--- stdout
undef [Is a directory]
=== require_of_a_name_with_a_zero_byte
--- file x.qz
1;
--- args
-e 'require "x.qz\0y";'
--- stderr regex
Can't locate x\.qz.y in @INC at .* line 1\.
--- status
22
