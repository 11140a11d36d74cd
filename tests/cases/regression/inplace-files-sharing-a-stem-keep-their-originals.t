In-place backups are the whole file name with the extension appended, so
files that share a stem (notes.txt, notes.csv) or begin with a dot keep one
backup each: no original is lost to another file's backup.
=== files_sharing_a_stem_keep_their_own_backups
--- file notes.txt
colour text
--- file notes.csv
colour,csv
--- args
-pi.bak -e 's/colour/color/g;' notes.txt notes.csv
--- file-after notes.txt
color text
--- file-after notes.csv
color,csv
--- file-after notes.txt.bak
colour text
--- file-after notes.csv.bak
colour,csv
--- absent-after notes.bak
=== hidden_files_keep_their_own_backups
--- file .bashrc
colour rc
--- file .profile
colour profile
--- args
-pi.bak -e 's/colour/color/g;' .bashrc .profile
--- file-after .bashrc.bak
colour rc
--- file-after .profile.bak
colour profile
--- file-after .profile
color profile
--- absent-after .bak
=== a_one_character_extension_is_appended_too
--- file x.txt
one
--- args
-pi~ -e 's/one/two/;' x.txt
--- file-after x.txt
two
--- file-after x.txt~
one
=== a_suffix_is_still_required
--- file a.txt
keep
--- args
-i -pe 's/keep/lost/;' a.txt
--- stderr
Can't do inplace edit without backup.
--- status
255
--- file-after a.txt
keep
