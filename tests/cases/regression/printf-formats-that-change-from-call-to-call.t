printf and sprintf keep the last format read cut into pieces: a format of
the same length with other bytes, a format that changes every call, a
format that is also an argument or the target, and one left unfinished
must each be read afresh.
=== formats_change_between_calls
--- file s.qz
@f = ('<%s>', '[%s]', '%d%%', '%5s|', '%-5s|', '%s', 'x%', '%.2f');
for $i (1, 2) {
    for $f (@f) { printf($f, 7); print "\n"; }
}
$g = '%s-%s';
$g = sprintf($g, $g, 'a');
print $g, "\n";
printf("%s %s\n", "%s", "b");
$h = '%3s';
printf($h . "\n", $h);
--- args
s.qz
--- stdout
<7>
[7]
7%
    7|
7    |
7
x%
7.00
<7>
[7]
7%
    7|
7    |
7
x%
7.00
%s-%s-a
%s b
%3s
--- oracle
for i in 1 2; do printf '<%s>\n[%s]\n%d%%\n%5s|\n%-5s|\n%s\nx%%\n%.2f\n' 7 7 7 7 7 7 7; done; printf '%%s-%%s-a\n%%s b\n%%3s\n'
