The device link without a line: no driver is found when SKUAVEXA is unset,
empty, or names no terminal; vexa_init and vexa_getcd give "", vexa_recv
gives undef and vexa_send sends nothing. vexa_log needs a handle open for
output, named by a bare word or by a text, the selected output by default;
on any other it gives "" with error number 9 and, with -w, its warning.
(The link on a real line: tests/device/device_link.py.)
=== no_driver_found
--- file s.qz
print "init[", vexa_init, "] cd[", vexa_getcd(), "]\n";
$r = "before";
$r = vexa_recv("OK");
print defined($r) ? "defined\n" : "undef\n";
vexa_send("AT\r", 42);
print "sent\n";
--- env-unset
SKUAVEXA
--- args
s.qz
--- stdout
init[] cd[]
undef
sent
=== empty_or_no_terminal_is_no_driver
--- file s.qz
print "[", vexa_init(), "]\n";
--- env
SKUAVEXA=
--- args
s.qz
--- stdout
[]
=== a_file_is_no_line
--- file s.qz
print "[", vexa_init(), "]\n";
--- env
SKUAVEXA=/dev/null:9600
--- args
s.qz
--- stdout
[]
=== log_handles
--- file s.qz
open(IN, "<in.txt") || die;
open(OUT, ">out.txt") || die;
print "[", vexa_log(OUT), "][", vexa_log("STDERR"), "][", vexa_log, "]\n";
$! = 0;
print "[", vexa_log(IN), "]", $! + 0, "\n";
$! = 0;
print "[", vexa_log(NEVER), "]", $! + 0, "\n";
--- file in.txt
x
--- args
-w s.qz
--- stdout
[1][1][1]
[]9
[]9
--- stderr
Possible typo: "NEVER" at s.qz line 7.
vexa_log() on unopened file at s.qz line 5.
vexa_log() on unopened file at s.qz line 7.
=== log_warning_only_with_w
--- file s.qz
print "[", vexa_log(NEVER), "]\n";
--- args
s.qz
--- stdout
[]
