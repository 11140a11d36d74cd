# T8: the whole log as one record (no byte \001 occurs in it), its lines
# counted with a global substitution.
BEGIN { RS = "\001" }
{ lines = gsub(/\n/, "&") }
END { print lines }
