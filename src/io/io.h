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
#include <string_view>

#include "skua.h"

constexpr std::int32_t kStreamBufferSize = 4096;

struct IoStream {
  int fd = -1;
  bool readable = false;
  bool writable = false;
  bool at_eof = false;
  bool error = false;
  bool unbuffered = false;     // flush after every write (standard error, $|)
  int write_error = 0;         // the error number of the first write (or close) that failed
  char* name = nullptr;        // the handle it serves, for messages; owned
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
// Flushes and closes the descriptor; returns false when either failed. A
// failure leaves the error number of what failed (an earlier write
// included) as the interpreter's.
bool io_stream_close(IoStream* s);
void io_stream_free(IoStream* s);
void io_stream_set_name(IoStream* s, std::string_view name);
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

// ---------------------------------------------------------------------------
// File handles: opening from open specifications, the `<>` walk over @ARGV
// with in-place editing, close, end-of-file, tell and seek, device control
// and printing one value.
//
// Types: '<' file read, '>' file written, 'a' file appended, '|' command
// pipe, '-' a standard stream taken over by "-" or ">-", 's' socket-like,
// ' ' closed. `in_stream` is the open indicator; `out_stream` is set only for
// the writing modes (a plain read handle has none). A character device
// opened with ">" writes through a second stream on a duplicate of its
// descriptor, so each stream closes its own descriptor.
//
// Descriptors above $^F are close-on-exec; a reopened handle whose
// descriptor is at most $^F keeps that descriptor (STDOUT stays 1) and its
// stream record, with the buffered input and end-of-file state dropped.

#include <sys/stat.h>

struct HandleState {
  // The opened-process number: 1 after every io_open (a pipe has no process
  // of its own); `open` reports it as its result.
  std::int32_t opened_process = 0;
  // The status of the file last opened or tested, shared with the file
  // tests.
  struct stat status {};
  bool status_valid = false;
  // The formatted-print routine of printf and sprintf (not part of the
  // interpreter yet): formats the values at stack indices first..last into
  // target. While unset, printf is the fatal
  // "Unsupported operator PRINTF".
  void (*format_values)(ScalarValue* target, Count first, Count last) = nullptr;
  // The streams opened for handles (the standard ones aside), flushed by
  // io_flush_handles.
  IoStream** streams = nullptr;
  std::int32_t stream_count = 0;
  std::int32_t stream_room = 0;
  bool flush_at_exit = false;  // io_flush_handles is registered to run at exit
  // The error number of the first output lost unseen by the script (a
  // close on reopen, an in-place file put back, the end's close); 0 none.
  int lost_output = 0;
};
extern HandleState g_handles;

IoHandle* io_new();
// Binds STDIN, STDOUT and STDERR (and "stdin", "stdout", "stderr", further
// names of the same handle records) to the standard streams and makes
// STDOUT the default output handle. Start-up calls it where the special
// symbols are set up.
void io_handles_init();
// Opens the symbol's handle from an open specification of n bytes. On
// failure the error number says why and the previous streams are back.
bool io_open(Symbol* s, const char* specification, std::size_t n);
// Opens the next file of @ARGV on the ARGV handle (in-place editing as $^I
// says); null when the list is exhausted.
IoStream* io_next_argv(Symbol* argv);
// Null means ARGV. An explicit close resets the line count; the implicit
// close of `<>` moving on keeps it.
bool io_close(Symbol* s, bool explicit_close);
// Null: eof() over the whole `<>` list, opening the next file as needed.
bool io_eof(Symbol* s);
std::int32_t io_tell(Symbol* s);
bool io_seek(Symbol* s, std::int32_t position, int whence);
// Device control (ioctl) of the handle's descriptor; -1 on failure.
std::int32_t io_control(Symbol* s, std::int32_t function, ScalarValue* argument);
// Binary mode changes nothing: true when the handle has an input stream.
bool io_binmode(Symbol* s);
bool io_print_value(ScalarValue* v, IoStream* f);
// Flushes the output of every stream opened for a handle.
void io_flush_handles();
// The program's end: every output still open (STDOUT, an in-place file,
// the other handles) is written out and closed. A failure is
// reported ("Warning: unable to close filehandle %s properly.", or the
// in-place message when an original is put back). Returns the error number
// of the first output lost without the script being told, else 0.
int io_finish();
// A command pipe as a stream (reading: the command has run and the stream
// reads its output; writing: the command reads what was written when the
// stream is closed). Output is flushed first, so a child's bytes come in
// script order. Null on failure, the error number set.
IoStream* io_open_command(const char* command, bool writing);
// Closes a stream from io_open_command and returns the command's status.
int io_close_command(IoStream* s);
// Flushes the standard streams and every handle's output: before a child
// runs or the interpreter is replaced.
void io_flush_for_child();
// Writes bytes to a stream, first leaving read mode on a read-write one.
bool io_write(IoStream* f, const char* bytes, std::size_t n);
// Replaces the name's text by its in-place backup name: the whole name
// with the extension appended.
void backup_name(ScalarValue* name, const char* extension);
