-P: the script runs through the stream editor with cpppp.sed (found along
the library directories) and the C preprocessor, which defines MSDOS. The
"#" comment lines become empty lines, so line numbers stay those of the
script. The cases that run the pipeline need sed and cpp and are skipped
where those are not installed.

=== defines_and_conditionals
# the name has a blank and a "|": it reaches the editor as one file name
--- requires
sed cpp
--- copy lib/cpppp.sed
lib/cpppp.sed
--- env
SKUALIB=lib
--- file "a b|c.qz"
#!skua
# a comment line
#define GREETING "hello"
#ifdef MSDOS
print GREETING, "\n";
#else
print "not here\n";
#endif
#ifndef MSDOS
print "nor here\n";
#endif
warn "w";
--- args
-P "a b|c.qz"
--- stdout
hello
--- stderr
w at a b|c.qz line 12.
=== include_through_dash_i
# -I is both a library directory (cpppp.sed is found there) and a
# directory the preprocessor searches for #include
--- requires
sed cpp
--- copy inc/cpppp.sed
lib/cpppp.sed
--- file inc/greet.h
#define WHO "world"
--- file s.qz
#include "greet.h"
print "hello ", WHO, "\n";
--- args
-Iinc -P s.qz
--- stdout
hello world
=== extract_by_the_editor
# with -x the editor drops the lines before the first "#" line
--- requires
sed cpp
--- copy cpppp.sed
lib/cpppp.sed
--- file s.qz
leading text
#!skua
#define N 3
print N + 1, "\n";
--- args
-x -P s.qz
--- stdout
4
=== from_dash_e
--- requires
sed cpp
--- copy cpppp.sed
lib/cpppp.sed
--- args
-P -e "#define X 7" -e "print X * 6, qq(\n);"
--- stdout
42
=== data_after_end
# the rest of the preprocessed text (macros expanded there too) stays
# readable through DATA
--- requires
sed cpp
--- copy cpppp.sed
lib/cpppp.sed
--- file s.qz
#define ONE "one"
print ONE, "\n";
print while <DATA>;
close(DATA);
__END__
ONE
--- args
-P s.qz
--- stdout
one
"one"
=== missing_script
--- args
-P nofile
--- stderr
Can't open skua script "nofile": No such file or directory
--- status
2
