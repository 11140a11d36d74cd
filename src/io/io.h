// io/io.h: buffered streams over descriptors, and (later) the file handles
// built on them.
//
// An IoStream is the interpreter's own buffered stream: the line reader
// copies records straight out of its read buffer, and every write goes
// through its write buffer, so the standard streams, files and pipes share
// one error and end-of-file discipline.
#pragma once

#include <cstddef>
#include <cstdint>

#include "skua.h"

constexpr std::int32_t kStreamBufferSize = 4096;

struct IoStream {
  int fd = -1;
  bool readable = false;
  bool writable = false;
  bool at_eof = false;
  bool error = false;
  bool unbuffered = false;     // flush after every write (standard error, $|)
  char* buffer = nullptr;      // read or write buffer, kStreamBufferSize bytes
  std::int32_t position = 0;   // next unread byte in the read buffer
  std::int32_t count = 0;      // bytes buffered: unread (reading) or unwritten (writing)
  std::int32_t pushed_back = -1;  // one byte given back with io_stream_unget
};

struct IoState {
  IoStream* standard_input = nullptr;
  IoStream* standard_output = nullptr;
  IoStream* standard_error = nullptr;
};
extern IoState g_io;

void io_init_standard_streams();
IoStream* io_stream_from_fd(int fd, bool readable, bool writable);
// Refills the read buffer; returns the first new byte (consumed) or -1 at end
// of file or on error.
int io_stream_refill(IoStream* s);
int io_stream_getc(IoStream* s);
void io_stream_unget(IoStream* s, int byte);
// Unread bytes waiting in the buffer.
inline std::int32_t io_stream_buffered(const IoStream* s) { return s->count - s->position; }
bool io_stream_write(IoStream* s, const char* bytes, std::size_t n);
bool io_stream_flush(IoStream* s);
// Flushes and closes the descriptor; returns false when either failed.
bool io_stream_close(IoStream* s);
void io_stream_free(IoStream* s);
void io_flush_all();

// ---------------------------------------------------------------------------
// File handles. An IoHandle hangs on a Symbol's io_slot; a new one is zero
// filled with a page length of 60.

namespace io_flag {
constexpr std::uint8_t kArgvList = 0x01;       // iterates over @ARGV
constexpr std::uint8_t kArgvStart = 0x02;      // at the start of that list
constexpr std::uint8_t kFlushEachWrite = 0x04; // $|
}  // namespace io_flag

struct IoHandle {
  IoStream* in_stream = nullptr;   // read from (and normally written to); null when closed
  IoStream* out_stream = nullptr;  // written to
  void* dir_handle = nullptr;      // the directory being read
  std::int32_t lines = 0;          // $.
  std::int32_t page = 0;           // $%
  std::int32_t page_length = 60;   // $=
  std::int32_t lines_left = 0;     // $-
  char* top_name = nullptr;        // $^, owned text or null
  Symbol* top_symbol = nullptr;
  char* format_name = nullptr;     // $~, owned text or null
  Symbol* format_symbol = nullptr;
  std::int16_t subprocess = 0;
  char type = 0;                   // '<' '>' 'a' '|' '-' 's', ' ' closed
  std::uint8_t io_flags = 0;
};
