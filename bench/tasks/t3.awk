# T3: the total of the response sizes (the ninth field).
# printf "%.0f" because print and %d narrow a large total.
{ sum += $9 }
END { printf "%.0f\n", sum }
