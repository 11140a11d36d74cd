# cpppp.sed: prepares a skua script for the C preprocessor (skua -P).
# A "#" line that is not a preprocessor directive is a comment of the
# script (the "#!" line included): it becomes an empty line, so the
# preprocessor neither rejects it nor shifts the line numbers.
/^[ 	]*#[ 	]*define[ 	]/b
/^[ 	]*#[ 	]*undef[ 	]/b
/^[ 	]*#[ 	]*include[ 	]/b
/^[ 	]*#[ 	]*if[ 	]/b
/^[ 	]*#[ 	]*ifdef[ 	]/b
/^[ 	]*#[ 	]*ifndef[ 	]/b
/^[ 	]*#[ 	]*elif[ 	]/b
/^[ 	]*#[ 	]*else[ 	]*$/b
/^[ 	]*#[ 	]*endif[ 	]*$/b
/^[ 	]*#[ 	]*line[ 	]/b
/^[ 	]*#[ 	]*error[ 	]/b
/^[ 	]*#[ 	]*pragma[ 	]/b
/^[ 	]*#/s/.*//
