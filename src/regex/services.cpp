// regex/services.cpp: the table through which the scanners reach the regex
// compiler and the fast search, and the settings the compiler and the
// matcher read.
#include "regex/regex.h"
#include "values/values.h"

RegexSettings g_regex;

namespace {

RegexProgram* compile_text(char* text, std::int32_t length, bool fold) { return regex_compile(text, text + length, fold); }

ScalarValue* start_string(RegexProgram* program) { return program->start_literal; }

ScalarValue** must_string(RegexProgram* program) { return &program->must_literal; }

bool anchored(RegexProgram* program) { return (program->anchoring & anchoring_flag::kLineStart) != 0; }

}  // namespace

RegexServices g_regex_services{compile_text, fast_compile, start_string, must_string, anchored, regex_free};
