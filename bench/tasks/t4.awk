# T4: how often each request path (the sixth field) occurs, sorted by path.
# The runner sets LC_ALL=C, so sort orders by bytes; a path never holds a
# byte below the space, so sorting whole lines orders them by path.
{ count[$6]++ }
END { for (path in count) print path, count[path] | "sort" }
