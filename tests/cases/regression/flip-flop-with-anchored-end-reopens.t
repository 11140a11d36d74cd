A flip-flop in a statement condition follows its range through the
short-cut of the half that applies. When the evaluator, not a short-cut,
decided that a range opened or closed (an end anchored at the line end is
not decided by its literal alone), the statement must switch halves too,
or it keeps looking for an end and never opens again. Each case compares
with awk's ranges over the same lines; "start stop" opens and closes a
range on one line.
=== ranges_in_statement_modifiers
# each range is its own flip-flop; the labels tell them apart
--- file in.txt
a
start 1
b
stop
c
x start
d stop
e
start stop
f
start
g
stop
h
--- args
-ne 'print "1:$_" if /^start/ .. /stop$/; print "2:$_" if /start/ .. /stop$/; print "3:$_" if /start$/ .. /stop/; print "4:$_" if /^start/ .. /^stop/; print "5:$_" if /start/ .. /stop/;' in.txt
--- stdout
1:start 1
2:start 1
4:start 1
5:start 1
1:b
2:b
4:b
5:b
1:stop
2:stop
4:stop
5:stop
2:x start
3:x start
5:x start
2:d stop
3:d stop
5:d stop
1:start stop
2:start stop
4:start stop
5:start stop
4:f
1:start
2:start
3:start
4:start
5:start
1:g
2:g
3:g
4:g
5:g
1:stop
2:stop
3:stop
4:stop
5:stop
--- oracle
awk '/^start/,/stop$/ { print "1:" $0 } /start/,/stop$/ { print "2:" $0 } /start$/,/stop/ { print "3:" $0 } /^start/,/^stop/ { print "4:" $0 } /start/,/stop/ { print "5:" $0 }' in.txt
=== ranges_in_other_statement_forms
# an if block, unless with else, the value in an expression, next unless
--- file in.txt
a
start 1
b
stop
c
x start
d stop
e
start stop
f
start
g
stop
h
--- args
-ne 'if (/^start/ .. /stop$/) { print "a:$_"; } unless (/^start/ .. /stop$/) { } else { print "b:$_"; } $x = (/^start/ .. /stop$/); print "c:$_" if $x; next unless /^start/ .. /stop$/; print "d:$_";' in.txt
--- stdout
a:start 1
b:start 1
c:start 1
d:start 1
a:b
b:b
c:b
d:b
a:stop
b:stop
c:stop
d:stop
a:start stop
b:start stop
c:start stop
d:start stop
a:start
b:start
c:start
d:start
a:g
b:g
c:g
d:g
a:stop
b:stop
c:stop
d:stop
--- oracle
awk '/^start/,/stop$/ { print "a:" $0 } /^start/,/stop$/ { print "b:" $0 } /^start/,/stop$/ { print "c:" $0 } /^start/,/stop$/ { print "d:" $0 }' in.txt
=== range_under_multi_line_matching
# with $* set an anchored start is searched for, not compared
--- file in.txt
a
start 1
b
stop
c
x start
d stop
e
start stop
f
start
g
stop
h
--- args
-ne '$* = 1; print if /^start/ .. /stop$/;' in.txt
--- stdout
start 1
b
stop
start stop
start
g
stop
--- oracle
awk '/^start/,/stop$/' in.txt
