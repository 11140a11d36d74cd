A hash key is held next to its entry, but only the key's own bytes count
against the default mode's 65,536-byte allocation limit: the longest string
the mode can hold is still a key, and keys gives it back whole.
=== longest_string_is_a_key
--- args
-e '$k = "x" x 32767; $k .= $k; $h{$k} = 1; $h{"short"} = 2; @k = sort keys %h; print length($k[0]), " ", length($k[1]), " $h{$k}\n"; delete $h{$k}; print join(",", keys %h), "\n";'
--- stdout
5 65534 1
short
