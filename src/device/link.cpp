// device/link.cpp: the link layer that stands in for the resident
// communication driver: the serial line (or pseudo-terminal) that SKUAVEXA
// names, with its receive ring, and the console (/dev/tty) for the screen
// and the keyboard, served through the entry table of device.h.
//
// The line is taken exclusively and is not inherited by children; its
// settings and the console's are put back at the end of the run, when a
// program replaces the interpreter, and when TERM, HUP or QUIT end it.
#include <cstdlib>
#include <string>
#include <string_view>

#include "device/device.h"
#include "platform/platform.h"

namespace {

constexpr long kDefaultSpeed = 9600;
// How long one byte may wait for room on the line before it counts as busy.
constexpr int kBusyWait = 50;

struct Link {
  bool open = false;
  int line = -1;
  unsigned speed = 0;
  bool raw_display = false;
  bool configured = false;
  bool hung_up = false;
  int console = -1;
  bool keys = false;  // keys are read only when standard input is a terminal
  unsigned char ring[kVexaReceiveLimit];
  std::size_t head = 0;
  std::size_t fill = 0;
};
Link g_link;

// Without a console the screen is discarded.
void write_console(std::string_view text) {
  if (g_link.console >= 0) plat_console_write(g_link.console, text.data(), text.size());
}

void raw_mode() {
  if (plat_line_raw(g_link.line, g_link.speed)) g_link.configured = true;
}
int already_configured() { return g_link.configured ? 1 : 0; }
void modem_lines() { plat_line_raise_modem(g_link.line); }
void empty_ring() {
  g_link.head = 0;
  g_link.fill = 0;
}

int fill_ring() {
  while (!g_link.hung_up && g_link.fill < kVexaReceiveLimit) {
    std::size_t tail = (g_link.head + g_link.fill) % kVexaReceiveLimit;
    std::size_t room = tail >= g_link.head ? kVexaReceiveLimit - tail : g_link.head - tail;
    if (room > kVexaReceiveLimit - g_link.fill) room = kVexaReceiveLimit - g_link.fill;
    long got = plat_line_read(g_link.line, g_link.ring + tail, room);
    if (got < 0) g_link.hung_up = true;
    if (got <= 0) break;
    g_link.fill += static_cast<std::size_t>(got);
  }
  return static_cast<int>(g_link.fill);
}

int ring_byte() {
  if (g_link.fill == 0) return 0;
  int byte = g_link.ring[g_link.head];
  g_link.head = (g_link.head + 1) % kVexaReceiveLimit;
  --g_link.fill;
  return byte;
}

// A hung-up line drops the byte rather than keep the sender waiting.
int send(int byte) {
  if (g_link.hung_up) return byte;
  int r = plat_line_write_byte(g_link.line, static_cast<unsigned char>(byte), kBusyWait);
  if (r < 0) g_link.hung_up = true;
  return r == 0 ? -1 : byte;
}

int key() {
  if (!g_link.keys) return 0;
  int k = plat_console_key(g_link.console);
  return k < 0 ? 0 : k;
}

void show(int c) { write_console(vexa_visible(static_cast<unsigned char>(c), g_link.raw_display)); }

int carrier() { return plat_line_carrier(g_link.line) ? 1 : 0; }
int handshake(int value) { return plat_line_usable(g_link.line) ? value : 0; }
void data_segment(int) {}

void wait_input(int milliseconds) {
  int fds[2] = {g_link.hung_up ? -1 : g_link.line, g_link.keys ? g_link.console : -1};
  plat_wait_input(fds, 2, milliseconds);
}

// The command line is typed in the console's own line mode; Ctrl-\ there
// is a key, not the end of the program.
std::string read_line(int size) {
  std::string line;
  if (!g_link.keys) return line;
  plat_console_prompt(g_link.console);
  for (;;) {
    char c;
    long n = plat_read(g_link.console, &c, 1);
    if (n <= 0 || c == '\n') break;
    if (static_cast<int>(line.size()) < size) line.push_back(c);
  }
  plat_terminal_restore(g_link.console);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void console_keys(bool on) {
  if (g_link.keys) plat_console_keys(g_link.console, on);
}

const VexaDriver kLineDriver = {raw_mode, already_configured, modem_lines, empty_ring, fill_ring, ring_byte,
                                send,     key,                show,        carrier,    handshake, data_segment,
                                wait_input, plat_monotonic_seconds, read_line, console_keys};

// "DEVICE[:SPEED][:raw]": false for a speed the line cannot take.
bool parse_name(std::string_view text, std::string* device, long* speed, bool* raw) {
  *speed = kDefaultSpeed;
  *raw = false;
  std::size_t colon = text.rfind(':');
  if (colon != std::string_view::npos && text.substr(colon + 1) == "raw") {
    *raw = true;
    text = text.substr(0, colon);
    colon = text.rfind(':');
  }
  if (colon != std::string_view::npos) {
    std::string_view digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 7) return false;
    long value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    *speed = value;
    text = text.substr(0, colon);
  }
  *device = std::string(text);
  return !device->empty();
}

}  // namespace

std::string vexa_visible(unsigned char byte, bool raw) {
  bool plain = raw || byte >= 0x20 || byte == '\r' || byte == '\n' || byte == '\t' || byte == '\b' || byte == '\a';
  if (byte == 0x7f && !raw) plain = false;
  if (plain) return std::string(1, static_cast<char>(byte));
  return std::string{'^', static_cast<char>(byte == 0x7f ? '?' : byte + 0x40)};
}

const VexaDriver* vexa_line_find() {
  if (g_link.open) return &kLineDriver;
  const char* name = std::getenv("SKUAVEXA");
  if (!name || !*name) return nullptr;
  std::string device;
  long speed;
  bool raw;
  if (!parse_name(name, &device, &speed, &raw)) return nullptr;
  unsigned constant = plat_line_speed(speed);
  if (!constant) return nullptr;
  int fd = plat_line_open(device.c_str());
  if (fd < 0) return nullptr;
  g_link.open = true;
  g_link.line = fd;
  g_link.speed = constant;
  g_link.raw_display = raw;
  g_link.console = plat_console_open();
  g_link.keys = g_link.console >= 0 && plat_is_terminal(0);
  plat_terminal_guard(true);
  return &kLineDriver;
}

void vexa_finish() {
  if (!g_link.open) return;
  plat_terminals_restore();
  plat_terminal_guard(false);
}
