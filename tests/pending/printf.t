Cases written for features that are not built yet; each moves into
tests/cases when its feature lands. The runner does not read this folder.
=== printf_to_handles
--- file s.qz
printf("%s-%03d|%x\n", "a", 7, 255);
printf STDERR "%5s|\n", "ab";
open(F, ">f.txt");
printf F "%d items\n", 12;
close(F);
--- args
s.qz
--- stdout
a-007|ff
--- stderr
   ab|
--- file-after f.txt
12 items
--- oracle
printf '%s-%03d|%x\n' a 7 255
