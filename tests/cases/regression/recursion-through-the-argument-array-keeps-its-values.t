A subroutine that recurses with `$_[0]` and an expression of it: the
expression's result is handed to the inner call as a value of its own, so
the inner call working out the same expression again cannot change the
outer call's `$_[0]`. Variables and elements are still aliased.
=== fib_through_the_argument_array
--- file s.qz
sub fib { $_[0] < 2 ? $_[0] : &fib($_[0] - 1) + &fib($_[0] - 2); }
print &fib(15), "\n";
sub f { $_[0] <= 0 ? 0 : $_[0] + &g($_[0] - 1); }
sub g { $_[0] <= 0 ? 0 : $_[0] * 2 + &f($_[0] - 1); }
print &f(10), "\n";
sub down { local($d) = $_[0]; $d ? &down($_[0] - 1) . $_[0] : "|"; }
print &down(9), "\n";
--- args
s.qz
--- stdout
610
80
|123456789
--- oracle
python3 -c '
def fib(n): return n if n < 2 else fib(n - 1) + fib(n - 2)
def f(n): return 0 if n <= 0 else n + g(n - 1)
def g(n): return 0 if n <= 0 else n * 2 + f(n - 1)
def down(n): return down(n - 1) + str(n) if n else "|"
print(fib(15)); print(f(10)); print(down(9))'
=== variables_and_elements_stay_aliased
--- args
-e 'sub inc { $_[0]++; $_[1] .= "!"; } $x = 1; @a = ("a"); $h{k} = "h"; &inc($x, $a[0]); &inc($x + 1, $h{k}); print "$x $a[0] $h{k}\n";'
--- stdout
2 a! h!
