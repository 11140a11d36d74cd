The -a switch: with -n or -p each line is split at white space into @F.
=== a_splits_into_fields
# -a: @F holds the fields split at white space
--- file in.txt
alice 30 paris
bob 25 rome
--- args
-ane 'print $F[2], " ", $F[0], "\n";' in.txt
--- stdout
paris alice
rome bob
--- oracle
awk '{print $3, $1}' in.txt
