Code compiled at run time and freed again takes the hidden arrays of its
foreach loops out of the main package with it, also where a split fills
the array directly.
=== repeated_eval_keeps_the_symbol_count_flat
--- file s.qz
sub hidden { scalar(grep(/^_GEN_/, keys %_main)); }
# texts in variables: compiled and freed on every run
$split = 'foreach $w (split(/ /, "a b")) { $z .= $w }';
$list = 'foreach $w ("c", "d") { $z .= $w }';
sub run { eval $split; eval $list; }
&run; &run;
$before = &hidden;
&run; &run; &run; &run;
$after = &hidden;
warn $before == $after ? "flat $z\n" : "grows $before $after\n";
--- args
s.qz
--- stderr
flat abcdabcdabcdabcdabcdabcd
