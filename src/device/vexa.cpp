// device/vexa.cpp: the five vexa_* built-ins over the link's entry table:
// finding and initialising the link, sending, the receive loop (a small
// terminal: received bytes shown and logged, typed keys sent, the command
// key opening a local prompt), the log handle and carrier detect.
#include <cerrno>
#include <string>
#include <string_view>

#include "device/device.h"
#include "dos/dos.h"
#include "io/io.h"
#include "platform/platform.h"
#include "values/values.h"

VexaState g_vexa{vexa_line_find};

namespace {

// What the handshake is given and must give back: the driver once had the
// interpreter's data segment here; any fixed value does for the link.
constexpr int kDataSegmentToken = 0x5153;
// The longest line the command prompt takes.
constexpr int kPromptLine = 254;
// Longest wait in the receive loop before the clock and the keyboard are
// looked at again.
constexpr int kWaitSlice = 100;
constexpr double kSilence = 1.0;

void send_byte(const VexaDriver* d, int byte) {
  while (d->entry14(byte) == -1) signal_safe_point();
}

IoStream* log_stream() {
  Symbol* s = g_vexa.log;
  IoHandle* io = s ? s->io_slot : nullptr;
  return io ? io->out_stream : nullptr;
}

void run_command(std::string_view line) {
  io_flush_for_child();
  int status = line == "!" ? dos_run_command_interpreter() : dos_run_string(std::string(line));
  g_diag.child_status = static_cast<std::uint32_t>(status);
}

// The local prompt of the command key: "q" hangs up the script (a carriage
// return to the line first), "!" the command interpreter, any other line a
// command.
void command_prompt(const VexaDriver* d) {
  d->entry16('>');
  d->console_keys(false);
  std::string line = d->read_line(kPromptLine);
  d->entry16('\n');
  if (line == "q") {
    send_byte(d, '\r');
    exit_program(0);
  }
  if (!line.empty()) run_command(line);
  d->console_keys(true);
}

// Key mode lasts while the receive runs, however it is left.
struct KeyMode {
  const VexaDriver* d;
  explicit KeyMode(const VexaDriver* driver) : d(driver) { d->console_keys(true); }
  ~KeyMode() { d->console_keys(false); }
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;
};

}  // namespace

bool vexa_init() {
  const VexaDriver* d = g_vexa.find ? g_vexa.find() : nullptr;
  if (!d) return false;
  if (d->entry27(kDataSegmentToken) != kDataSegmentToken) return false;
  d->entry28(kDataSegmentToken);
  if (d->entry5() == 0) d->entry3();
  d->entry9();
  d->entry10();
  g_vexa.driver = d;
  g_vexa.initialised = true;
  return true;
}

void vexa_send(std::string_view bytes) {
  if (!g_vexa.initialised) return;
  for (char c : bytes) send_byte(g_vexa.driver, static_cast<unsigned char>(c));
}

bool vexa_recv(std::string_view terminator, std::string* received) {
  if (!g_vexa.initialised) return false;
  const VexaDriver* d = g_vexa.driver;
  int stop = terminator.empty() ? -1 : static_cast<unsigned char>(terminator[0]);
  received->clear();
  // What the script printed comes before what the line shows on the screen.
  if (g_io.standard_output) io_stream_flush(g_io.standard_output);
  KeyMode keys(d);
  double deadline = d->now() + kSilence;
  for (;;) {
    double now = d->now();
    if (now >= deadline) break;
    int n = d->entry11();
    for (int i = 0; i < n; ++i) {
      int byte = d->entry13();
      d->entry16(byte);
      if (IoStream* log = log_stream()) {
        char c = static_cast<char>(byte);
        if (!io_stream_write(log, &c, 1)) {
          emit_warning("vexa_recv: write log failure");
          io_close(g_vexa.log, true);
          g_vexa.log = nullptr;
        }
      }
      if (received->size() < kVexaReceiveLimit) received->push_back(static_cast<char>(byte));
      // The rest of the batch stays in the ring for the next receive.
      if (byte == stop) return true;
    }
    if (n > 0) deadline = d->now() + kSilence;
    int key = d->entry15();
    if (key == kVexaCommandKey) {
      command_prompt(d);
    } else if (key > 0) {
      send_byte(d, key);
    } else if (n <= 0) {
      double left = deadline - d->now();
      int slice = left >= kWaitSlice / 1000.0 ? kWaitSlice : static_cast<int>(left * 1000.0) + 1;
      d->wait(slice);
    }
    signal_safe_point();
  }
  return true;
}

bool vexa_log(Symbol* handle) {
  IoHandle* io = handle ? handle->io_slot : nullptr;
  if (!io || !io->out_stream) {
    if (g_diag.warnings) emit_warning("vexa_log() on unopened file");
    plat_set_error(EBADF);
    return false;
  }
  g_vexa.log = handle;
  return true;
}

bool vexa_getcd() { return g_vexa.initialised && g_vexa.driver->entry19() != 0; }
