# T7: every word of the text in lower case, counted in a hash, the counts
# printed sorted by word. The runner sets LC_ALL=C; a word never holds a
# byte below the space, so sorting whole lines orders them by word.
{ $0 = tolower($0); for (i = 1; i <= NF; i++) count[$i]++ }
END { for (word in count) print word, count[word] | "sort" }
