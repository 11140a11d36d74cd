The jobs in examples/ run on their sample inputs. Each script and sample
is copied here byte for byte (keep them in step with examples/); the
expected output is what the awk, sort and uniq command of the case prints.
=== errors_lists_warnings_and_errors_of_a_log
# errors.skua shows the WARN and ERROR lines with file name and line number
--- file errors.skua
# errors.skua: the warnings and errors of server logs, with file and line.
#
#   skua errors.skua server.log [more.log ...]
#
# A log line reads "DATE TIME LEVEL text"; the lines whose level is WARN or
# ERROR are printed as "file:line: text". close(ARGV) at the end of each file
# makes the line numbers start again at 1 in the next one.

while (<>) {
    if (index($_, " WARN ") >= 0 || index($_, " ERROR ") >= 0) {
        print "$ARGV:$.: $_";
    }
    close(ARGV) if eof;
}
--- file server.log
2026-03-01 08:00:01 INFO server starting, version 2.4
2026-03-01 08:00:02 INFO listening on port 8080
2026-03-01 08:00:05 DEBUG cache warmed: 512 entries
2026-03-01 08:01:17 INFO request GET /index.html 200
2026-03-01 08:01:18 INFO request GET /style.css 200
2026-03-01 08:02:40 WARN slow request GET /report 2.8s
2026-03-01 08:03:02 INFO request POST /login 302
2026-03-01 08:03:09 ERROR database timeout after 30s
2026-03-01 08:03:10 INFO retrying database connection
2026-03-01 08:03:11 INFO database connection restored
2026-03-01 08:05:44 INFO request GET /report 200
2026-03-01 08:07:00 WARN disk usage at 91%
2026-03-01 08:09:31 INFO request GET /favicon.ico 404
2026-03-01 08:10:02 ERROR worker 3 exited with status 139
2026-03-01 08:10:03 INFO worker 3 restarted
2026-03-01 08:12:45 DEBUG gc pause 41ms
2026-03-01 08:15:00 INFO request GET /index.html 200
2026-03-01 08:15:20 WARN certificate expires in 9 days
2026-03-01 08:20:13 INFO request GET /api/items 200
2026-03-01 08:22:58 ERROR upstream 10.0.0.7 refused connection
2026-03-01 08:23:00 INFO request GET /api/items 502
2026-03-01 08:30:00 INFO shutting down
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
--- file errors.skua
# errors.skua: the warnings and errors of server logs, with file and line.
#
#   skua errors.skua server.log [more.log ...]
#
# A log line reads "DATE TIME LEVEL text"; the lines whose level is WARN or
# ERROR are printed as "file:line: text". close(ARGV) at the end of each file
# makes the line numbers start again at 1 in the next one.

while (<>) {
    if (index($_, " WARN ") >= 0 || index($_, " ERROR ") >= 0) {
        print "$ARGV:$.: $_";
    }
    close(ARGV) if eof;
}
--- file server.log
2026-03-01 08:00:01 INFO server starting, version 2.4
2026-03-01 08:00:02 INFO listening on port 8080
2026-03-01 08:00:05 DEBUG cache warmed: 512 entries
2026-03-01 08:01:17 INFO request GET /index.html 200
2026-03-01 08:01:18 INFO request GET /style.css 200
2026-03-01 08:02:40 WARN slow request GET /report 2.8s
2026-03-01 08:03:02 INFO request POST /login 302
2026-03-01 08:03:09 ERROR database timeout after 30s
2026-03-01 08:03:10 INFO retrying database connection
2026-03-01 08:03:11 INFO database connection restored
2026-03-01 08:05:44 INFO request GET /report 200
2026-03-01 08:07:00 WARN disk usage at 91%
2026-03-01 08:09:31 INFO request GET /favicon.ico 404
2026-03-01 08:10:02 ERROR worker 3 exited with status 139
2026-03-01 08:10:03 INFO worker 3 restarted
2026-03-01 08:12:45 DEBUG gc pause 41ms
2026-03-01 08:15:00 INFO request GET /index.html 200
2026-03-01 08:15:20 WARN certificate expires in 9 days
2026-03-01 08:20:13 INFO request GET /api/items 200
2026-03-01 08:22:58 ERROR upstream 10.0.0.7 refused connection
2026-03-01 08:23:00 INFO request GET /api/items 502
2026-03-01 08:30:00 INFO shutting down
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
--- file fields.skua
# fields.skua: a report of the accounts in a passwd-style file.
#
#   skua fields.skua users.txt
#
# Each line holds seven fields separated by ":" (name, password, user id,
# group id, full name, home, shell). The report shows name, user id and
# shell in columns, then how many accounts use each shell.

while (<>) {
    chop;
    # cut the line into @f at every ":"
    @f = ();
    $rest = $_;
    while (($i = index($rest, ":")) >= 0) {
        push(@f, substr($rest, 0, $i));
        $rest = substr($rest, $i + 1);
    }
    push(@f, $rest);

    $name = $f[0];
    $uid = $f[2];
    $shell = $f[6];
    print $name, " " x (10 - length($name)), " " x (6 - length($uid)), $uid, "  ", $shell, "\n";
    $users{$shell}++;
    $accounts++;
}

print "\n$accounts accounts\n";
foreach $shell (sort keys %users) {
    print $shell, ": ", $users{$shell}, "\n";
}
--- file users.txt
root:x:0:0:root:/root:/bin/bash
daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin
bin:x:2:2:bin:/bin:/usr/sbin/nologin
sync:x:4:65534:sync:/bin:/bin/sync
www-data:x:33:33:www-data:/var/www:/usr/sbin/nologin
alice:x:1000:1000:Alice Smith:/home/alice:/bin/bash
bob:x:1001:1001:Bob Jones:/home/bob:/bin/zsh
carol:x:1002:1002::/home/carol:/bin/bash
backup:x:34:34:backup:/var/backups:/usr/sbin/nologin
dave:x:1003:100:Dave:/home/dave:/bin/sh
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
--- file wordfreq.skua
# wordfreq.skua: how often each word occurs in a text.
#
#   skua wordfreq.skua words.txt
#
# A word is a run of the letters A-Z and a-z; upper case is folded to lower
# case. The words are printed most frequent first, words of equal count in
# alphabetical order, as "count word".

$upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
$lower = "abcdefghijklmnopqrstuvwxyz";

while (<>) {
    $word = "";
    $n = length($_);
    for ($i = 0; $i < $n; $i++) {
        $c = substr($_, $i, 1);
        $k = index($upper, $c);
        $c = substr($lower, $k, 1) if $k >= 0;
        if (index($lower, $c) >= 0) {
            $word .= $c;
        } elsif ($word ne "") {
            $count{$word}++;
            $word = "";
        }
    }
    $count{$word}++ if $word ne "";
}

foreach $word (sort { $count{$b} <=> $count{$a} || $a cmp $b; } keys %count) {
    print $count{$word}, " ", $word, "\n";
}
--- file words.txt
The quick brown fox jumps over the lazy dog. The dog sleeps;
the fox runs -- over the hill, and over the river!
A fox, a dog, and a cat: the cat watches the dog.
"Quick," said the fox.  "Lazy," said the dog.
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
--- file wordfreq.skua
# wordfreq.skua: how often each word occurs in a text.
#
#   skua wordfreq.skua words.txt
#
# A word is a run of the letters A-Z and a-z; upper case is folded to lower
# case. The words are printed most frequent first, words of equal count in
# alphabetical order, as "count word".

$upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
$lower = "abcdefghijklmnopqrstuvwxyz";

while (<>) {
    $word = "";
    $n = length($_);
    for ($i = 0; $i < $n; $i++) {
        $c = substr($_, $i, 1);
        $k = index($upper, $c);
        $c = substr($lower, $k, 1) if $k >= 0;
        if (index($lower, $c) >= 0) {
            $word .= $c;
        } elsif ($word ne "") {
            $count{$word}++;
            $word = "";
        }
    }
    $count{$word}++ if $word ne "";
}

foreach $word (sort { $count{$b} <=> $count{$a} || $a cmp $b; } keys %count) {
    print $count{$word}, " ", $word, "\n";
}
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
