// values/signal.cpp: the signal table, the %SIG store, and the delivery of
// signals to script handlers at safe points.
//
// The table keeps the system's 23 names in their order (their positions
// are what signal_number returns and what a %SIG list assignment resets),
// each mapped to the host's number; a name the host lacks maps to 0 and
// installs nothing. The C handler only records a signal. At the next safe
// point (a statement boundary, a blocking read cut short by the signal) the
// recorded signal goes to the handler its %SIG element named, or, for the
// interrupt and the floating-point exception while the script has set no
// handler for them, ends the program with status 1. That default is also
// what "DEFAULT" (or an empty value) gives them back. A long regex match
// reaches no safe point: it polls for the signals that end the program,
// while a script handler waits for the safe point after the match.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "io/io.h"
#include "platform/platform.h"
#include "values/values.h"

SignalState g_signals;

namespace {

struct SignalEntry {
  const char* name;
  int host;  // 0: the host has no such signal
};

constexpr SignalEntry kSignals[kSignalCount] = {
    {"ZERO", 0},   {"HUP", 1},    {"INT", 2},    {"QUIT", 3},  {"ILL", 4},   {"TRAP", 5},
    {"IOT", 6},    {"EMT", 0},    {"FPE", 8},    {"KILL", 9},  {"BUS", 7},   {"SEGV", 11},
    {"SYS", 31},   {"PIPE", 13},  {"ALRM", 14},  {"TERM", 15}, {"USR1", 10}, {"USR2", 12},
    {"TSTP", 20},  {"CONT", 18},  {"USR3", 0},   {"BREAK", 0}, {"ABRT", 6},
};

constexpr int kHostSignals = 65;
constexpr int kUncatchable = 9;  // the host refuses any change for KILL

bool valid_host(int host) { return host > 0 && host < kHostSignals; }

// The signals whose default is the interpreter's own: the end of the
// program with status 1 at the next safe point.
bool ends_by_default(int host) { return host == SIGINT || host == SIGFPE; }

void restore_default(int host) {
  if (ends_by_default(host)) {
    plat_record_signal(host, true);
  } else {
    plat_default_signal(host);
  }
  g_signals.handler_entry[host] = 0;
}

void write_standard_error(const char* text) {
  if (g_io.standard_error) {
    io_stream_write(g_io.standard_error, text, std::strlen(text));
    io_stream_flush(g_io.standard_error);
  } else {
    std::fputs(text, stderr);
    std::fflush(stderr);
  }
}

[[noreturn]] void end_by_signal(int host) {
  if (host == SIGFPE) write_standard_error("floating point exception.\n");
  exit_program(1);
}

// The host refuses to change KILL; the store goes on as if it had worked.
bool refused(int entry, int host) {
  if (host != kUncatchable) return false;
  if (g_diag.warnings) emit_warning("Can't change the action of SIG%s", kSignals[entry].name);
  return true;
}

Symbol* handler_named(ScalarValue* element) {
  std::string name(scalar_view(element));
  return symbol_lookup(name.c_str(), lookup_flag::kCreate);
}

}  // namespace

int signal_number(const char* name) {
  if (!name) return 0;
  for (int i = 1; i < kSignalCount; ++i)
    if (std::strcmp(kSignals[i].name, name) == 0) return i;
  return 0;
}

const char* signal_name(int entry) { return entry >= 0 && entry < kSignalCount ? kSignals[entry].name : ""; }

int signal_host_number(int entry) { return entry > 0 && entry < kSignalCount ? kSignals[entry].host : 0; }

void signal_store(std::string_view key, ScalarValue* value) {
  std::string name(key);
  int entry = signal_number(name.c_str());
  // An unknown name is reported, and then stored like any other element:
  // nothing is installed for it (it has no host number), but a handler
  // name is qualified all the same.
  if (entry == 0 && (g_diag.warnings || name == "ALARM")) emit_warning("No such signal: SIG%s", name.c_str());
  int host = kSignals[entry].host;
  std::string text(scalar_view(value));
  if (text == "IGNORE") {
    if (valid_host(host) && !refused(entry, host)) {
      plat_ignore_signal(host);
      g_signals.handler_entry[host] = 0;
    }
  } else if (text == "DEFAULT" || text.empty()) {
    if (valid_host(host) && host != kUncatchable) restore_default(host);
  } else {
    if (valid_host(host) && !refused(entry, host)) {
      plat_record_signal(host, false);
      g_signals.handler_entry[host] = static_cast<std::int16_t>(entry);
    }
    // A handler name is always package-qualified.
    if (!sjis_strchr(text.c_str(), '\'')) scalar_set_string(value, ("main'" + text).c_str());
  }
}

void signal_reset_all() {
  for (int entry = 1; entry < kSignalCount; ++entry) {
    int host = kSignals[entry].host;
    if (!valid_host(host) || host == kUncatchable) continue;
    restore_default(host);
  }
}

void signal_dispatch(int entry) {
  if (entry <= 0 || entry >= kSignalCount) return;
  const char* name = kSignals[entry].name;
  Symbol* sig = symbol_hash(symbol_lookup("SIG", lookup_flag::kCreate));
  ScalarValue* element = hash_fetch(sig->hash_slot, name, static_cast<StrLen>(std::strlen(name)), true);
  Symbol* handler = handler_named(element);
  if (!handler->sub_slot && name[0] == 'C' && std::strstr(name, "LD")) {
    const char* other = name[1] == 'H' ? "CLD" : "CHLD";
    element = hash_fetch(sig->hash_slot, other, static_cast<StrLen>(std::strlen(other)), true);
    handler = handler_named(element);
  }
  if (!handler->sub_slot) {
    if (g_diag.warnings) {
      std::string_view sub = symbol_name(handler);
      emit_warning("SIG%s handler \"%.*s\" not defined.\n", name, static_cast<int>(sub.size()), sub.data());
    }
    return;
  }
  // The call itself (frame, arguments, recursion count, temporaries base)
  // belongs to the subroutine layer.
  g_signals.call_handler(handler, name);
}

void signal_safe_point() {
  for (int host = plat_take_pending_signal(); host; host = plat_take_pending_signal()) {
    int entry = valid_host(host) ? g_signals.handler_entry[host] : 0;
    if (entry) {
      signal_dispatch(entry);
      continue;
    }
    if (ends_by_default(host)) end_by_signal(host);
  }
}

void signal_end_if_urgent() {
  if (int host = plat_take_urgent_signal()) end_by_signal(host);
}
