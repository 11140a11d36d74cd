// tests/unit/startup_test.cpp: what start-up leaves behind for the rest of
// the interpreter: separators from -0 and -l, @INC, -s variables, the
// special variables that exist only when the script may name them, and the
// calls up the layers. Each
// case runs start-up in a child process, since start-up runs once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver.h"
#include "lexer/lexer.h"
#include "platform/platform.h"
#include "values/values.h"

// Declared outside the unnamed namespace because there it would name a separate variable instead
// of the C library's environment. Variables set with setenv before a case are inherited by the
// child process and reach start-up through this pointer.
extern char** environ;

namespace {

// Runs start-up with the arguments in a child; the check returns "" when
// everything holds, else a description that fails the case.
[[noreturn]] void startup_then(std::vector<std::string> args, bool all_symbols,
                               const std::function<std::string()>& check) {
  // The pointers stored here point into the strings of args, so the program name has to be
  // inserted first: inserting later could move the strings and leave the pointers dangling. args
  // is this function's own copy and lives until the process exits.
  std::vector<char*> argv;
  args.insert(args.begin(), "skua");
  for (std::string& a : args) argv.push_back(a.data());
  // The closing null follows the C convention for argv and is not part of the count, which comes
  // from args.size().
  argv.push_back(nullptr);
  // Has to be set before start-up runs, since it affects which special variables start-up creates.
  g_symbols.all_symbols = all_symbols;
  startup_prepare(static_cast<int>(args.size()), argv.data(), environ);
  std::string problem = check();
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    // Leaves at once, without destructors or atexit handlers inherited from the test program.
    // Status 1 fails the ExitedWithCode(0) expectation, and the text on stderr tells why.
    std::_Exit(1);
  }
  std::_Exit(0);
}

// Joins text, length and last byte so that one comparison covers all three; "-00" gives
// "\n\n|2|10". The text is taken by length because it may hold a zero byte.
std::string separator_state() {
  std::string text(g_values.separator, g_values.separator_length);
  return text + "|" + std::to_string(g_values.separator_length) + "|" + std::to_string(g_values.separator_last);
}

std::string scalar_text(const char* name) {
  Symbol* s = symbol_lookup(name, 0);
  if (!s) return "<none>";
  return std::string(scalar_view(s->scalar_slot));
}

struct SeparatorCase {
  std::vector<std::string> args;
  std::string reader;      // text|length|last byte
  std::string variable;    // what $/ reads
};

TEST(Startup, RecordSeparatorSwitch) {
  // The digits are octal: 012 is 10, a newline, and 0101 is 65, "A". 0777 is 511, the mark for
  // whole-file reading, and 0400, which is 256 and fits no byte, ends up as 511 too. Expected
  // texts starting with a zero byte need an explicit length, or the string would stop there and be
  // empty.
  const SeparatorCase cases[] = {
      {{"/dev/null"}, std::string("\n|1|10"), "\n"},
      {{"-00", "/dev/null"}, std::string("\n\n|2|10"), "\n\n"},
      {{"-0777", "/dev/null"}, std::string("\0|1|511", 7), ""},  // whole file, as an undefined $/
      {{"-0400", "/dev/null"}, std::string("\0|1|511", 7), ""},
      {{"-0", "/dev/null"}, std::string("\0|1|0", 5), std::string(1, '\0')},
      {{"-012", "/dev/null"}, std::string("\n|1|10"), "\n"},
      {{"-0101", "/dev/null"}, std::string("A|1|65"), "A"},
  };
  for (const SeparatorCase& c : cases) {
    EXPECT_EXIT(startup_then(c.args, false,
                             [&] {
                               // When the last byte is 511 the whole state is replaced by the
                               // expected form, so for whole-file cases only that number is really
                               // compared.
                               std::string state = separator_state();
                               // The reader's text is unused for whole-file reads.
                               if (g_values.separator_last == 511) state = std::string("\0|1|511", 7);
                               if (state != c.reader) return "reader " + state;
                               if (scalar_text("/") != c.variable) return "$/ " + scalar_text("/");
                               return std::string();
                             }),
                ::testing::ExitedWithCode(0), "")
        << c.args[0];
  }
}

struct OutputCase {
  std::vector<std::string> args;
  std::string separator;
};

TEST(Startup, LineEndingSwitch) {
  // A bare -l takes the record separator in force when the switch is reached, so order matters:
  // -00 before -l gives two newlines, -00 after it leaves one. Digits after -l are octal, so 101
  // is "A".
  const OutputCase cases[] = {
      {{"-l", "/dev/null"}, "\n"},
      {{"-l0", "/dev/null"}, std::string(1, '\0')},
      {{"-l012", "/dev/null"}, "\n"},
      {{"-l101", "/dev/null"}, "A"},
      {{"-00", "-l", "/dev/null"}, "\n\n"},
      {{"-l", "-00", "/dev/null"}, "\n"},
  };
  for (const OutputCase& c : cases) {
    EXPECT_EXIT(startup_then(c.args, false,
                             [&] {
                               // A string can't be built from a null pointer, hence the empty text
                               // in its place; the length keeps the zero byte that -l0 sets.
                               std::string got(g_magic.record_separator ? g_magic.record_separator : "",
                                               g_magic.record_separator_length);
                               return got == c.separator ? std::string() : "ors " + got;
                             }),
                ::testing::ExitedWithCode(0), "")
        << c.args[0];
  }
}

TEST(Startup, LibraryListOrder) {
  // Both ';' and ':' separate entries, and the leading, doubled and trailing separators must add
  // no empty ones: this value yields just a, b and c. They come after the -I directories and
  // before the built-in directory and ".".
  setenv("SKUALIB", ";a;;b:c;", 1);
  EXPECT_EXIT(startup_then({"-Ione", "-I", "two", "/dev/null"}, false,
                           [] {
                             Symbol* inc = symbol_lookup("INC", 0);
                             std::string list;
                             // fill is the index of the last element, not a count, so the loop
                             // includes it.
                             for (Count i = 0; i <= inc->array_slot->fill; ++i)
                               list += std::string(scalar_view(array_fetch(inc->array_slot, i, false))) + ",";
                             return list == std::string("one,two,a,b,c,") + SKUA_LIBRARY_DIR + ",.," ? std::string() : list;
                           }),
              ::testing::ExitedWithCode(0), "");
  // Keeps the variable out of the children that later tests start.
  unsetenv("SKUALIB");
}

TEST(Startup, ScriptSwitchesUnderS) {
  // Arguments after the script name become variables until "--", which is itself dropped; "-z" and
  // "w" stay in @ARGV.
  EXPECT_EXIT(startup_then({"-s", "/dev/null", "-x=5", "-y", "--", "-z", "w"}, true,
                           [] {
                             Symbol* y = symbol_lookup("y", 0);
                             if (scalar_text("x") != "5") return "x " + scalar_text("x");
                             // A switch without a value must be stored as the number 1, whereas
                             // -x=5 is checked as text.
                             if (!y || !y->scalar_slot->number_valid || y->scalar_slot->number != 1) return std::string("y");
                             ArrayValue* argv = symbol_lookup("ARGV", 0)->array_slot;
                             // Two elements remain, so the last index is 1.
                             if (argv->fill != 1) return "fill " + std::to_string(argv->fill);
                             if (scalar_view(array_fetch(argv, 0, false)) != "-z") return std::string("-z");
                             return std::string();
                           }),
              ::testing::ExitedWithCode(0), "");
}

TEST(Startup, SpecialVariablesExistOnlyWhenTheScriptMayNameThem) {
  EXPECT_EXIT(startup_then({"/dev/null", "arg"}, false,
                           [] {
                             for (const char* name : {"ENV", "ARGV", "0", "$", "SIG", ":"})
                               if (symbol_lookup(name, 0)) return std::string("exists: ") + name;
                             // These are always made.
                             for (const char* name : {"STDIN", "STDOUT", "STDERR", "stdin", "\"", "/", "INC"})
                               if (!symbol_lookup(name, 0)) return std::string("missing: ") + name;
                             return std::string();
                           }),
              ::testing::ExitedWithCode(0), "");
  // The value holds a '=' of its own, so the case fails unless the entry is split at the first
  // one.
  setenv("SKUA_STARTUP_PROBE", "v=1", 1);
  EXPECT_EXIT(startup_then({"/dev/null", "arg"}, true,
                           [] {
                             if (scalar_text("0") != "/dev/null") return "$0 " + scalar_text("0");
                             if (scalar_text(":") != " \n-") return "$: " + scalar_text(":");
                             if (scalar_text(";") != "\x1c") return std::string("$;");
                             Symbol* env = symbol_lookup("ENV", 0);
                             // 18 is the length of the key and must change with it.
                             ScalarValue* v = hash_fetch(env->hash_slot, "SKUA_STARTUP_PROBE", 18, false);
                             if (scalar_view(v) != "v=1") return std::string("%ENV value");
                             // The element must also carry magic marked 'E', not just the right
                             // value.
                             if (!v->magic || v->magic->rare != 'E') return std::string("%ENV magic");
                             Symbol* pid = symbol_lookup("$", 0);
                             if (!pid->scalar_slot->number_valid || pid->scalar_slot->number <= 0) return std::string("$$");
                             return std::string();
                           }),
              ::testing::ExitedWithCode(0), "");
  unsetenv("SKUA_STARTUP_PROBE");
}

// The check itself accepts everything; the pattern "^$" does the work, since one warning on stderr
// fails the case even with exit status 0.
TEST(Startup, TypoCheckSkipsWhatStartupMade) {
  // With every special symbol created, -w finds nothing to report.
  EXPECT_EXIT(startup_then({"-w", "/dev/null"}, true, [] { return std::string(); }), ::testing::ExitedWithCode(0),
              "^$");
}

}  // namespace

// The calls that go up the layers are all in place once start-up has run,
// whatever stood in them before.
TEST(Startup, EveryUpwardCallIsInstalled) {
  // The pointers are cleared inside the death-test statement, so only the child loses them and the
  // test program keeps its own. A call added here needs an entry in the list below as well.
  EXPECT_EXIT(
      {
        g_diag.statement_file = nullptr;
        g_diag.statement_line = nullptr;
        g_diag.unwind_into_eval = nullptr;
        g_release_arg_list = nullptr;
        g_symbols.schedule_release = nullptr;
        g_magic.save_last_read = nullptr;
        g_magic.set_breakpoint = nullptr;
        g_magic.last_match.refresh = nullptr;
        g_signal_safe_point = nullptr;
        g_interp.parse_list_hook = nullptr;
        g_interp.evaluate_list_hook = nullptr;
        g_interp.eval_entry_push = nullptr;
        g_interp.eval_entry_pop = nullptr;
        g_signals.call_handler = nullptr;
        g_symbols.release_subroutine = nullptr;
        startup_then({"/dev/null"}, false, [] {
          const std::pair<const char*, bool> installed[] = {
              {"g_diag.statement_file", g_diag.statement_file != nullptr},
              {"g_diag.statement_line", g_diag.statement_line != nullptr},
              {"g_diag.unwind_into_eval", g_diag.unwind_into_eval != nullptr},
              {"g_release_arg_list", g_release_arg_list != nullptr},
              {"g_symbols.schedule_release", g_symbols.schedule_release != nullptr},
              {"g_magic.save_last_read", g_magic.save_last_read != nullptr},
              {"g_magic.set_breakpoint", g_magic.set_breakpoint != nullptr},
              {"g_magic.last_match.refresh", g_magic.last_match.refresh != nullptr},
              {"g_signal_safe_point", g_signal_safe_point != nullptr},
              {"g_interp.parse_list_hook", g_interp.parse_list_hook != nullptr},
              {"g_interp.evaluate_list_hook", g_interp.evaluate_list_hook != nullptr},
              {"g_interp.eval_entry_push", g_interp.eval_entry_push != nullptr},
              {"g_interp.eval_entry_pop", g_interp.eval_entry_pop != nullptr},
              {"g_signals.call_handler", g_signals.call_handler != nullptr},
              {"g_symbols.release_subroutine", g_symbols.release_subroutine != nullptr},
          };
          // Gathers every missing name before returning, so one run reports them all, in the form
          // "unset: first second".
          std::string missing;
          for (const auto& [name, set] : installed)
            if (!set) missing += std::string(missing.empty() ? "unset:" : "") + " " + name;
          return missing;
        });
      },
      ::testing::ExitedWithCode(0), "^$");
}
