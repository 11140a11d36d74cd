Scripts that must not compile. Each error is reported as
"MESSAGE in file NAME at line N, WHERE" where WHERE quotes the source from the
start of the token before the one the parser stopped at (or of that token
alone when it begins its line), or says "at EOF". A script with errors never
runs: under -c it ends with "NAME had compilation errors.", otherwise with
"Execution of NAME aborted due to compilation errors.", status 255.
=== modifiers_do_not_chain
# productions: 16, 18
--- file s.qz
$x if $y if $z;
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 1, next 2 tokens "$y if"
s.qz had compilation errors.
--- status
255
=== bare_block_takes_no_modifier
# "while" after the block starts a new statement that needs "(" or "{"
# productions: 16, 33
--- file s.qz
{ 1; } while $x;
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 1, next 2 tokens "while $x"
s.qz had compilation errors.
--- status
255
=== using_at_start_of_line
# the only token on the line so far: the text from the line start
--- file s.qz
using;
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 1, next token "using"
s.qz had compilation errors.
--- status
255
=== using_inside_expression
# productions: 16
--- file s.qz
$x = using;
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 1, next 2 tokens "= using"
s.qz had compilation errors.
--- status
255
=== chained_relational_operators
# productions: 16
--- file s.qz
$a < $b < $c;
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 1, next 2 tokens "$b <"
s.qz had compilation errors.
--- status
255
=== chained_equality_operators
# productions: 16
--- file s.qz
$a == $b == $c;
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 1, next 2 tokens "$b =="
s.qz had compilation errors.
--- status
255
=== chained_range_operators
# productions: 16
--- file s.qz
1 .. 2 .. 3;
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 1, next 2 tokens "2 .."
s.qz had compilation errors.
--- status
255
=== missing_semicolon_between_statements
# the offending token is the first of its line; one error only, the
# rest of the statement is skipped up to ";"
# productions: 16
--- file s.qz
$a = 1
$b = 2;
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 2, next token "$b"
s.qz had compilation errors.
--- status
255
=== unclosed_block_at_end_of_file
# the end of the file is met after the line count has moved past the
# last line
--- file s.qz
{ 1;
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 2, at EOF
s.qz had compilation errors.
--- status
255
=== error_without_c_aborts_execution
# nothing runs: the print before the error is not executed
# productions: 16
--- file s.qz
print "ran\n";
$a = 1
$b = 2;
--- args
s.qz
--- stderr
parse error in file s.qz at line 3, next token "$b"
Execution of s.qz aborted due to compilation errors.
--- status
255
=== eleven_errors_stop_after_ten
# each error is at least three tokens after the recovery from the one
# before, so each is reported; the tenth ends compilation at once
# productions: 16
--- file s.qz
$x = 1 2;
$x = 1 2;
$x = 1 2;
$x = 1 2;
$x = 1 2;
$x = 1 2;
$x = 1 2;
$x = 1 2;
$x = 1 2;
$x = 1 2;
$x = 1 2;
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 1, next 2 tokens "1 2"
parse error in file s.qz at line 2, next 2 tokens "1 2"
parse error in file s.qz at line 3, next 2 tokens "1 2"
parse error in file s.qz at line 4, next 2 tokens "1 2"
parse error in file s.qz at line 5, next 2 tokens "1 2"
parse error in file s.qz at line 6, next 2 tokens "1 2"
parse error in file s.qz at line 7, next 2 tokens "1 2"
parse error in file s.qz at line 8, next 2 tokens "1 2"
parse error in file s.qz at line 9, next 2 tokens "1 2"
parse error in file s.qz at line 10, next 2 tokens "1 2"
s.qz has too many errors.
--- status
255
=== nine_errors_are_all_reported
# one below the limit: compilation runs to the end
# productions: 16
--- file s.qz
$x = 1 2;
$x = 1 2;
$x = 1 2;
$x = 1 2;
$x = 1 2;
$x = 1 2;
$x = 1 2;
$x = 1 2;
$x = 1 2;
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 1, next 2 tokens "1 2"
parse error in file s.qz at line 2, next 2 tokens "1 2"
parse error in file s.qz at line 3, next 2 tokens "1 2"
parse error in file s.qz at line 4, next 2 tokens "1 2"
parse error in file s.qz at line 5, next 2 tokens "1 2"
parse error in file s.qz at line 6, next 2 tokens "1 2"
parse error in file s.qz at line 7, next 2 tokens "1 2"
parse error in file s.qz at line 8, next 2 tokens "1 2"
parse error in file s.qz at line 9, next 2 tokens "1 2"
s.qz had compilation errors.
--- status
255
=== parser_stack_overflow
# the parser's stacks stop at 300 entries; each "(" holds one
--- mode default
--- file s.qz
$x = ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))));
--- args
-c s.qz
--- stderr
parser stack overflow in file s.qz at line 1, next 2 tokens "(("
s.qz had compilation errors.
--- status
255
=== parser_stack_in_wide_mode_scales_with_the_buffer_limit
# 300 entries times 32,768: the default mode's overflow compiles
--- mode wide
--- file s.qz
$x = ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))));
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== parser_stack_overflow_in_wide_mode
# the overflow comes at 9,830,400 entries (eval reports it in $@)
--- mode wide
--- file deep.qz
$n = 9830390; $t = ("(" x $n) . "1" . (")" x $n);
$r = eval "\$x = $t;"; print "[$r] [$@]\n";
$n = 9830400; $t = ("(" x $n) . "1" . (")" x $n);
$r = eval "\$x = $t;"; print "[$r] [$@]\n";
--- args
deep.qz
--- stdout
[1] []
[] [parser stack overflow in file (eval) at line 1, next 2 tokens "(("
]
=== if_requires_a_block
# productions: 16
--- file s.qz
if ($x) 1;
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 1, next 2 tokens ") 1"
s.qz had compilation errors.
--- status
255
=== else_if_is_not_elsif
# the tokens up to the next ";" are skipped without a second report
--- file s.qz
if ($x) { 1; } else if ($y) { 2; }
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 1, next 2 tokens "else if"
s.qz had compilation errors.
--- status
255
=== sub_needs_a_name
--- file s.qz
sub { 1; }
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 1, next 2 tokens "sub {"
s.qz had compilation errors.
--- status
255
=== assignment_binds_looser_than_conditional
# "$x ? $a : $b = 1" assigns to the whole conditional
--- file s.qz
$x ? $a : $b = 1;
--- args
-c s.qz
--- stderr
Illegal expression (COND_EXPR) as lvalue in file s.qz at line 1, next 2 tokens "1;"
s.qz had compilation errors.
--- status
255
=== unterminated_pattern_gives_error_token
# the scanner reports its error, then the parser reports the error token;
# the failed scan has read to the end of the line, which the second report
# quotes (where the position stands during the scan is not pinned here)
--- file s.qz
$x = /abc;
--- args
-c s.qz
--- stderr regex
Search pattern not terminated in file s\.qz at line 1, [^\n]*
parse error in file s\.qz at line 1, next 2 tokens "= /abc;\n?"
s\.qz had compilation errors\.
--- status
255
=== division_by_constant_zero
# reported when the division is reduced, with ";" already read
--- file s.qz
1 / 0;
--- args
-c s.qz
--- stderr
Illegal division by constant zero in file s.qz at line 1, next 2 tokens "0;"
s.qz had compilation errors.
--- status
255
=== modulus_of_constant_zero
--- file s.qz
1 % 0;
--- args
-c s.qz
--- stderr
Illegal modulus of constant zero in file s.qz at line 1, next 2 tokens "0;"
s.qz had compilation errors.
--- status
255
=== constant_as_lvalue
--- file s.qz
1 = 2;
--- args
-c s.qz
--- stderr
Illegal item (SINGLE) as lvalue in file s.qz at line 1, next 2 tokens "2;"
s.qz had compilation errors.
--- status
255
=== list_of_constants_as_lvalue
# each constant element of the target list is reported
--- file s.qz
(1, 2) = (3, 4);
--- args
-c s.qz
--- stderr
Illegal item (SINGLE) as lvalue in file s.qz at line 1, next 2 tokens ");"
Illegal item (SINGLE) as lvalue in file s.qz at line 1, next 2 tokens ");"
s.qz had compilation errors.
--- status
255
=== constant_in_target_list
--- file s.qz
($a, 1) = (3, 4);
--- args
-c s.qz
--- stderr
Illegal item (SINGLE) as lvalue in file s.qz at line 1, next 2 tokens ");"
s.qz had compilation errors.
--- status
255
=== subroutine_call_as_lvalue
--- file s.qz
&f() = 1;
--- args
-c s.qz
--- stderr
Illegal expression (SUBR) as lvalue in file s.qz at line 1, next 2 tokens "1;"
s.qz had compilation errors.
--- status
255
=== runaway_string_hint_double_quotes
# the string opened on line 1 ends on line 2, where the error is
# productions: 16
--- file s.qz
$x = "abc
def" . $y $z;
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 2, next 2 tokens "$y $z"
  (Might be a runaway multi-line "" string starting on line 1)
s.qz had compilation errors.
--- status
255
=== runaway_string_hint_brace_delimiters
# productions: 16
--- file s.qz
$x = q{abc
def} . $y $z;
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 2, next 2 tokens "$y $z"
  (Might be a runaway multi-line {} string starting on line 1)
s.qz had compilation errors.
--- status
255
=== no_runaway_hint_when_string_ended_earlier
# productions: 16
--- file s.qz
$x = "abc
def";
$y $z;
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 3, next 2 tokens "$y $z"
s.qz had compilation errors.
--- status
255
=== missing_semicolon_inside_a_block
# only the last statement of a block may stand without its ";"
# productions: 16, 186
--- file s.qz
{ $x = 1 $y = 2 }
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 1, next 2 tokens "1 $y"
s.qz had compilation errors.
--- status
255
=== label_alone_before_closing_brace
# a label needs a statement or its ";"
--- file s.qz
{ L: }
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 1, next 2 tokens ": }"
s.qz had compilation errors.
--- status
255
=== package_declaration_before_closing_brace
# a declaration is no simple statement: it keeps its ";"
--- file s.qz
{ package P }
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 1, next 2 tokens "P }"
s.qz had compilation errors.
--- status
255
=== modifiers_do_not_chain_before_closing_brace
# productions: 16, 18
--- file s.qz
{ $x if $y if $z }
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 1, next 2 tokens "$y if"
s.qz had compilation errors.
--- status
255
=== error_recovery_skips_to_the_semicolon_not_the_brace
# after an error the parser drops tokens up to the next ";" (the "}"
# included), so the second mistake falls inside the recovery and is not
# reported
# productions: 16
--- file s.qz
{ print 1 2 }
$y = 3 $z;
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 1, next 2 tokens "1 2"
s.qz had compilation errors.
--- status
255
=== for_loop_parts_still_need_their_separators
--- file s.qz
for ($i = 0; $i < 3; $i++ }
--- args
-c s.qz
--- stderr
parse error in file s.qz at line 1, next 2 tokens "++ }"
s.qz had compilation errors.
--- status
255
