// tests/unit/test_support.h: the set-up the unit tests share - the message
// state a test starts from, a compiler made ready for a fresh script, the
// lexer pointed at a text (as a script file or as an eval string), and the
// grammar run over it. Each piece does only what every fixture using it
// wants; what one fixture sets beyond that stays in the fixture.
#ifndef SKUA_TESTS_UNIT_TEST_SUPPORT_H
#define SKUA_TESTS_UNIT_TEST_SUPPORT_H

#include <string_view>

#include "io/io.h"
#include "parser/parser.h"
#include "values/values.h"

// Position sources of messages that give no position.
LineNumber no_statement_line();
std::string_view no_statement_file();

// Messages with no statement position and no last-read handle, warnings
// off. A fixture that has its own position sources passes them.
void reset_message_state(decltype(DiagState::statement_line) line = no_statement_line,
                         decltype(DiagState::statement_file) file = no_statement_file);

// Fresh symbol tables and save stack, and a compiler about to start a script
// named `file_name` in package main: sub name "main", not inside an eval,
// no error counted, at line 0 of the file, the current statement the one
// being compiled.
void reset_compile_state(const char* file_name);

// The command-line switches -n, -p, -l, -a, the debugger and the
// preprocessor all off.
void driver_switches_off();
// driver_switches_off, and the script is `script_name`, not standard input.
void reset_driver_script(const char* script_name);

// A pipe holding `text`, read as start-up reads a script file; nullptr
// when the pipe could not be made or filled.
IoStream* test_pipe_stream(std::string_view text);

// Points the lexer at `text` as a script file read line by line: `buffer`
// emptied, the stream a pipe holding the text. False when the pipe could
// not be made (the lexer then sees no text at all).
bool lex_start_script(ScalarValue* buffer, std::string_view text);
// Points the lexer at `text` as an eval string: the whole text in `buffer`,
// no stream, inside an eval, at line 1.
void lex_start_string(ScalarValue* buffer, std::string_view text);

// Closes and frees the stream the lexer reads (unless it is standard input)
// and forgets it.
void close_lex_stream();

// What one run of the grammar gave: parse_program's status, the error
// count after it and the statements compiled.
struct ParseResult {
  int status = 0;
  int errors = 0;
  Command* root = nullptr;
};
// Runs the grammar over a script: the main list, which stays in
// g_parser.main_root. The error count is not zeroed first.
ParseResult parse_main_text();
// Runs the grammar over an eval string: the list is taken out of
// g_parser.eval_root and belongs to the caller. The error count is not
// zeroed first.
ParseResult parse_eval_text();

#endif  // SKUA_TESTS_UNIT_TEST_SUPPORT_H
