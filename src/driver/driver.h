// driver/driver.h: start-up and the command line.
//
// The settings read from the switches live in one record; the lexer, the
// executor and the I/O layer read them. Start-up runs once, in a fixed
// order, and ends the process through ProgramExit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "parser/parser.h"
#include "skua.h"

struct DriverSettings {
  bool autosplit = false;       // -a
  bool check_only = false;      // -c
  bool debugger = false;        // -d
  bool line_ending = false;     // -l
  bool loop_n = false;          // -n
  bool loop_p = false;          // -p
  bool preprocess = false;      // -P
  bool switch_parsing = false;  // -s
  bool search_path = false;     // -S
  bool extract = false;         // -x
  bool inplace = false;         // -i given
  std::string inplace_extension;
  bool extract_dir_given = false;
  std::string extract_dir;

  // Pending input record separator (-0): its text, and its last byte as the
  // line reader compares it (511 for whole-file reads).
  std::string pending_separator = "\n";
  int pending_separator_last = '\n';
  // Output record separator (-l), when set.
  bool output_separator_set = false;
  std::string output_separator;

  std::vector<std::string> include_dirs;  // -I directories, in order
  std::vector<std::string> preprocessor_dirs;  // the -I directories, for the preprocessor

  // The -e script: an unlinked temporary file, written while the switches
  // are read and then read back as the script.
  int e_file = -1;
  std::string e_file_path;

  std::string script_name;  // as given; "-" for standard input
  bool script_is_stdin = false;

  int argc = 0;
  char** argv = nullptr;
  std::vector<char*> script_arguments;  // what follows the script name

  std::string version_text;      // "4.019"
  std::string version_id_text;   // the value of $]
};
extern DriverSettings g_driver;

// Runs the interpreter with the process's arguments and environment;
// returns the exit status.
int skua_main(int argc, char** argv, char** envp);

// Start-up up to the point where the main program would run: switches,
// script, compilation, special variables. Fatal errors end the program.
void startup_prepare(int argc, char** argv, char** envp);

// Installs the few calls that go up the layers (upward_calls.cpp); start-up
// does it first.
void install_upward_calls();

// One switch letter at text; returns the rest of the text, or null when
// nothing more is to be read from it. `from_hashbang` selects the rules of
// the "#!" line.
const char* process_switch(const char* text, bool from_hashbang);

// ---------------------------------------------------------------------------
// Code compiled and run at run time (run_code.cpp).

// A fatal error inside an eval: the message goes to $@, the loop stack
// drops to the innermost "_EVAL_" entry and EvalUnwind is thrown; without
// such an entry the error ends the program after all. The values layer
// reaches it through g_diag.unwind_into_eval.
[[noreturn]] void unwind_into_eval(const char* message, std::size_t length);
// An "_EVAL_" entry of its own for the interpolation parser: pushed (its
// index returned) and popped with the entries above it.
Count eval_entry_push();
void eval_entry_pop(Count entry);

// eval STRING (kind EVAL), do FILE (DOFILE) and require (REQUIRE): compiles
// the text, or the file that the text names, in `package` and runs it in
// `context`; the results stand above marks[0] and the new top is returned.
// A failure leaves its message in $@ and yields the undefined value (scalar
// context) or nothing; for require it is a fatal error. With `kept_tree`
// set (the once-compiled s///e replacement) a string's tree is not cached
// but handed over: *kept_tree gets it (null when it did not compile), and
// the caller owns it from then on.
Count run_code(ScalarValue* text, Op kind, SymbolTable* package, Command** kept_tree, Context context,
               const Count* marks);
// eval BLOCK: runs the statement list under the protection of eval.
Count run_block(Command* list, Context context, const Count* marks);
// Frees the tree kept for the last eval string (its symbols are about to
// go: a harness starting afresh).
void run_code_forget_cache();
// Stores the lines of `text` (each with its newline; a last line without
// one as it is) in the array from index 1 on: the debugger's copy of an
// eval string.
void save_lines(ArrayValue* array, std::string_view text);
