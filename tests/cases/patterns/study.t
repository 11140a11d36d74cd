study: its result, and that matches give the same answers on a studied
subject (the study tables only speed the search up), also after the
subject changed, after another scalar was studied, with /i, and for a
subject too long for the tables.
=== results
--- file s.qz
$e = ""; print study($e), "\n";
$x = "abc"; print study($x), "\n";
$_ = "defg"; $r = study; print "$r\n";
--- args
s.qz
--- stdout
0
1
1
=== studied_lines_filter_like_grep
--- file in.txt
a needle here
nothing
needles and NEEDLE
no nee dle
--- args
-ne 'study; print if /needle/; print "i:$_" if /NEEDLE/i; print "r:$_" if /e+dle/;' in.txt
--- stdout
a needle here
i:a needle here
r:a needle here
needles and NEEDLE
i:needles and NEEDLE
r:needles and NEEDLE
--- oracle
awk '/needle/ {print} tolower($0) ~ /needle/ {print "i:" $0} /e+dle/ {print "r:" $0}' in.txt
=== same_answers_after_changes
--- file s.qz
$_ = "hello world"; study;
print /wor/ ? "y" : "n", /xyz/ ? "y" : "n", /WOR/i ? "y" : "n", /^hel/ ? "y" : "n", "\n";
@m = /o/g; print scalar(@m), "\n";
$_ = "xyz"; print /y/ ? "y" : "n", /wor/ ? "y" : "n", "\n";
$a = "foo"; study $a; $b = "bar"; study $b; print $a =~ /o/ ? "y" : "n", $b =~ /r/ ? "y" : "n", "\n";
--- args
s.qz
--- stdout
ynyy
2
yn
yy
=== long_subject_stays_unstudied_with_the_same_answers
--- file s.qz
$x = "a" x 40000; $x .= "needle";
print study($x), ($x =~ /needle/) ? "y" : "n", ($x =~ /nodle/) ? "y" : "n", "\n";
--- args
s.qz
--- stdout
1yn
