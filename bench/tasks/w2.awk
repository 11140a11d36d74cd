# W2: a million lines into an array, then its size, its last element and
# one from the middle (awk counts from 1).
{ lines[NR] = $0 }
END { print NR, lines[NR]; print lines[500001] }
