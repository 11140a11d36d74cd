A backquoted command is interpolated when it runs, so its escapes are kept
for that whether or not it names a variable: "\$" hands the command a "$"
(here for the shell to expand) and "\\" one backslash, in backquotes, qx
and a backquoted here-document alike.
=== escapes_in_commands
--- env
SKUA_CASE_V=from-shell
--- file s.qz
$SKUA_CASE_V = "from-skua";
print `echo \$SKUA_CASE_V`;
print `echo \$SKUA_CASE_V $SKUA_CASE_V`;
print qx{printf '%s\n' '\\'};
print <<`END`;
echo \$SKUA_CASE_V
END
--- args
s.qz
--- stdout
from-shell
from-shell from-skua
\
from-shell
