# T6: the request path and the response size of every line, the path
# padded to twenty columns.
{ printf("%-20s %s\n", $6, $9) }
