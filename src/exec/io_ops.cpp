// exec/io_ops.cpp: the operators that work on file handles and the file
// system, as the evaluator's op phase runs them: line input from <NAME> and
// <$var>, print, open, close, eof, tell, seek, getc, fileno, binmode,
// select, fcntl/ioctl, the block transfers read/sysread/syswrite (and the
// socket forms, which stop), dbmopen/dbmclose and chdir. The operators on
// files by name (tests, stat, unlink and the rest) are in file_ops.cpp.
//
// Each op picks its handle after its arguments were evaluated, in one of
// three ways: no argument slot gives the op's default handle; a bare handle
// name in slot 1 (a WORD slot) is the symbol stored there, a null one
// meaning the default for the ops that say so; anything else names the
// handle by the string of its first value, looked up and created. The
// streams, the opening and closing, and the printing of one value belong to
// the handle layer (io/); this file decides what to pass and what result
// and warnings an op gives, and walks the values on the result stack that
// print writes with $, and $\ (the handle layer never reads the stack or a
// node).
//
// Lengths and offsets of the block transfers are counts of the mode; a negative
// one, or an offset outside the data, is refused with EINVAL before any
// byte moves, and the gap a read offset leaves past the old end is zero
// filled.
#include <vector>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "exec/exec.h"
#include "dos/dos.h"
#include "exec/ops.h"
#include "io/io.h"
#include "parser/parser.h"
#include "platform/platform.h"
#include "values/values.h"

namespace {

constexpr StrLen kLineRoom = 80;

Count value_count(const EvalFrame& f) { return count_of(f.top - f.base); }

std::string text_of(ScalarValue* v) {
  if (!scalar_defined(v)) return std::string();
  std::string_view view = scalar_view(v);
  return view.data() ? std::string(view.data(), view.size()) : std::string();
}

// The 32-bit conversion (modulo 2^32, read as signed), the count conversion
// of lengths and offsets, and the 16-bit one of the fields that stay 16
// bits in wide mode.
std::int32_t to_i32(ScalarValue* v) { return static_cast<std::int32_t>(double_to_u32(scalar_number(v))); }
Count to_count(ScalarValue* v) { return double_to_count(scalar_number(v)); }
std::int16_t to_i16(ScalarValue* v) { return double_to_i16_wrapped(scalar_number(v)); }

bool warnings_on() { return g_diag.warnings != 0; }

Symbol* main_symbol(const char* name) { return symbol_lookup(name, lookup_flag::kCreate); }

// A handle named by a value: a glob value stands for its own symbol;
// anything else is a name, looked up and created.
Symbol* symbol_named_by(ScalarValue* v) {
  if (Symbol* s = symbol_of_glob(v)) return s;
  std::string name = text_of(v);
  return symbol_lookup(name.c_str(), lookup_flag::kCreate);
}

bool slot_is_word(const EvalFrame& f) {
  return node_count(f.node) >= 1 && arg_kind(node_arg(f.node, 1)) == ArgKind::WORD;
}

}  // namespace

bool later_slot(const EvalFrame& f, const ExprArg& a) {
  Count n = node_count(f.node);
  if (n < 2) return false;
  auto at = reinterpret_cast<std::uintptr_t>(&a);
  auto second = reinterpret_cast<std::uintptr_t>(&node_arg(f.node, 2));
  auto last = reinterpret_cast<std::uintptr_t>(&node_arg(f.node, n));
  return at >= second && at <= last;
}

Symbol* select_handle(const EvalFrame& f, Symbol* fallback, Symbol* null_word) {
  if (node_count(f.node) == 0) return fallback;
  if (slot_is_word(f)) {
    Symbol* s = node_arg(f.node, 1).payload.symbol;
    return s ? s : null_word;
  }
  return symbol_named_by(frame_value(f, 1));
}

Symbol* default_output() {
  if (!g_magic.default_output) g_magic.default_output = main_symbol("STDOUT");
  return g_magic.default_output;
}

Count exit_truth_string(EvalFrame& f, bool truth) {
  if (!f.target || scalar_is_shared(f.target)) f.target = node_result(f.node);
  scalar_set_string(f.target, truth ? "1" : "");
  set_magic(f.target);
  return exit_normal(f);
}

namespace {

IoHandle* record_of(Symbol* s) { return s ? s->io_slot : nullptr; }

IoStream* input_of(Symbol* s) {
  IoHandle* io = record_of(s);
  return io ? io->in_stream : nullptr;
}


// Bytes from a buffered stream, as a buffered read returns them: up to n,
// fewer at end of file; -1 only when an error came before any byte.
long stream_read(IoStream* s, char* to, std::int32_t n) {
  if (!s->readable) {
    s->error = true;
    plat_set_error(EBADF);
    return -1;
  }
  std::int32_t got = 0;
  while (got < n) {
    if (s->pushed_back < 0 && io_stream_buffered(s) > 0) {
      std::int32_t chunk = io_stream_buffered(s);
      if (chunk > n - got) chunk = n - got;
      std::memcpy(to + got, s->buffer + s->position, static_cast<std::size_t>(chunk));
      s->position += chunk;
      got += chunk;
      continue;
    }
    int byte = io_stream_getc(s);
    if (byte < 0) break;
    to[got++] = static_cast<char>(byte);
  }
  if (got == 0 && s->error) return -1;
  return got;
}

// Shrinks a line buffer that holds far more room than its record needs.
void trim_capacity(ScalarValue* s, std::uint32_t room) {
  if (s->state != static_cast<std::uint8_t>(ScalarState::Normal) || s->offset || !s->buffer) return;
  if (room >= static_cast<std::uint32_t>(s->capacity) || room <= static_cast<std::uint32_t>(s->length)) return;
  s->buffer = static_cast<char*>(mem_realloc(s->buffer, room));
  s->capacity = static_cast<StrLen>(room);
}

// Records read in list context go into one scratch scalar, each copied out
// at its own size: a long list costs one allocation a record, not a buffer
// grown and trimmed for each.
struct ScratchScalar {
  ScalarValue* value = nullptr;
  explicit ScratchScalar(bool wanted) : value(wanted ? scalar_new(kLineRoom) : nullptr) {}
  ScratchScalar(const ScratchScalar&) = delete;
  ScratchScalar& operator=(const ScratchScalar&) = delete;
  ~ScratchScalar() { scalar_free(value); }
};

// A temporary holding a copy of the record read into `scratch`.
ScalarValue* record_copy(ScalarValue* scratch) {
  ScalarValue* record = scalar_new(0);
  scalar_set_bytes(record, scratch->buffer, static_cast<std::uint32_t>(scratch->length));
  return scalar_make_mortal(record);
}

// The record separator is interpreter-wide; every read puts it back as it
// found it, whichever way the read ends.
struct SeparatorGuard {
  char* text = g_values.separator;
  StrLen length = g_values.separator_length;
  std::int32_t last = g_values.separator_last;
  SeparatorGuard() = default;
  SeparatorGuard(const SeparatorGuard&) = delete;
  SeparatorGuard& operator=(const SeparatorGuard&) = delete;
  ~SeparatorGuard() {
    g_values.separator = text;
    g_values.separator_length = length;
    g_values.separator_last = last;
  }
};

// The ARGV handle without a file opens the next one of @ARGV. At the start
// of the list the count starts over and an empty list reads "-" (standard
// input); after an explicit close (`close(ARGV) if eof`) the walk goes on
// with the next name. When none opens, the list is at its start again.
void next_argument_file(Symbol* s, IoHandle* io) {
  if (io->io_flags & io_flag::kArgvStart) {
    io->io_flags = static_cast<std::uint8_t>(io->io_flags & ~io_flag::kArgvStart);
    io->lines = 0;
    ArrayValue* list = symbol_array(s)->array_slot;
    if (list->fill < 0) array_push(list, scalar_make("-", 1));
  }
  if (!io_next_argv(s)) {
    io_close(s, false);
    io->io_flags |= io_flag::kArgvStart;
  }
}

// READ/SYSREAD/RECV and SYSWRITE/SEND: the offset of a fourth value.
Count transfer_offset(const EvalFrame& f, const char* too_many) {
  Count k = value_count(f);
  if (k > 4) emit_warning("%s", too_many);
  return k == 4 ? to_count(frame_value(f, 4)) : 0;
}

Count refuse_transfer(EvalFrame& f) {
  plat_set_error(EINVAL);
  return exit_undefined(f);
}

}  // namespace

// ---------------------------------------------------------------------------
// Line input.

Count do_line_input(EvalFrame& f, const ExprArg& a) {
  Symbol* s = a.payload.symbol;
  if (arg_kind(a) == ArgKind::INDREAD) s = symbol_named_by(symbol_value(s));
  if (!s) s = main_symbol("");
  g_magic.last_read = s;
  SeparatorGuard separator;
  bool list = f.context == Context::List && !later_slot(f, a);

  IoHandle* io = s->io_slot;
  if (io && !io->in_stream && (io->io_flags & io_flag::kArgvList)) next_argument_file(s, io);
  if (!input_of(s) && warnings_on()) {
    std::string name(symbol_name(s));
    emit_warning("Read on closed filehandle <%s>", name.c_str());
  }

  // In list context every record is read into one scratch scalar and
  // copied out at its own size.
  ScratchScalar scratch(list);
  ScalarValue* destination = list ? scratch.value : f.target;
  if (!destination || scalar_is_shared(destination)) destination = node_result(f.node);
  bool had_room = destination->capacity != 0;
  if (!had_room) scalar_grow(destination, kLineRoom);
  for (;;) {
    io = s->io_slot;
    IoStream* in = io ? io->in_stream : nullptr;
    bool got = false;
    if (in && in->readable) {
      std::uint32_t append = 0;
      if (f.op == Op::RCAT && !list && scalar_defined(destination)) append = scalar_length(destination);
      got = scalar_read_line(destination, in, append) != nullptr;
      if (!got) {
        in->at_eof = false;
        in->error = false;
        if (io->io_flags & io_flag::kArgvList) {
          if (io_next_argv(s)) continue;
          io_close(s, false);
          io->io_flags |= io_flag::kArgvStart;
        }
      }
    }
    if (!got) {
      if (list) return f.top;
      return stack_push(f.top, &undefined_scalar);
    }
    io->lines += 1;
    if (!list) {
      if (!had_room && destination->capacity > destination->length + kLineRoom)
        trim_capacity(destination, destination->length < 60 ? kLineRoom : destination->length + 40u);
      return stack_push(f.top, destination);
    }
    f.top = stack_push(f.top, record_copy(destination));
  }
}

// ---------------------------------------------------------------------------
// Selecting and writing.

Count do_select(EvalFrame& f) {
  if (!f.target || scalar_is_shared(f.target)) f.target = node_result(f.node);
  Symbol* current = g_magic.default_output;
  if (current && current->package_slot) symbol_full_name(f.target, current);
  if (node_count(f.node) >= 1) {
    if (Symbol* chosen = select_handle(f, nullptr, nullptr)) {
      symbol_io(chosen);
      g_magic.default_output = chosen;
      g_magic.current_output = chosen;
    }
  }
  set_magic(f.target);
  return exit_normal(f);
}

bool print_list(ExprNode* node, IoStream* f, Count first, Count last) {
  if (!f) {
    if (warnings_on()) emit_warning("print to unopened file");
    plat_set_error(EBADF);
    return false;
  }
  if (node && node_op(node) == Op::PRINTF) {
    // the text as formatted: $# is for printed numbers, and would turn
    // "5\n" into "5.00" without its line end
    FormattedText out;
    format_stack(out, node_result(node), first, last);
    if (!out.text.empty() && !io_write(f, out.text.data(), out.text.size())) return false;
    return !f->error;
  }
  for (std::int32_t i = first; i <= last; ++i) {
    if (i > first && g_magic.field_separator_length &&
        !io_write(f, g_magic.field_separator, g_magic.field_separator_length))
      return false;
    if (!io_print_value(stack_get(static_cast<Count>(i)), f)) return false;
  }
  if (g_magic.record_separator_length && !io_write(f, g_magic.record_separator, g_magic.record_separator_length))
    return false;
  return !f->error;
}

Count do_print(EvalFrame& f) {
  Symbol* s = select_handle(f, default_output(), default_output());
  IoHandle* io = record_of(s);
  if (!io) {
    if (warnings_on()) emit_warning("Filehandle never opened");
    return exit_number(f, 0);
  }
  IoStream* out = io->out_stream;
  if (!out) {
    if (warnings_on()) emit_warning(io->in_stream ? "Filehandle opened only for input" : "Print on closed filehandle");
    return exit_number(f, 0);
  }
  Count first = count_of(f.marks[1] + 1);
  Count last = f.marks[2];
  bool ok;
  if (last == first && f.op == Op::PRINT) {
    ok = io_print_value(value_at(first), out);
    if (ok && g_magic.record_separator && g_magic.record_separator_length)
      ok = io_write(out, g_magic.record_separator, g_magic.record_separator_length);
  } else {
    ok = print_list(f.node, out, first, last);
  }
  if (ok && (io->io_flags & io_flag::kFlushEachWrite) && !io_stream_flush(out)) ok = false;
  return exit_number(f, ok ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Opening and closing.

Count do_open(EvalFrame& f) {
  Symbol* s = select_handle(f, nullptr, nullptr);
  if (!s) return exit_undefined(f);
  std::string specification = text_of(frame_value(f, 2));
  if (!io_open(s, specification.data(), specification.size())) return exit_undefined(f);
  symbol_io(s)->lines = 0;
  return exit_number(f, g_handles.opened_process);
}

Count do_close(EvalFrame& f) {
  // `close()` names no handle: the argument list's
  Symbol* s = select_handle(f, default_output(), nullptr);
  return exit_truth_string(f, io_close(s, true));
}

Count do_eof(EvalFrame& f) {
  Symbol* s = select_handle(f, g_magic.last_read, nullptr);
  return io_eof(s) ? exit_yes(f) : exit_no(f);
}

Count do_tell(EvalFrame& f) {
  Symbol* s = select_handle(f, g_magic.last_read, nullptr);
  return exit_number(f, static_cast<double>(io_tell(s)));
}

Count do_seek(EvalFrame& f) {
  Symbol* s = select_handle(f, g_magic.last_read, nullptr);
  std::int32_t position = to_i32(frame_value(f, 2));
  std::int16_t whence = to_i16(frame_value(f, 3));
  return exit_truth_string(f, io_seek(s, position, whence));
}

Count do_getc(EvalFrame& f) {
  Symbol* s = select_handle(f, main_symbol("STDIN"), main_symbol("ARGV"));
  if (!s || io_eof(s)) return exit_undefined(f);
  IoStream* in = input_of(s);
  if (!in || !in->readable) return exit_undefined(f);
  int byte = io_stream_getc(in);
  if (byte < 0) return exit_undefined(f);
  char c = static_cast<char>(byte);
  if (!f.target || scalar_is_shared(f.target)) f.target = node_result(f.node);
  scalar_set_bytes(f.target, &c, 1);
  set_magic(f.target);
  return exit_normal(f);
}

Count do_fileno(EvalFrame& f) {
  if (node_count(f.node) == 0) return exit_undefined(f);
  IoStream* in = input_of(select_handle(f, nullptr, nullptr));
  if (!in) return exit_undefined(f);
  return exit_number(f, in->fd);
}

// Data are bytes here: no mode needs switching, and a handle with a stream
// answers "1".
Count do_binmode(EvalFrame& f) {
  if (node_count(f.node) == 0) return exit_undefined(f);
  if (!io_binmode(select_handle(f, nullptr, nullptr))) return exit_undefined(f);
  return exit_truth_string(f, true);
}

// FCNTL and SYSIOCTL: -1 is undef, 0 the true "0 but true".
Count do_control(EvalFrame& f) {
  Symbol* s = select_handle(f, g_magic.last_read, nullptr);
  std::int16_t function = to_i16(frame_value(f, 2));
  // an unopened handle fails before fcntl is refused
  if (f.op == Op::FCNTL && input_of(s)) fatal_error("fcntl is not implemented");
  std::int32_t result = io_control(s, function, frame_value(f, 3));
  if (result == -1) return exit_undefined(f);
  if (result != 0) return exit_number(f, result);
  if (!f.target || scalar_is_shared(f.target)) f.target = node_result(f.node);
  scalar_set_string(f.target, "0 but true");
  set_magic(f.target);
  return exit_normal(f);
}

// ---------------------------------------------------------------------------
// Block transfers.

Count do_read(EvalFrame& f) {
  plat_set_error(0);
  Symbol* s = select_handle(f, nullptr, nullptr);
  ScalarValue* buffer = frame_value(f, 2);
  Count length = to_count(frame_value(f, 3));
  Count offset = transfer_offset(f, "Too many args on read");
  IoStream* in = input_of(s);
  if (!in) return exit_undefined(f);
  if (f.op == Op::RECV) fatal_error("Unsupported socket function");
  if (length < 0 || offset < 0) return refuse_transfer(f);
  if (scalar_is_shared(buffer)) buffer = node_result(f.node);
  std::uint32_t old_length = 0;
  if (scalar_defined(buffer)) {
    scalar_string(buffer);
    old_length = buffer->length;
  }
  scalar_bytes_changed(buffer);
  auto at = static_cast<std::uint32_t>(offset);
  char* bytes = scalar_grow(buffer, std::uint64_t{at} + static_cast<std::uint32_t>(length) + 1);
  if (at > old_length) std::memset(bytes + old_length, 0, at - old_length);
  long count;
  if (f.op == Op::SYSREAD) {
    count = plat_read(in->fd, bytes + at, static_cast<std::size_t>(length));
  } else {
    count = stream_read(in, bytes + at, length);
  }
  if (count < 0) return exit_undefined(f);
  buffer->length = static_cast<StrLen>(at + static_cast<std::uint32_t>(count));
  buffer->buffer[buffer->length] = '\0';
  buffer->string_flags = string_flag::kValid;
  buffer->number_valid = 0;
  buffer->glob = false;
  set_magic(buffer);
  return exit_number(f, static_cast<double>(count));
}

Count do_syswrite(EvalFrame& f) {
  plat_set_error(0);
  Symbol* s = select_handle(f, nullptr, nullptr);
  IoStream* in = input_of(s);
  if (!in) {
    if (warnings_on()) emit_warning(f.op == Op::SEND ? "Send on closed socket" : "Syswrite on closed filehandle");
    return exit_undefined(f);
  }
  if (f.op == Op::SEND) fatal_error("Unsupported socket function");
  std::string data = text_of(frame_value(f, 2));
  Count length = to_count(frame_value(f, 3));
  Count offset = transfer_offset(f, "Too many args on syswrite");
  if (length < 0 || offset < 0 || static_cast<std::size_t>(offset) > data.size()) return refuse_transfer(f);
  std::size_t n = data.size() - static_cast<std::size_t>(offset);
  if (n > static_cast<std::size_t>(length)) n = static_cast<std::size_t>(length);
  long count = plat_write(in->fd, data.data() + offset, n);
  if (count < 0) return exit_undefined(f);
  return exit_number(f, static_cast<double>(count));
}

// ---------------------------------------------------------------------------
// File system.

Count do_dbmopen(EvalFrame& f) {
  const ExprArg& a = node_arg(f.node, 1);
  Symbol* s = (arg_kind(a) == ArgKind::WORD || arg_kind(a) == ArgKind::STAB) ? a.payload.symbol
                                                                               : symbol_named_by(frame_value(f, 1));
  ScalarValue* mode_value = frame_value(f, 3);
  int mode = scalar_defined(mode_value) ? to_i16(mode_value) : -1;
  std::string name = text_of(frame_value(f, 2));
  bool ok = hash_dbm_open(symbol_hash(s)->hash_slot, name.c_str(), mode);
  return exit_number(f, ok ? 1 : 0);
}

Count do_dbmclose(EvalFrame& f) {
  const ExprArg& a = node_arg(f.node, 1);
  Symbol* s = (arg_kind(a) == ArgKind::WORD || arg_kind(a) == ArgKind::STAB) ? a.payload.symbol
                                                                               : symbol_named_by(frame_value(f, 1));
  hash_dbm_close(symbol_hash(s)->hash_slot);
  return exit_yes(f);
}

// No drive letters here: "c:foo" is an ordinary relative name.
Count do_chdir(EvalFrame& f) {
  std::string directory;
  if (node_count(f.node) >= 1) directory = text_of(frame_value(f, 1));
  if (directory.empty()) {
    const char* home = std::getenv("HOME");
    if (home && *home) {
      directory = home;
    } else if (const char* logdir = std::getenv("LOGDIR")) {
      directory = logdir;
    }
  }
  return exit_number(f, plat_chdir(directory.c_str()) == 0 ? 1 : 0);
}
// ---------------------------------------------------------------------------
// Running programs.

// Command output: the command runs into a temporary file at open; its
// lines are the value (one value each in list context) and $? its status.
Count do_command_output(EvalFrame& f, ScalarValue* command) {
  ScalarValue* target = f.target;
  if (!target || scalar_is_shared(target)) target = node_result(f.node);
  std::string text = text_of(command);
  scalar_set_bytes(target, "", 0);
  IoStream* in = io_open_command(text.c_str(), false);
  if (!in) {
    g_diag.child_status = static_cast<std::uint32_t>(-1);
    return f.context == Context::List ? f.top : stack_push(f.top, target);
  }
  SeparatorGuard separator;
  if (f.context == Context::List) {
    ScratchScalar scratch(true);
    while (scalar_read_line(scratch.value, in, 0)) f.top = stack_push(f.top, record_copy(scratch.value));
  } else {
    while (scalar_read_line(target, in, scalar_length(target))) {
    }
    f.top = stack_push(f.top, target);
  }
  g_diag.child_status = static_cast<std::uint32_t>(io_close_command(in));
  return f.top;
}

namespace {

std::vector<std::string> texts_between(Count first, Count last) {
  std::vector<std::string> texts;
  for (Count i = first; i <= last; ++i) texts.push_back(text_of(value_at(i)));
  return texts;
}

}  // namespace

// system and exec: `system PROGRAM LIST`, one text, or a list.
Count do_run_program(EvalFrame& f) {
  bool program_form = node_count(f.node) >= 1 && arg_kind(node_arg(f.node, 1)) == ArgKind::STAB;
  Count first = count_of(f.marks[1] + 1);
  Count last = f.marks[2];
  std::string program = program_form ? text_of(frame_value(f, 1)) : std::string();
  io_flush_for_child();
  if (f.op == Op::EXEC) {
    if (!program_form && last == first) dos_exec_string(text_of(value_at(first)));
    else dos_exec_list(program, texts_between(first, last));
    return exit_number(f, 0);
  }
  int status = (!program_form && last == first) ? dos_run_string(text_of(value_at(first)))
                                                : dos_run_list(program, texts_between(first, last));
  g_diag.child_status = static_cast<std::uint32_t>(status);
  return exit_number(f, status);
}
