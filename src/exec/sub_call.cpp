// exec/sub_call.cpp: subroutine calls. The call of a defined subroutine
// (`&name(...)`, `&name`, `do name(...)`, `&$var(...)`, the debugger's
// variant through `DB'sub`, and a %SIG handler), the call frames that
// `caller`, `wantarray` and `return` read, the recursion bookkeeping, and
// `caller` itself.
//
// A call lives on the save stack: its frame is a Frame record pushed before
// the body runs, and restoring the stack past it (at the end of the call,
// or by whoever catches an unwinding that passes through) puts back the
// current frame and statement, `@_` and the depth. The records pushed
// after it - the node results saved on a recursive entry, the callee's
// `local`s - are undone first.
//
// `@_` is a borrowing array over the argument values: assigning to `$_[0]`
// changes the caller's variable. A literal constant of the program (and a
// shared constant) is never aliased: a temporary copy stands in for it, so
// `&inc(1)` cannot change the 1 written in the script; nor is the result
// scalar of an argument's own expression node, which a recursive call
// would overwrite while the outer `$_[0]` still names it. Every aliased scalar
// is referenced for the call, so a callee that frees the caller's variable
// leaves `$_[i]` valid.
//
// Recursion that runs away ends with the shared depth bound's message: a
// call counts several units against it, so the bound comes before the
// result, save and loop stacks (16-bit in the default mode, like the
// system's) run out.
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "exec/exec.h"
#include "exec/ops.h"
#include "parser/parser.h"
#include "regex/pattern_ops.h"
#include "values/values.h"

namespace {

// What one call counts against the shared depth bound, on top of the
// evaluations and statement lists it runs through: a few thousand calls
// deep is the limit.
constexpr std::int32_t kCallDepthUnits = 8;
// The depth at which -w warns, once on the way down.
constexpr std::int32_t kDeepRecursion = 100;

struct CallState {
  CallFrame* current = nullptr;
  // The scalars @DB'args shows, referenced until caller fills it again
  // (the array itself only borrows them).
  std::vector<ScalarValue*> debugger_args;
};
CallState g_calls;

Symbol* argument_symbol() { return symbol_array(symbol_underscore()); }

// The subroutine of `DB'sub`, when the debugger's package exists (looked
// up without making it).
SubroutineDef* debugger_routine() {
  Symbol* package = symbol_lookup("_DB", 0);
  if (!package || !package->hash_slot) return nullptr;
  Symbol* s = symbol_lookup("DB'sub", 0);
  return s ? s->sub_slot : nullptr;
}

// A subroutine redefined or undefined while it ran is freed by the end of
// its last activation.
void free_if_detached(SubroutineDef* sub) {
  if (sub->detached && sub->depth == 0) subroutine_free(sub);
}

// On a recursive entry the node results of the body are saved, so that the
// new activation does not overwrite the values the outer one still holds
// on the stack.
void save_node_results(SubroutineDef* sub) {
  ArrayValue* list = sub->to_save;
  if (list && list->fill > 0) save_scalar_list(list->items, list->fill);
}

// What a call puts back. On its normal end the calling statement sees its
// own last-statement value again (the body's statements recorded theirs,
// which may live in a tree freed with the frame); on every other way out
// the value that loop control carries is kept alive, and the temporaries
// base and the save stack go back (which ends the frame).
struct CallExit {
  Count level;
  std::int32_t temporaries_base;
  ScalarValue* last_value = g_exec.last_value;
  Count last_base = g_exec.last_base;
  Count last_count = g_exec.last_count;
  bool done = false;
  void restore_last_value() const {
    g_exec.last_value = last_value;
    g_exec.last_base = last_base;
    g_exec.last_count = last_count;
  }
  ~CallExit() {
    if (done) return;
    g_values.temporaries_base = temporaries_base;
    // already unwinding: a second error here has nowhere to go
    try {
      last_value_keep_alive();
      if (save_level() > level) restorelist(level);
    } catch (...) {
    }
  }
};

// The values of a call's arguments are the stack entries m1 + 1 .. m2; its
// results replace the entries from m0 + 1 on. `arguments` is the slot the
// values came from (its literal constants are never aliased), or null.
Count call_subroutine(SubroutineDef* sub, Symbol* symbol, bool debugging, Context context, Count m0, Count m1,
                      Count m2, bool has_args, const ExprArg* arguments, ScalarValue* target) {
  DepthGuard depth(kCallDepthUnits);
  const Count items = count_of(m2 - m1);
  CallExit exit{save_level(), g_values.temporaries_base};

  if (debugging && !sub->builtin) {
    SubroutineDef* routine = debugger_routine();
    if (!routine) fatal_error("No DBsub routine");
    Symbol* name = symbol_lookup("DB'sub", lookup_flag::kCreate);
    if (!name->scalar_slot) name->scalar_slot = scalar_new(0);
    save_scalar(name->scalar_slot);
    symbol_full_name(name->scalar_slot, symbol);
    set_magic(name->scalar_slot);
    sub = routine;
  }

  auto* frame = new (mem_alloc(sizeof(CallFrame))) CallFrame{};
  frame->sub = sub;
  frame->symbol = symbol;
  frame->outer = g_calls.current;
  frame->statement = g_parser.current;
  frame->depth = sub->depth;
  frame->context = context;
  save_frame(frame);
  g_calls.current = frame;

  Count top;
  if (sub->builtin) {
    if (target) stack_set(m1, target);
    top = count_of(sub->builtin(sub->builtin_index, m1, has_args ? items : 0));
  } else {
    if (has_args) {
      Constants constants(arguments, true);
      for (std::int32_t j = m1 + 1; j <= m2; ++j) {
        ScalarValue* v = stack_get(count_of(j));
        if (!v || !(scalar_is_shared(v) || constants.contains(v))) continue;
        if (!frame->copies) frame->copies = static_cast<ScalarValue**>(mem_alloc_slots(static_cast<std::uint32_t>(items)));
        ScalarValue* copy = scalar_new(0);
        scalar_copy(copy, v);
        frame->copies[frame->copies_count++] = copy;
        stack_set(count_of(j), copy);
      }
      Symbol* underscore = argument_symbol();
      frame->has_args = true;
      frame->saved_args = underscore->array_slot;
      frame->args = array_wrap(underscore, items, g_exec.stack->items + m1 + 1);
      underscore->array_slot = frame->args;
      if (items > 0) {
        frame->held = static_cast<ScalarValue**>(mem_alloc_slots(static_cast<std::uint32_t>(items)));
        for (Count i = 0; i < items; ++i) {
          ScalarValue* v = frame->args->items[i];
          if (v && !scalar_is_shared(v)) frame->held[frame->held_count++] = scalar_ref(v);
        }
      }
    }
    sub->depth += 1;
    if (sub->depth >= 2) {
      if (sub->depth == kDeepRecursion && g_diag.warnings) {
        std::string name(symbol_name(symbol));
        emit_warning("Deep recursion on subroutine \"%s\"", name.c_str());
      }
      save_node_results(sub);
    }
    // the body's temporaries are freed by its own statements
    g_values.temporaries_base = g_values.temporaries_top;
    top = cmd_exec(sub->body, context, m0);
  }

  g_values.temporaries_base = exit.temporaries_base;
  // the results must outlive the scopes restored below
  for (std::int32_t i = m0 + 1; i <= top; ++i) {
    ScalarValue* v = stack_get(count_of(i));
    if (!v) {
      stack_set(count_of(i), &undefined_scalar);
    } else if (!scalar_is_shared(v)) {
      stack_set(count_of(i), scalar_mortal(v));
    }
  }
  exit.done = true;
  exit.restore_last_value();
  if (save_level() > exit.level) restorelist(exit.level);
  return top;
}

// caller(n) with an argument: @DB'args shows the frame's arguments. It
// borrows them and holds a reference on each until it is filled again, so
// reading it after the call has ended finds live scalars.
void fill_debugger_args(const CallFrame* frame) {
  ArrayValue* args = frame->args;
  Count n = args ? count_of(args->fill + 1) : Count{0};
  std::vector<ScalarValue*> held;
  for (Count i = 0; i < n; ++i) {
    ScalarValue* v = args->items[i];
    if (v && !scalar_is_shared(v)) held.push_back(scalar_ref(v));
  }
  Symbol* s = symbol_array(symbol_lookup("DB'args", lookup_flag::kCreate));
  ArrayValue* old = s->array_slot;
  s->array_slot = array_wrap(s, n, n > 0 ? args->items : nullptr);
  array_free(old);  // frees only what it owned itself
  for (ScalarValue* v : g_calls.debugger_args) release_hold(v);
  g_calls.debugger_args = std::move(held);
}

std::string_view package_of(const Command* statement) {
  if (statement && statement->package && statement->package->package_name) return statement->package->package_name;
  return "main";
}

std::string_view file_of(const Command* statement) {
  if (!statement || !statement->file || !statement->file->scalar_slot) return {};
  return scalar_view(statement->file->scalar_slot);
}

ScalarValue* temporary_text(std::string_view text) {
  return scalar_make_mortal(scalar_make(text.data(), static_cast<std::uint32_t>(text.size())));
}

ScalarValue* temporary_number(double d) { return scalar_make_mortal(scalar_make_number(d)); }

// The state a signal handler must leave as it found it: the code it
// interrupted goes on afterwards as if nothing had run.
struct Interrupted {
  Command* statement = g_parser.current;
  ScalarValue* last_value = g_exec.last_value;
  Count last_base = g_exec.last_base;
  Count last_count = g_exec.last_count;
  PatternOp* last_pattern = g_patterns.last;
  PatternOp* current_pattern = pattern_current();
  ArrayValue* stack = g_exec.stack;
  ArrayValue own{};  // the handler's result stack, borrowing every entry
  Interrupted() { g_exec.stack = &own; }
  Interrupted(const Interrupted&) = delete;
  Interrupted& operator=(const Interrupted&) = delete;
  ~Interrupted() {
    g_exec.stack = stack;
    mem_free(own.base);
    g_parser.current = statement;
    g_exec.last_value = last_value;
    g_exec.last_base = last_base;
    g_exec.last_count = last_count;
    g_patterns.last = last_pattern;
    pattern_restore_current(current_pattern);
  }
};

}  // namespace

CallFrame* call_current() { return g_calls.current; }

bool call_wants_list() { return g_calls.current && g_calls.current->context == Context::List; }

Symbol* call_symbol(ExprNode* call) {
  if (node_count(call) < 1) return nullptr;
  const ExprArg& a = node_arg(call, 1);
  if (arg_kind(a) == ArgKind::WORD) return a.payload.symbol;
  Symbol* variable = a.payload.symbol;
  ScalarValue* v = variable ? symbol_value(variable) : nullptr;
  if (!scalar_defined(v)) return nullptr;
  std::string name(scalar_view(v));
  return symbol_lookup(name.c_str(), lookup_flag::kCreate);
}

Count do_subr(EvalFrame& f) {
  Symbol* s = call_symbol(f.node);
  if (!s) fatal_error("Undefined subroutine called");
  SubroutineDef* sub = s->sub_slot;
  if (!sub) {
    if (scalar_is_shared(f.target)) f.target = node_result(f.node);
    symbol_full_name(f.target, s);
    std::string text = "Undefined subroutine \"";
    std::string_view name = scalar_view(f.target);
    text.append(name.data(), name.size());
    text += "\" called";
    fatal_error_text(text);
  }
  bool has_args = node_count(f.node) >= 2 && arg_kind(node_arg(f.node, 2)) != ArgKind::A_NULL;
  const ExprArg* arguments = has_args ? &node_arg(f.node, 2) : nullptr;
  return call_subroutine(sub, s, f.op == Op::DBSUBR, f.context, f.marks[0], f.marks[1], f.marks[2], has_args,
                         arguments, f.target);
}

Count do_caller(EvalFrame& f) {
  CallFrame* frame = g_calls.current;
  if (!frame) fatal_error("There is no caller");
  bool has_arg = node_count(f.node) >= 1 && arg_kind(node_arg(f.node, 1)) != ArgKind::A_NULL;
  std::int32_t count = has_arg ? double_to_count(scalar_number(value_at(count_of(f.base + 1)))) : 0;
  // the debugger's own frames do not count
  SubroutineDef* debugger = debugger_routine();
  for (;;) {
    if (debugger && frame->outer && frame->outer->sub == debugger) ++count;
    if (count == 0) break;
    --count;
    frame = frame->outer;
    if (!frame) return f.context == Context::List ? f.base : exit_undefined(f);
  }
  const Command* statement = frame->statement;
  if (f.context != Context::List) {
    if (scalar_is_shared(f.target)) f.target = node_result(f.node);
    std::string_view package = package_of(statement);
    scalar_set_bytes(f.target, package.data(), static_cast<std::uint32_t>(package.size()));
    set_magic(f.target);
    return exit_normal(f);
  }
  Count top = f.base;
  top = stack_push(top, temporary_text(package_of(statement)));
  top = stack_push(top, temporary_text(file_of(statement)));
  top = stack_push(top, temporary_number(statement ? static_cast<double>(statement->line) : 0.0));
  if (!has_arg) return top;
  ScalarValue* name = scalar_make_mortal(scalar_new(0));
  symbol_full_name(name, frame->symbol);
  top = stack_push(top, name);
  top = stack_push(top, temporary_number(frame->has_args ? 1 : 0));
  top = stack_push(top, temporary_number(frame->context == Context::List ? 1 : 0));
  if (frame->has_args) fill_debugger_args(frame);
  return top;
}

void frame_restore(CallFrame* frame) {
  g_parser.current = frame->statement;
  g_calls.current = frame->outer;
  SubroutineDef* sub = frame->sub;
  sub->depth = frame->depth;
  if (frame->has_args) {
    Symbol* underscore = argument_symbol();
    ArrayValue* made = frame->args;
    // A glob assignment to `_` inside the call handed the array to the
    // release of the old objects: it is not ours to free then.
    bool ours = underscore->array_slot == made;
    underscore->array_slot = frame->saved_args;
    if (ours) array_free(made);
  }
  for (Count i = 0; i < frame->held_count; ++i) release_hold(frame->held[i]);
  mem_free(frame->held);
  frame->held = nullptr;
  frame->held_count = 0;
  for (Count i = 0; i < frame->copies_count; ++i) scalar_free(frame->copies[i]);
  mem_free(frame->copies);
  frame->copies = nullptr;
  frame->copies_count = 0;
  free_if_detached(sub);
}

SubroutineInUse::SubroutineInUse(SubroutineDef* s) : sub(s) {
  if (!sub) return;
  sub->depth += 1;
  if (sub->depth >= 2) save_node_results(sub);
}

SubroutineInUse::~SubroutineInUse() {
  if (!sub) return;
  sub->depth -= 1;
  free_if_detached(sub);
}

void call_signal_handler(Symbol* s, const char* signal_name) {
  SubroutineDef* sub = s ? s->sub_slot : nullptr;
  if (!sub) return;
  Interrupted interrupted;
  ScalarValue* argument = temporary_text(signal_name ? signal_name : "");
  stack_set(0, &undefined_scalar);
  stack_set(1, argument);
  call_subroutine(sub, s, false, Context::Scalar, -1, 0, 1, true, nullptr, nullptr);
}
