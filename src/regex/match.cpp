// regex/match.cpp: placeholder until the matcher lands.
#include "regex/regex.h"
#include "values/values.h"

bool regex_exec(RegexProgram*, const char*, const char*, const char*, std::int32_t, ScalarValue*, bool, std::int32_t) {
  fatal_error("NULL regexp parameter");
}
