// device/device.h: the device link, the five vexa_* built-ins that drive a
// serial communication line, and the link layer below them.
//
// The built-ins call the link through a record of entry points numbered like
// the communication driver's table (entry 3 raw mode, 5 "already
// configured", 9 modem lines, 10 empty the receive ring, 11 fill the ring
// and answer its count, 13 one byte from it, 14 send one byte, 15 a key, 16
// show a character, 19 carrier, 27 handshake, 28 the data-segment token),
// plus the console services the driver relied on beside it. The real link
// (link.cpp) is the line that SKUAVEXA names, "DEVICE[:SPEED][:raw]"
// (default 9600 bits per second); unit tests install a fake one in
// g_vexa.find.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "skua.h"

struct VexaDriver {
  void (*entry3)();            // raw mode, the line's settings kept for the end
  int (*entry5)();             // nonzero: already configured
  void (*entry9)();            // DTR and RTS on
  void (*entry10)();           // empty the receive ring
  int (*entry11)();            // read what waits into the ring; the bytes held
  int (*entry13)();            // the next byte of the ring
  int (*entry14)(int byte);    // send one byte: -1 busy (after a short wait)
  int (*entry15)();            // a key typed, 0 when none; 28 is the command key
  void (*entry16)(int c);      // show one character on the console
  int (*entry19)();            // carrier: nonzero when present
  int (*entry27)(int value);   // handshake: gives back its argument
  void (*entry28)(int value);  // the data-segment token: no effect here
  // Beside the table. Waits for input on the line or the console, at most
  // `milliseconds`; a signal ends it early.
  void (*wait)(int milliseconds);
  // Seconds on a clock that never steps.
  double (*now)();
  // The console in line mode for the command prompt: a typed line without
  // its newline, at most `size` bytes; empty without a console.
  std::string (*read_line)(int size);
  // The console's key mode around a receive: on, or back as it was.
  void (*console_keys)(bool on);
};

// Bytes kept by one vexa_recv; more are shown and logged, not kept.
constexpr std::size_t kVexaReceiveLimit = 4096;
// The key that opens the command prompt (Ctrl-\).
constexpr int kVexaCommandKey = 28;

struct VexaState {
  // Finds the driver: null when there is none.
  const VexaDriver* (*find)() = nullptr;
  const VexaDriver* driver = nullptr;
  bool initialised = false;
  // The log handle; its stream is looked up at every use, since the
  // handle can be closed or its glob emptied in between.
  Symbol* log = nullptr;
};
extern VexaState g_vexa;

// The line SKUAVEXA names, opened and taken for this run; null when the
// variable is unset or empty or the line cannot be had.
const VexaDriver* vexa_line_find();
// Puts the line and the console back as they were (the end of the run).
void vexa_finish();
// How the link shows a received byte: printable bytes and CR, LF, TAB, BS
// and BEL as they are, other control bytes (ESC included) as "^X" unless
// the line was named with ":raw".
std::string vexa_visible(unsigned char byte, bool raw);

bool vexa_init();
// Each byte to the line, retried while the line is busy; nothing when not
// initialised.
void vexa_send(std::string_view bytes);
// Receives until the first byte of `terminator` (an empty terminator: only
// silence ends it) or one second without a byte. False, with `received`
// untouched, when not initialised.
bool vexa_recv(std::string_view terminator, std::string* received);
// Chooses the log handle: false (error number 9, and the warning with -w)
// when it has no open output stream.
bool vexa_log(Symbol* handle);
bool vexa_getcd();
