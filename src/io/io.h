// io/io.h: buffered streams over descriptors, the file handles built on
// them, and the file tests and stat with their shared status cache.
//
// An IoStream is the interpreter's own buffered stream: the line reader
// copies records straight out of its read buffer, and every write goes
// through its write buffer, so the standard streams, files and pipes share
// one error and end-of-file discipline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
  char* buffer = nullptr;      // read or write buffer: kStreamBufferSize bytes, 64 KB when only reading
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
// Passes over the whole lines ('\n'-ended) at the front of the read buffer
// that do not hold `needle`, within the next `window` bytes; returns how
// many. It never reads: what is not buffered yet stays for the next read.
// `rare`: the place of a byte of the needle seldom met in text.
std::int32_t io_stream_pass_lines_without(IoStream* s, std::string_view needle, std::size_t rare, std::int64_t window);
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

struct DirStream;

struct IoHandle {
  IoStream* in_stream = nullptr;   // read from (and normally written to); null when closed
  IoStream* out_stream = nullptr;  // written to
  DirStream* dir_handle = nullptr; // the directory being read (or the names a glob found)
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
// A read pipe from programs given as argument vectors (dos_pipe_open_programs);
// it closes through io_close_command.
IoStream* io_open_programs(const std::vector<std::vector<std::string>>& stages, int in_fd);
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

// ---------------------------------------------------------------------------
// File tests and stat (file_test.cpp). One status cache serves the file
// tests, `stat` and `lstat`: the status buffer is g_handles.status (an open
// reads into it too), and the special handle `_` reuses the last result
// without asking the system again.

// What a test or stat examines: a handle (the symbol of a bare name, `_`
// among them) or, when `handle` is null, the file called `name`.
struct StatOperand {
  Symbol* handle = nullptr;
  std::string_view name;
};

struct StatCache {
  std::string name;          // the name examined last; empty when a handle was
  Symbol* handle = nullptr;  // the handle examined last; null when a name was
  int result = -1;           // of the last status call: 0 or -1
  bool was_lstat = false;    // the last status call was an lstat (for `-l _`)
};
extern StatCache g_stat;

// Whether a name can be given to the system: a zero byte would end it
// early and name another file, so such a name is refused (error number
// EINVAL).
bool file_name_usable(std::string_view name);
// The status of an operand into g_handles.status: 0, or -1 on failure.
// "Stat on unopened file <%s>" (with -w) for a handle without a stream.
int file_status(StatOperand o);
// The same for `-l`, as an lstat: on a handle it is the fatal "You can't
// use -l on a filehandle"; `-l _` needs an lstat before it ("The stat
// preceding -l _ wasn't an lstat").
int file_status_link(StatOperand o);
// -T (binary false) and -B (binary true) over at most the first 512 bytes
// of a file, or of a handle's current read buffer: 1 true, 0 false, -1
// undefined. A zero byte makes data binary; so do odd control bytes and
// 0xFF above a tenth of the bytes; Shift-JIS text is text. An empty file is
// both, a directory only binary.
int file_text_test(StatOperand o, bool binary);
// The status behind `stat` (lstat: `lstat`, which the kind remembers for
// `-l _`): 0, or -1 on failure. `_` gives the last result again.
int stat_operand(StatOperand o, bool lstat);
// `truncate`: the handle's descriptor or the named file cut or extended to
// `length` bytes; false on failure.
bool truncate_file(StatOperand o, std::int64_t length);
// unlink, chmod and utime over values (chmod: the mode first; utime: the
// access and modification times first): the number of names processed
// without failure.
enum class FileListOp : std::uint8_t { Unlink, Chmod, Utime };
std::int32_t apply_to_files(FileListOp op, ScalarValue* const* items, std::int32_t count);
// Whether the status grants the permission bit (0400 read, 0200 write,
// 0100 execute) to the effective (or real) user, as the system's own
// access check decides: root reads and writes anything and executes what
// has an execute bit (a directory is always searchable); otherwise the
// owner's, the group's or the others' bits.
bool mode_allows(mode_t bit, bool effective, const struct stat& status);
// The rule itself, for a user id and whether that user is in the file's
// group.
bool access_granted(mode_t bit, std::int64_t uid, bool group_member, const struct stat& status);
// Whether the process belongs to the group: its effective (or real) group
// or one of its supplementary groups.
bool in_group(std::int64_t gid, bool effective);

// ---------------------------------------------------------------------------
// Directory streams: a snapshot of names taken when the stream is made and
// handed out from memory. A position is an index into the names: 0 is the
// first, the count is past the end.
//
// dir_open lists the directory whole, in the order the system gives the
// names, case kept, "." and ".." included; null on failure, with the error
// number of the failing open. dir_from_names makes a stream of given names
// (the glob operator hands its expansion out this way).
DirStream* dir_open(const char* path);
DirStream* dir_from_names(std::vector<std::string> names);
// The next name, advancing; null at the end.
const std::string* dir_read(DirStream* d);
std::size_t dir_tell(const DirStream* d);
std::size_t dir_count(const DirStream* d);
// A position outside 0 ... count is clamped into it.
void dir_seek(DirStream* d, double position);
void dir_rewind(DirStream* d);
void dir_close(DirStream* d);
