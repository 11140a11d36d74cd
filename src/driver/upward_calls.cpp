// driver/upward_calls.cpp: the calls that go up the layers, installed here
// once at start-up (and by the unit tests' environment). Every other call
// between subsystems is a direct call downward. A lower layer keeps a
// function pointer only where it must act on something an upper layer owns
// and cannot know without including that layer:
//
//   values  -> lexer/parser  the statement position of messages (g_diag)
//   values  -> driver        a fatal error inside eval unwinds to it (g_diag)
//   values  -> parser        freeing the compiled list of an interpolated text
//   values  -> exec          a glob's old objects, released at scope exit,
//                            and `local $.`, both through the save stack
//   values  -> parser        a debugger line element sets a breakpoint
//   values  -> regex ops     the match variables bring the last match up to date
//   values  -> exec          a signal's %SIG handler is called as a subroutine
//   values  -> parser        a cleared glob releases its subroutine definition
//   platform-> values        a signal that interrupted a blocking call
//   lexer   -> parser/exec/driver  run-time interpolation parses its list
//                            (grammar, "_EVAL_" entry) and evaluates it
//
// Hooks of layers that are not part of the interpreter yet (pipes, printf
// formatting, vec) stay unset; each call site
// says what happens without them.
#include "driver/driver.h"
#include "exec/exec.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "platform/platform.h"
#include "regex/pattern_ops.h"
#include "values/values.h"

void install_upward_calls() {
  g_diag.statement_file = lex_statement_file;
  g_diag.statement_line = lex_statement_line;
  g_diag.unwind_into_eval = unwind_into_eval;
  g_release_arg_list = release_arg_list;
  g_symbols.schedule_release = save_symbol_release;
  g_magic.save_last_read = save_symbol_ptr;
  g_magic.set_breakpoint = stmt_set_breakpoint;
  g_magic.last_match.refresh = pattern_refresh_last_match;
  g_signal_safe_point = signal_safe_point;
  g_interp.parse_list_hook = parse_program;
  g_interp.evaluate_list_hook = evaluate_list;
  g_interp.eval_entry_push = eval_entry_push;
  g_interp.eval_entry_pop = eval_entry_pop;
  g_signals.call_handler = call_signal_handler;
  g_symbols.release_subroutine = subroutine_release;
}
