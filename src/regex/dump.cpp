// regex/dump.cpp: placeholder until the dump lands.
#include "regex/regex.h"

std::string regex_dump(const RegexProgram*) { return {}; }
