# W3: a million keys into a hash, then the number of keys and the total of
# their values (printf: mawk's print cannot show the total exactly).
{ count[$1] = $2 }
END { for (key in count) { keys++; sum += count[key] }; printf "%d %.0f\n", keys, sum }
