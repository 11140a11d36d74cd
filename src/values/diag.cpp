// values/diag.cpp: the message routines and the small shared conversions.
//
// Every diagnostic is decorated here: a text that does not end in a newline
// gets the position of the statement being run (or compiled), the handle
// last read with its line count, and ".\n". Messages are built in a growable
// buffer, so no file name or key can overflow it. A fatal error either
// unwinds into the innermost eval or ends the program with the status the
// error number, the child status or 255 gives.
#include <cstdio>
#include <cstring>
#include <string>

#include "chars.h"
#include "io/io.h"
#include "platform/platform.h"
#include "values/values.h"

DiagState g_diag;

namespace {

// The digit value is the position modulo 16, so "x" reads as a zero digit.
constexpr char kHexDigits[] = "0123456789abcdef0123456789ABCDEFx";

struct MessageState {
  std::string text;  // the message being built; reused by every message
};
MessageState g_message;

void append_position(std::string& out) {
  if (!out.empty() && out.back() == '\n') return;
  char number[32];
  LineNumber line = g_diag.line_fixed ? g_diag.fixed_line : g_diag.statement_line();
  if (line) {
    out += " at ";
    out += g_diag.statement_file();
    std::snprintf(number, sizeof number, " line %ld", static_cast<long>(line));
    out += number;
  }
  // the handle last read, "" for the ARGV handle of `<>`
  const Symbol* read = g_magic.last_read;
  std::int32_t lines = read && read->io_slot ? read->io_slot->lines : 0;
  if (lines) {
    std::string_view handle = symbol_name(read);
    out += ", <";
    if (handle != "ARGV") out += handle;
    std::snprintf(number, sizeof number, "> line %ld", static_cast<long>(lines));
    out += number;
  }
  out += ".\n";
}

void format_into(std::string& out, const char* pattern, std::va_list args) {
  std::va_list again;
  va_copy(again, args);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, pattern, args);
  if (n < 0) n = 0;
  if (static_cast<std::size_t>(n) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(n));
  } else {
    out.assign(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), pattern, again);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
}

std::string_view decorate_text(std::string_view text) {
  g_message.text.assign(text.data(), text.size());
  append_position(g_message.text);
  return g_message.text;
}

void write_diagnostic(std::string_view m) {
  IoStream* err = g_io.standard_error;
  if (err) {
    io_stream_write(err, m.data(), m.size());
    io_stream_flush(err);
  } else {
    std::fwrite(m.data(), 1, m.size(), stderr);
    std::fflush(stderr);
  }
}

[[noreturn]] void fatal_with(std::string_view m) {
  if (g_diag.in_eval) {
    // The handler copies the text before anything can reuse the buffer.
    g_diag.unwind_into_eval(m.data(), m.size());
  }
  write_diagnostic(m);
  exit_program(fatal_exit_status());
}

}  // namespace

std::string_view format_message_v(const char* pattern, std::va_list args) {
  format_into(g_message.text, pattern, args);
  append_position(g_message.text);
  return g_message.text;
}

std::string_view format_message(const char* pattern, ...) {
  std::va_list args;
  va_start(args, pattern);
  std::string_view m = format_message_v(pattern, args);
  va_end(args);
  return m;
}

void emit_warning(const char* pattern, ...) {
  std::va_list args;
  va_start(args, pattern);
  std::string_view m = format_message_v(pattern, args);
  va_end(args);
  write_diagnostic(m);
}

void emit_warning_text(std::string_view text) { write_diagnostic(decorate_text(text)); }

void fatal_error(const char* pattern, ...) {
  std::va_list args;
  va_start(args, pattern);
  std::string_view m = format_message_v(pattern, args);
  va_end(args);
  fatal_with(m);
}

void fatal_error_text(std::string_view text) { fatal_with(decorate_text(text)); }

int fatal_exit_status() {
  int error_number = plat_error();
  if (error_number & 0xff) return error_number & 0xff;
  std::uint32_t shifted = g_diag.child_status >> 8;
  if (shifted & 0xff) return static_cast<int>(shifted & 0xff);
  return 255;
}

void exit_program(int status) {
  // main writes out the output at the end (io_finish), where a signal can
  // still cut a flush that waits short; flushing here too would wait again
  // on the same full pipe from inside that signal's own exit.
  if (g_diag.main_catches_exit) throw ProgramExit{status};
  io_flush_all();
  std::exit(status);
}

std::uint16_t swap16(std::uint16_t v) { return static_cast<std::uint16_t>((v >> 8) | (v << 8)); }

std::uint32_t host_to_net32(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

std::uint32_t net_to_host32(std::uint32_t v) { return host_to_net32(v); }

void repeat_copy(char* destination, const char* source, std::uint32_t length, std::int32_t count) {
  if (count <= 0) return;
  if (length == 1) {
    std::memset(destination, *source, static_cast<std::size_t>(count));
    return;
  }
  for (std::int32_t i = 0; i < count; ++i, destination += length) std::memcpy(destination, source, length);
}

std::uint32_t scan_octal(const char* text, std::int32_t max_length, std::int32_t* used) {
  std::uint32_t value = 0;
  std::int32_t i = 0;
  while (i < max_length && is_octal_digit(text[i])) value = value * 8 + static_cast<std::uint32_t>(text[i++] - '0');
  if (used) *used = i;
  return value;
}

std::uint32_t scan_hex(const char* text, std::int32_t max_length, std::int32_t* used) {

  std::uint32_t value = 0;
  std::int32_t i = 0;
  while (i < max_length && text[i]) {
    const char* at = sjis_find_char(kHexDigits, static_cast<unsigned char>(text[i]));
    if (!at) break;
    value = value * 16 + static_cast<std::uint32_t>((at - kHexDigits) % 16);
    ++i;
  }
  if (used) *used = i;
  return value;
}

void depth_enter(std::int32_t units) {
  g_diag.depth += units;
  if (g_diag.depth > kMaxDepth) {
    static const char message[] = "Recursion too deep\n";
    write_diagnostic(std::string_view(message, sizeof message - 1));
    exit_program(1);
  }
}
