Format declarations (productions 40, 43, 44): the format reader takes the
lines after `format NAME =` up to a line holding only "." (blanks after it
allowed) and hands them to the grammar as one token. Picture lines with
fields are followed by a values line; "#" lines are comments. The reader's
own errors are syntax errors reported at the line being read, while the
parser still stands at the "=" ("next char ="); a script with them never
runs.
=== named_format_for_stdout
# productions: 40, 43
--- file s.qz
format STDOUT =
Name: @<<<<<<<< Age: @>> Score: @##.## Mid: @||||
$name, $age, $score, $mid
.
print "ok\n";
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== format_without_a_name_and_lowercase_names
# productions: 40, 44, 43
--- file s.qz
format =
Total: @######
$total
.
format stdout =
@*
$text
.
format stderr =
plain text, no fields
.
format if =
.
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== tilde_lines_and_chop_fields
# ~ drops a blank line, ~~ repeats it; ^ fields take text from the variable
# productions: 40, 43
--- file s.qz
format STDOUT =
Text: ^<<<<<<<<<<<<<<<~
      $text
~~    ^<<<<<<<<<<<<<<<
      $text
~     ^<<<<<<<...
      $text
.
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== comments_blank_lines_and_blank_separated_values
# productions: 40, 43
--- file s.qz
format REPORT =
# a comment line is no picture line
@<<< @>>> @|||

# also between a picture line and its values line
$a $b  "c d"
.     
$x = 1;
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== redefined_format_and_the_last_line_without_newline
# productions: 40, 43, 44
--- file s.qz noeol
format STDOUT =
first
.
format =
second
.
--- args
-c s.qz
--- stderr
s.qz syntax OK
=== unterminated_format
# the end of the script counts as one more line
--- file s.qz
format STDOUT =
@<<<
$a
--- args
-c s.qz
--- stderr
Format not terminated in file s.qz at line 4, next char =
s.qz had compilation errors.
--- status
255
=== unterminated_format_missing_its_values_line
--- file s.qz
$x = 1;
format STDOUT =
# only a comment
@<<<
--- args
s.qz
--- stderr
Format not terminated in file s.qz at line 5, next char =
Execution of s.qz aborted due to compilation errors.
--- status
255
=== missing_values_line
# the script goes on after the "."
--- file s.qz
format STDOUT =
@<<< @>>>
.
print 1 +;
--- args
-c s.qz
--- stderr
Missing values line in file s.qz at line 3, next char =
parse error in file s.qz at line 4, next 2 tokens "+;"
s.qz had compilation errors.
--- status
255
=== blank_separated_values_need_commas_for_expressions
# one report for each character that is neither a variable nor a quote
--- file s.qz
format STDOUT =
@<<< @>>>
$a + $b
@<<< @<<<
$c 1 'x'
.
--- args
-c s.qz
--- stderr
Please use commas to separate fields in file s.qz at line 3, next char =
Please use commas to separate fields in file s.qz at line 5, next char =
s.qz had compilation errors.
--- status
255
=== a_single_field_takes_any_expression
--- file s.qz
format STDOUT =
@<<<<<<<<<
$a + $b * 2
.
--- args
-c s.qz
--- stderr
s.qz syntax OK
