// tests/unit/test_support.cpp: brings the run-time services up once for the
// whole unit-test program, as start-up does for the interpreter, and gives
// every test the same message state: whatever position sources, warning
// switch or error number one test installs are put back after it, and so
// are the calls up the layers that start-up installs. Also the
// shared fixture set-up declared in test_support.h.
#include "test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "driver/driver.h"
#include "exec/exec.h"
#include "io/io.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "platform/platform.h"
#include "values/values.h"

extern char** environ;

namespace {

struct RuntimeEnvironment : ::testing::Environment {
  void SetUp() override {
    scalar_init();
    io_init_standard_streams();
    env_init(environ);
    sjis_init(nullptr);
    plat_set_error(0);
    install_upward_calls();
  }
};

struct MessageStateGuard : ::testing::EmptyTestEventListener {
  DiagState saved;
  void OnTestStart(const ::testing::TestInfo&) override {
    saved = g_diag;
    plat_set_error(0);
    // no statement yet: messages carry no position until a test sets one
    g_parser.current = &g_parser.compiling;
    g_parser.compiling.line = 0;
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    g_diag = saved;
    plat_set_error(0);
    // the calls up the layers a test replaced with its own
    install_upward_calls();
  }
};

// Registered during static initialization, ahead of RUN_ALL_TESTS. Google Test owns the object and
// deletes it.
const ::testing::Environment* const g_runtime = ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

struct ListenerInstaller {
  ListenerInstaller() { ::testing::UnitTest::GetInstance()->listeners().Append(new MessageStateGuard); }
};
const ListenerInstaller g_listener_installer;

}  // namespace

LineNumber no_statement_line() { return 0; }
std::string_view no_statement_file() { return {}; }

void reset_message_state(decltype(DiagState::statement_line) line, decltype(DiagState::statement_file) file) {
  g_diag.statement_line = line;
  g_diag.statement_file = file;
  g_magic.last_read = nullptr;
  g_diag.warnings = false;
}

void reset_compile_state(const char* file_name) {
  symbol_init();
  save_stack_init();
  mem_free(g_lex.sub_name);
  g_lex.sub_name = save_text("main");
  g_lex.in_eval = false;
  g_symbols.all_symbols = false;
  g_symbols.current_package_name = "main";
  g_parser.error_count = 0;
  g_parser.compiling.file = symbol_file(file_name);
  g_parser.compiling.line = 0;
  // current points at compiling itself, not at a copy, so a later change to compiling.line shows
  // through current as well.
  g_parser.current = &g_parser.compiling;
}

void driver_switches_off() {
  g_driver.loop_n = g_driver.loop_p = g_driver.line_ending = g_driver.autosplit = false;
  g_driver.debugger = g_driver.preprocess = false;
}

void reset_driver_script(const char* script_name) {
  driver_switches_off();
  g_driver.script_name = script_name;
  g_driver.script_is_stdin = false;
}

IoStream* test_pipe_stream(std::string_view text) {
  int fds[2];
  if (::pipe(fds) != 0) return nullptr;
  // The text is written before anything reads the pipe, so it must fit in the pipe's buffer or the
  // write blocks. A short write counts as failure. Empty text skips the write, and the reader
  // meets end of file at once.
  bool filled = text.empty() || ::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fds[1]);
  if (!filled) {
    ::close(fds[0]);
    return nullptr;
  }
  return io_stream_from_fd(fds[0], true, false);
}

bool lex_start_script(ScalarValue* buffer, std::string_view text) {
  IoStream* stream = test_pipe_stream(text);
  scalar_set_string(buffer, "");
  lex_start(buffer, stream);
  return stream != nullptr;
}

void lex_start_string(ScalarValue* buffer, std::string_view text) {
  scalar_set_bytes(buffer, text.data(), static_cast<std::uint32_t>(text.size()));
  lex_start(buffer, nullptr);
  g_lex.in_eval = true;
  g_parser.compiling.line = 1;
}

void close_lex_stream() {
  // Standard input belongs to g_io and is only forgotten here. Clearing the pointer makes a second
  // call harmless.
  if (g_lex.stream && g_lex.stream != g_io.standard_input) {
    io_stream_close(g_lex.stream);
    io_stream_free(g_lex.stream);
  }
  g_lex.stream = nullptr;
}

namespace {

// Runs the grammar with `slot` (the main or the eval root) emptied first.
ParseResult parse_into(Command*& slot) {
  // slot refers to the parser's own root field, so if parse_program stores nothing there, root
  // comes back null instead of an earlier run's list.
  slot = nullptr;
  ParseResult r;
  r.status = parse_program();
  // The count is cumulative: with 2 errors already counted and 1 more found, errors is 3.
  r.errors = g_parser.error_count;
  r.root = slot;
  return r;
}

}  // namespace

ParseResult parse_main_text() { return parse_into(g_parser.main_root); }

ParseResult parse_eval_text() {
  ParseResult r = parse_into(g_parser.eval_root);
  g_parser.eval_root = nullptr;
  return r;
}
