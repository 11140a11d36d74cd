// regex/compile.cpp: placeholder until the compiler lands.
#include "regex/regex.h"
#include "values/values.h"

RegexProgram* regex_compile(char*, char*, bool) { return nullptr; }
void regex_free(RegexProgram*) {}
