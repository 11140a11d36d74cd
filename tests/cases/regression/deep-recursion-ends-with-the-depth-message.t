Recursion that the script drives runs into the shared depth bound: the
fixed message and status 1, never a stack overflow.
=== deep_recursion_ends_with_the_depth_message
# a routine calling itself 100,000 times runs into the depth bound: the
# fixed message and status 1, never a crash; output before it is kept
--- file s.qz
print "start\n";
sub r { local($n) = @_; return $n if $n >= 100000; return &r($n + 1); }
print &r(1), "\n";
--- args
s.qz
--- stdout
start
--- stderr
Recursion too deep
--- status
1
