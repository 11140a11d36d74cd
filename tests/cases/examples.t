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
=== logsummary_counts_levels_statuses_and_paths
# logsummary.skua: the time span, lines per level, requests per status and
# the three paths asked for most often
--- copy logsummary.skua
examples/logsummary.skua
--- copy server.log
examples/server.log
--- args
logsummary.skua server.log
--- stdout
22 lines from 2026-03-01 08:00:01 to 2026-03-01 08:30:00

lines by level
     2  DEBUG
     3  ERROR
    14  INFO
     3  WARN

8 requests by status
     5  200
     1  302
     1  404
     1  502

most requested paths
     2  /api/items
     2  /index.html
     1  /favicon.ico
--- oracle
awk 'NF>=3{n++; if(n==1)f=$1" "$2; l=$1" "$2} END{print n" lines from "f" to "l}' server.log; echo; echo "lines by level"; awk '{print $3}' server.log | LC_ALL=C sort | uniq -c | awk '{printf "%6d  %s\n",$1,$2}'; echo; awk '$4=="request"' server.log | wc -l | awk '{print $1" requests by status"}'; awk '$4=="request"{print $7}' server.log | LC_ALL=C sort | uniq -c | awk '{printf "%6d  %s\n",$1,$2}'; echo; echo "most requested paths"; awk '$4=="request"{print $6}' server.log | LC_ALL=C sort | uniq -c | LC_ALL=C sort -k1,1nr -k2,2 | head -3 | awk '{printf "%6d  %s\n",$1,$2}'
=== logsummary_of_a_short_log_lists_the_paths_it_has
--- copy logsummary.skua
examples/logsummary.skua
--- file short.log
2026-03-02 09:00:00 INFO request GET /a 200

2026-03-02 09:00:05 ERROR disk full
--- args
logsummary.skua short.log
--- stdout
2 lines from 2026-03-02 09:00:00 to 2026-03-02 09:00:05

lines by level
     1  ERROR
     1  INFO

1 requests by status
     1  200

most requested paths
     1  /a
=== dbm_index_then_lookup_prints_the_lines_of_each_word
# dbm-index.skua writes idx.dir and idx.pag; dbm-lookup.skua, a second
# program, reads them and prints the lines of each word, folding case
--- copy dbm-index.skua
examples/dbm-index.skua
--- copy dbm-lookup.skua
examples/dbm-lookup.skua
--- copy words.txt
examples/words.txt
--- args
-e 'system("{SKUA} dbm-index.skua idx words.txt") == 0 || die "index\n"; system("{SKUA} dbm-lookup.skua idx Fox nothing cat") == 0 || die "lookup\n";'
--- stdout
17 words indexed in idx.dir and idx.pag
words.txt:1: The quick brown fox jumps over the lazy dog. The dog sleeps;
words.txt:2: the fox runs -- over the hill, and over the river!
words.txt:3: A fox, a dog, and a cat: the cat watches the dog.
words.txt:4: "Quick," said the fox.  "Lazy," said the dog.
nothing: not found
words.txt:3: A fox, a dog, and a cat: the cat watches the dog.
--- oracle
echo "$(tr -cs 'A-Za-z' '\n' < words.txt | tr 'A-Z' 'a-z' | grep -v '^$' | sort -u | wc -l) words indexed in idx.dir and idx.pag"; grep -n -i -w fox words.txt | sed 's/^/words.txt:/; s/:/: /2'; echo "nothing: not found"; grep -n -i -w cat words.txt | sed 's/^/words.txt:/; s/:/: /2'
=== dbm_lookup_reads_words_from_standard_input
--- copy dbm-index.skua
examples/dbm-index.skua
--- copy dbm-lookup.skua
examples/dbm-lookup.skua
--- copy server.log
examples/server.log
--- stdin
database

RIVER
--- args
-e 'system("{SKUA} dbm-index.skua idx server.log >/dev/null") == 0 || die "index\n"; system("{SKUA} dbm-lookup.skua idx") == 0 || die "lookup\n";'
--- stdout
server.log:8: 2026-03-01 08:03:09 ERROR database timeout after 30s
server.log:9: 2026-03-01 08:03:10 INFO retrying database connection
server.log:10: 2026-03-01 08:03:11 INFO database connection restored
river: not found
=== dbm_index_keeps_the_places_a_dbm_entry_holds
# ten places of 92 or 93 bytes fill the entry; the rest is "..."
--- copy dbm-index.skua
examples/dbm-index.skua
--- copy dbm-lookup.skua
examples/dbm-lookup.skua
--- file nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.txt
the line 1
the line 2
the line 3
the line 4
the line 5
the line 6
the line 7
the line 8
the line 9
the line 10
the line 11
the line 12
--- args
-e 'system("{SKUA} dbm-index.skua idx nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.txt") == 0 || die "index\n"; system("{SKUA} dbm-lookup.skua idx the") == 0 || die "lookup\n";'
--- stdout
2 words indexed in idx.dir and idx.pag
nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.txt:1: the line 1
nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.txt:2: the line 2
nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.txt:3: the line 3
nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.txt:4: the line 4
nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.txt:5: the line 5
nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.txt:6: the line 6
nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.txt:7: the line 7
nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.txt:8: the line 8
nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.txt:9: the line 9
nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.txt:10: the line 10
the: more places than the index keeps
=== dbm_lookup_without_an_index_says_so
--- copy dbm-lookup.skua
examples/dbm-lookup.skua
--- args
dbm-lookup.skua none word
--- stderr
no index none: No such file or directory
--- status
2
--- absent-after none.pag
=== set_option_edits_in_place_and_keeps_a_backup
# set-option.skua changes a value (keeping its comment), switches a
# commented-out option on, leaves an equal value alone, and adds a
# missing option at the end; the original stays as app.conf.bak
--- copy set-option.skua
examples/set-option.skua
--- copy app.conf
examples/app.conf
--- file other.conf
port=1
--- args
set-option.skua port=9090 log.level=warn workers=4 cache=on app.conf other.conf
--- file-after app.conf
# app.conf: the settings of the sample server
host = localhost
port = 9090        # http
workers = 4
log.level = warn
timeout = 30
cache = on
--- file-after app.conf.bak
# app.conf: the settings of the sample server
host = localhost
port = 8080        # http
workers = 4
# log.level = debug
timeout = 30
--- file-after other.conf
port=9090
log.level = warn
workers = 4
cache = on
--- file-after other.conf.bak
port=1
--- stderr
app.conf: port: 8080 -> 9090
app.conf: log.level: switched on, warn
app.conf: cache: added, on
other.conf: port: 1 -> 9090
other.conf: log.level: added, warn
other.conf: workers: added, 4
other.conf: cache: added, on
=== set_option_keeps_a_commented_line_when_the_option_has_its_own
--- copy set-option.skua
examples/set-option.skua
--- file x.conf
# level = debug
level = info
--- args
set-option.skua level=warn x.conf
--- file-after x.conf
# level = debug
level = warn
--- stderr
x.conf: level: info -> warn
=== set_option_without_options_shows_its_usage
--- copy set-option.skua
examples/set-option.skua
--- args
set-option.skua app.conf
--- stderr
usage: skua set-option.skua name=value... file...
--- status
255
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
