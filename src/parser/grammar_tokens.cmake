# parser/grammar_tokens.cmake: lists the named tokens of parser/grammar.y
# as GRAMMAR_TOKEN(NAME) lines, for the check in the grammar that they and
# lexer/tokens.def agree. Run at build time:
#   cmake -DGRAMMAR=grammar.y -DOUTPUT=grammar_tokens.h -P grammar_tokens.cmake
# Every name on a %token line and on a precedence line counts (a name first
# met in a precedence line is a token too); types, codes and character
# literals are dropped.
file(STRINGS "${GRAMMAR}" lines REGEX "^%(token|left|right|nonassoc|precedence)[ \t]")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^%[a-z]+" "" line "${line}")
  string(REGEX REPLACE "<[^>]*>" " " line "${line}")
  string(REGEX REPLACE "'(\\\\.|[^'])+'" " " line "${line}")
  string(REGEX REPLACE "\"[^\"]*\"" " " line "${line}")
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_.]*" words "${line}")
  list(APPEND names ${words})
endforeach()
list(REMOVE_DUPLICATES names)
set(text "// Made from parser/grammar.y by parser/grammar_tokens.cmake; do not edit.\n")
foreach(name IN LISTS names)
  string(APPEND text "GRAMMAR_TOKEN(${name})\n")
endforeach()
file(WRITE "${OUTPUT}" "${text}")
