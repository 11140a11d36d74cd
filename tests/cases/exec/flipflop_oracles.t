Flip-flops over input lines against the range addresses of sed and awk.
Until patterns exist, "contains x" is written index($_, "x") >= 0; sed's
/x/ and awk's /x/ mean the same for a plain letter. A flip-flop tests its
end condition on the line that opened it (as awk's range does, not sed's),
so the sed cases use input where no opening line also closes the range.
=== flipflop_by_content_like_sed
--- file in.txt
one
start a
two
end b
three
again a
four
close b
five
--- args
-ne 'print if index($_, "a") >= 0 .. index($_, "b") >= 0;' in.txt
--- stdout
start a
two
end b
again a
four
close b
--- oracle
sed -n '/a/,/b/p' in.txt
=== flipflop_closes_on_its_opening_line_like_awk
# "ab" opens and closes the range at once; sed would stay open to "b"
--- file in.txt
x
ab
y
b
z
--- args
-ne 'print if index($_, "a") >= 0 .. index($_, "b") >= 0;' in.txt
--- stdout
ab
--- oracle
awk 'index($0, "a") > 0, index($0, "b") > 0' in.txt
=== flipflop_on_line_numbers_like_sed
# constant operands compare with $. of the handle last read
--- file in.txt
l1
l2
l3
l4
l5
l6
--- args
-ne 'print if 2 .. 4;' in.txt
--- stdout
l2
l3
l4
--- oracle
sed -n '2,4p' in.txt
=== flipflop_values_count_and_mark_the_end
--- file in.txt
a
b
c
d
--- args
-ne 'print $., ":", scalar($. == 2 .. $. == 3), "\n";' in.txt
--- stdout
1:
2:1
3:2E0
4:
