# W1: the whole log as one record (no byte \001 occurs in it), its length
# and how often "POST" occurs in it.
BEGIN { RS = "\001" }
{ n = length($0); posts = gsub(/POST/, "&") }
END { print n, posts }
