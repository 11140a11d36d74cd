Cases written for features that are not built yet (-a needs split); they
move into tests/cases when the feature lands.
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
