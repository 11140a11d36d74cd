The jobs in examples/ run on their sample inputs (copied from the source
tree); the expected output is what the awk, sort and uniq command of the
case prints.
=== errors_lists_warnings_and_errors_of_a_log
# errors.skua shows the WARN and ERROR lines with file name and line number
--- copy errors.skua
examples/errors.skua
--- copy server.log
examples/server.log
--- args
errors.skua server.log
--- stdout
server.log:6: 2026-03-01 08:02:40 WARN slow request GET /report 2.8s
server.log:8: 2026-03-01 08:03:09 ERROR database timeout after 30s
server.log:12: 2026-03-01 08:07:00 WARN disk usage at 91%
server.log:14: 2026-03-01 08:10:02 ERROR worker 3 exited with status 139
server.log:18: 2026-03-01 08:15:20 WARN certificate expires in 9 days
server.log:20: 2026-03-01 08:22:58 ERROR upstream 10.0.0.7 refused connection
--- oracle
awk '/ WARN | ERROR / {print FILENAME ":" FNR ": " $0}' server.log
=== errors_numbers_each_log_from_one
# with two logs the line numbers of the second start again at 1
--- copy errors.skua
examples/errors.skua
--- copy server.log
examples/server.log
--- file second.log
2026-03-02 09:00:00 INFO server starting, version 2.4
2026-03-02 09:00:04 ERROR config file missing, using defaults
2026-03-02 09:01:00 WARN queue length 500
--- args
errors.skua server.log second.log
--- stdout
server.log:6: 2026-03-01 08:02:40 WARN slow request GET /report 2.8s
server.log:8: 2026-03-01 08:03:09 ERROR database timeout after 30s
server.log:12: 2026-03-01 08:07:00 WARN disk usage at 91%
server.log:14: 2026-03-01 08:10:02 ERROR worker 3 exited with status 139
server.log:18: 2026-03-01 08:15:20 WARN certificate expires in 9 days
server.log:20: 2026-03-01 08:22:58 ERROR upstream 10.0.0.7 refused connection
second.log:2: 2026-03-02 09:00:04 ERROR config file missing, using defaults
second.log:3: 2026-03-02 09:01:00 WARN queue length 500
--- oracle
awk '/ WARN | ERROR / {print FILENAME ":" FNR ": " $0}' server.log second.log
=== fields_reports_accounts_and_shells
# fields.skua cuts each line at ":" and counts the shells in a hash
--- copy fields.skua
examples/fields.skua
--- copy users.txt
examples/users.txt
--- args
fields.skua users.txt
--- stdout
root           0  /bin/bash
daemon         1  /usr/sbin/nologin
bin            2  /usr/sbin/nologin
sync           4  /bin/sync
www-data      33  /usr/sbin/nologin
alice       1000  /bin/bash
bob         1001  /bin/zsh
carol       1002  /bin/bash
backup        34  /usr/sbin/nologin
dave        1003  /bin/sh

10 accounts
/bin/bash: 3
/bin/sh: 1
/bin/sync: 1
/bin/zsh: 1
/usr/sbin/nologin: 4
--- oracle
awk -F: '{printf "%-10s%6s  %s\n", $1, $3, $7} END {printf "\n%d accounts\n", NR}' users.txt; cut -d: -f7 users.txt | LC_ALL=C sort | uniq -c | awk '{print $2 ": " $1}'
=== wordfreq_counts_words_most_frequent_first
# wordfreq.skua folds case, counts in a hash and sorts by count, then word
--- copy wordfreq.skua
examples/wordfreq.skua
--- copy words.txt
examples/words.txt
--- args
wordfreq.skua words.txt
--- stdout
10 the
5 dog
4 fox
3 a
3 over
2 and
2 cat
2 lazy
2 quick
2 said
1 brown
1 hill
1 jumps
1 river
1 runs
1 sleeps
1 watches
--- oracle
tr -cs 'A-Za-z' '\n' < words.txt | tr 'A-Z' 'a-z' | grep -v '^$' | LC_ALL=C sort | uniq -c | LC_ALL=C sort -k1,1nr -k2,2 | awk '{print $1, $2}'
=== wordfreq_reads_standard_input
# without file names the text comes from standard input
--- copy wordfreq.skua
examples/wordfreq.skua
--- stdin
Apple banana apple.
Banana, cherry; APPLE!
--- args
wordfreq.skua
--- stdout
3 apple
2 banana
1 cherry
--- oracle
tr -cs 'A-Za-z' '\n' | tr 'A-Z' 'a-z' | grep -v '^$' | LC_ALL=C sort | uniq -c | LC_ALL=C sort -k1,1nr -k2,2 | awk '{print $1, $2}'
=== report_prints_sales_in_pages_with_a_heading
# report.skua: three pages of 12 lines (a three-line heading, nine sales),
# a form feed before the second and third, the totals through a second
# format
--- copy report.skua
examples/report.skua
--- copy sales.csv
examples/sales.csv
--- args
report.skua sales.csv
--- stdout escaped
            Sales by region             Page   1
Region     Product         Units   Revenue
---------- --------------- ----- ---------
North      Widgets           120   1830.50
North      Gadgets            45   2250.00
North      Sprockets         300    897.00
North      Brackets           75    412.25
East       Widgets            98   1494.50
East       Gadgets            60   3000.00
East       Hinges            410   1024.90
East       Sprockets         150    448.50
East       Fasteners        2200   1320.00
\x0c            Sales by region             Page   2
Region     Product         Units   Revenue
---------- --------------- ----- ---------
South      Widgets           134   2043.50
South      Gadgets            12    600.00
South      Washers          5000    750.00
South      Brackets           88    483.12
West       Widgets            77   1174.25
West       Gadgets            33   1650.00
West       Hinges            260    650.00
West       Sprockets          95    284.05
West       Fasteners        1800   1080.00
\x0c            Sales by region             Page   3
Region     Product         Units   Revenue
---------- --------------- ----- ---------
Central    Widgets           143   2180.75
Central    Gadgets            51   2550.00
---------- --------------- ----- ---------
Total      20 sales        11151  26123.32
--- oracle
awk -F, 'function head() { if (page) printf "\f"; page++; printf "%12s%-27s Page %3d\n", "", "Sales by region", page; print "Region     Product         Units   Revenue"; print "---------- --------------- ----- ---------"; left = 12 - 3 } NR > 1 { if (left < 1) head(); printf "%-10s %-15s %5d %9.2f\n", $1, $2, $3, $4; left--; u += $3; r += $4; n++ } END { if (left < 2) head(); print "---------- --------------- ----- ---------"; printf "Total      %-15s %5d %9.2f\n", n " sales", u, r }' sales.csv
=== dial_needs_a_line
# dial.skua drives a modem (tests/device/device_link.py plays one); without
# SKUAVEXA no line is found
--- copy dial.skua
examples/dial.skua
--- env-unset
SKUAVEXA
--- args
dial.skua 5551234 s.log
--- stderr
No modem line: set SKUAVEXA to its device
--- status
255
--- absent-after s.log
