In-place editing with -i: each file of @ARGV is renamed to its backup name,
read from there, and the default output writes a new file under the old
name. The backup name is the whole file name with the extension appended:
with ".bak" "abc.txt" becomes "abc.txt.bak", with "~" "abc.txt~", with
"bak" "abc.txtbak". An empty extension is the fatal error "Can't do inplace
edit without backup". A file that cannot be edited is left untouched.
The messages come from the condition of the loop that -n and -p add, which
has no line of its own, so they carry no " at FILE line N" part.
=== inplace_with_dot_extension_keeps_backups
--- file a.txt
one
two
--- file b.txt
three
--- args
-i.bak -pe '$_ = "$.:" . $_;' a.txt b.txt
--- file-after a.txt
1:one
2:two
--- file-after b.txt
3:three
--- file-after a.txt.bak
one
two
--- file-after b.txt.bak
three
=== inplace_with_n_writes_only_what_is_printed
--- file a.txt
keep 1
drop
keep 2
--- args
-i.old -ne 'print if $. != 2;' a.txt
--- file-after a.txt
keep 1
keep 2
--- file-after a.txt.old
keep 1
drop
keep 2
=== inplace_single_character_extension_is_appended
--- file abc.txt
abc
--- file a.c
ac
--- file abcdefgh.txt
long
--- args
-i~ -pe '$_ = "+" . $_;' abc.txt a.c abcdefgh.txt
--- file-after abc.txt
+abc
--- file-after abc.txt~
abc
--- file-after a.c
+ac
--- file-after a.c~
ac
--- file-after abcdefgh.txt
+long
--- file-after abcdefgh.txt~
long
=== inplace_backup_of_a_file_with_the_same_extension
--- file abc.bak
data
--- args
-i.bak -pe '$_ = "new " . $_;' abc.bak
--- file-after abc.bak
new data
--- file-after abc.bak.bak
data
=== inplace_extension_without_a_dot_is_appended_as_it_is
--- file abc.txt
data
--- args
-ibak -pe '$_ = "new " . $_;' abc.txt
--- file-after abc.txt
new data
--- file-after abc.txtbak
data
=== inplace_replaces_an_existing_backup
--- file a.txt
current
--- file a.txt.bak
stale backup
--- args
-i.bak -pe '$_ = "edited " . $_;' a.txt
--- file-after a.txt
edited current
--- file-after a.txt.bak
current
=== inplace_backup_stays_in_the_directory_of_the_file
# dots in directory names do not split the name; two files in the current
# directory given as ./a.txt and ./b.txt keep two backups
--- file d.x/f.txt
in dotted dir
--- file a.txt
first
--- file b.txt
second
--- args
-i.bak -pe '$_ = "#" . $_;' d.x/f.txt ./a.txt ./b.txt
--- file-after d.x/f.txt
#in dotted dir
--- file-after d.x/f.txt.bak
in dotted dir
--- file-after a.txt
#first
--- file-after a.txt.bak
first
--- file-after b.txt
#second
--- file-after b.txt.bak
second
--- absent-after d.bak
--- absent-after .bak
=== inplace_without_extension_is_fatal_and_touches_nothing
--- file a.txt
untouched
--- file s.qz
print "changed\n";
--- args
-i -n s.qz a.txt
--- stderr
Can't do inplace edit without backup.
--- status
255
--- file-after a.txt
untouched
=== inplace_default_output_returns_to_stdout_after_the_list
# during the loop print goes into the new file; STDOUT still reaches standard
# output, and after the last file the default output is STDOUT again
--- file a.txt
line
--- file s.qz
while (<>) {
  print "[" . $_;
  print STDOUT "seen $ARGV\n";
}
print "done\n";
--- args
-i.bak s.qz a.txt
--- stdout
seen a.txt
done
--- file-after a.txt
[line
--- file-after a.txt.bak
line
--- oracle
printf 'seen a.txt\ndone\n'
=== inplace_failed_rename_leaves_the_file_and_goes_on
# the backup name is taken by a directory that is not empty: a.txt cannot
# be backed up, so it stays as it is; b.txt is still edited
--- file a.txt.bak/inside
occupied
--- file a.txt
original a
--- file b.txt
original b
--- args
-w -i.bak -pe '$_ = "E " . $_;' a.txt b.txt
--- stderr regex
Can't do inplace edit on a\.txt: (Is a directory|Directory not empty)\.
--- file-after a.txt
original a
--- file-after a.txt.bak/inside
occupied
--- file-after b.txt
E original b
--- file-after b.txt.bak
original b
=== inplace_skips_what_is_not_a_regular_file
# a directory does not even open; a device opens but is not edited
--- dir sub
--- file a.txt
plain
--- args
-w -i.bak -pe '$_ = "E " . $_;' sub /dev/null a.txt
--- stderr
Can't open sub: Is a directory
Can't do inplace edit: /dev/null is not a regular file.
--- file-after a.txt
E plain
--- file-after a.txt.bak
plain
--- absent-after sub.bak
=== inplace_names_without_a_dot_or_ending_in_the_extension
--- file ab.cd
1
--- file README
2
--- file abcdefgh.tx~
3
--- args
-i~ -pe '$_ = "+" . $_;' ab.cd README abcdefgh.tx~
--- file-after ab.cd
+1
--- file-after ab.cd~
1
--- file-after README
+2
--- file-after README~
2
--- file-after abcdefgh.tx~
+3
--- file-after abcdefgh.tx~~
3
=== inplace_hidden_files_keep_their_own_backups
# a name that begins with a dot is a name like any other
--- file .bashrc
4
--- file .profile
5
--- args
-i.bak -pe '$_ = "+" . $_;' .bashrc .profile
--- file-after .bashrc
+4
--- file-after .bashrc.bak
4
--- file-after .profile
+5
--- file-after .profile.bak
5
--- absent-after .bak
=== inplace_name_keeps_all_its_dots
--- file a.b.c
data
--- args
-i.bak -pe '$_ = "+" . $_;' a.b.c
--- file-after a.b.c
+data
--- file-after a.b.c.bak
data
=== inplace_names_that_look_like_modes
# the new file is made under exactly the name of the input
--- file '>x.txt'
data
--- args
-i.bak -pe '$_ = "E " . $_;' '>x.txt'
--- file-after '>x.txt'
E data
--- file-after '>x.txt.bak'
data
--- absent-after x.txt
=== inplace_dash_edits_standard_input_to_standard_output
# "-" is read from standard input and printed to standard output; the file
# after it is edited in place as usual
--- stdin
s1
--- file a.txt
a1
--- args
-i.bak -pe '$_ = "E " . $_;' - a.txt
--- stdout
E s1
--- file-after a.txt
E a1
--- file-after a.txt.bak
a1
--- oracle
sed 's/^/E /'
=== inplace_refuses_names_over_a_thousand_bytes
# 4 directories of 250 bytes and "f.txt": 1009 bytes
--- file aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb/cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc/dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd/f.txt
keep
--- args
-i.bak -pe '$_ = "E " . $_;' aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb/cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc/dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd/f.txt
--- stderr
Cannot do inplace edit on long filename (1009 characters).
--- status
255
