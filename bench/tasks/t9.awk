# T9: join the log with the table of path owners: every log line whose
# path has an owner prints the path, its owner and the response size.
NR == FNR { owner[$1] = $2; next }
$6 in owner { print $6, owner[$6], $9 }
