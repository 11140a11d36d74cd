The search hints (required literal, implicit line anchor) only choose where
a match is tried: with them a pattern finds what it finds without them.
=== literal_of_newlines_at_the_end_matches_at_the_leftmost_place
# "\n" stands both before the final newline and at the very end: the match
# begins at the earlier place
--- args
-e '$_ = "a\n\n"; print /()\n$/ ? length($`) : "no", "\n"; s/()\n$/X/; print "[$_]\n"; $_ = "a\n\n\n"; print /(\n)\n$/ ? length($`) : "no", "\n";'
--- stdout
1
[aX
]
1
--- oracle
python3 -c 'import re; print(re.search(r"()\n$", "a\n\n").start()); print("[" + re.sub(r"()\n$", "X", "a\n\n", count=1) + "]"); print(re.search(r"(\n)\n$", "a\n\n\n").start())'
=== leading_dot_star_before_a_lone_lead_byte_at_the_end
# "." never takes a lone lead byte that ends the text: from the line start
# ".*$" cannot reach the end, but the empty match at the end is there
--- args
-e '$_ = "abc\x81"; print /.*$/ ? "match at " . length($`) : "no match", "\n"; print /(.*)$/ ? "[$1]" : "no match", "\n"; print /x*$/ ? "match at " . length($`) : "no match", "\n";'
--- env
SKUASJIS=1
--- stdout
match at 4
[]
match at 4
=== leading_dot_star_with_shift_jis_off_takes_every_byte
--- args
-e '$_ = "abc\x81"; print /.*$/ ? "match at " . length($`) . ", " . length($&) . " bytes" : "no match", "\n";'
--- env
SKUASJIS=0
--- stdout
match at 0, 4 bytes
=== leading_dot_star_in_a_group_a_back_reference_reads
# the group differs with the start, so the match is not moved to the line start
--- args
-e '$_ = "abxb"; print /(.*)x\1/ ? "[$&]" : "no match", "\n"; $_ = "ab\nzazb"; print /^.*z(\w)$/ ? "[$&]" : "no match", "\n";'
--- stdout
[bxb]
no match
--- oracle
python3 -c 'import re; m = re.search(r"(.*)x\1", "abxb"); print("[" + m.group(0) + "]"); print("no match" if not re.search(r"^.*z(\w)$", "ab\nzazb") else "?")'
=== tail_literal_ending_in_a_newline_is_tried_before_the_final_newline
# "$" stands before the last newline too, so the tail-anchored literal "a\n"
# is found one byte before the end
--- args
-e '$_ = "a\n\n"; print /(a)\n$/ ? "match at " . length($`) . ", [$1]" : "no match", "\n";'
--- stdout
match at 0, [a]
--- oracle
python3 -c 'import re; m = re.search(r"(a)\n$", "a\n\n"); print("match at %d, [%s]" % (m.start(), m.group(1)))'
