Linux opens a directory for reading; the interpreter does not take one for
a file: open gives false with EISDIR ("Is a directory"), and a directory in
@ARGV is the failed open that <> reports before it goes on.
=== open_of_a_directory_fails_with_eisdir
--- dir d
--- args
-e 'for $spec ("d", "<d", "+<d", ">d", ">>d") { print "$spec: ", open(F, $spec) ? "opened" : "failed", " [$!]\n"; }'
--- stdout
d: failed [Is a directory]
<d: failed [Is a directory]
+<d: failed [Is a directory]
>d: failed [Is a directory]
>>d: failed [Is a directory]
=== a_directory_in_argv_is_reported_and_skipped
--- dir d
--- file a.txt
a line
--- args
-ne 'print;' d a.txt
--- stdout
a line
--- stderr
Can't open d: Is a directory
=== inplace_edit_skips_a_directory
--- dir d
--- file a.txt
old
--- args
-pi.bak -e 's/old/new/;' d a.txt
--- stderr
Can't open d: Is a directory
--- file-after a.txt
new
--- file-after a.txt.bak
old
--- absent-after d.bak
