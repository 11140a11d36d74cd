// io/handle.cpp: file handles: opening a handle from an open specification
// (files in every mode, the standard streams, duplicated descriptors, the
// entry points of command pipes), the walk of `<>` over @ARGV with in-place
// editing, close, end-of-file, tell, seek, device control, and printing one
// value (with $# for numbers).
//
// Invariants kept here:
// - `in_stream` says whether a handle is open; `out_stream` exists only for
//   the writing modes, so printing to a plain read handle finds none.
// - The standard stream records of g_io are never freed: messages, the
//   aliases and "-" handles share them. Every other stream made here is in
//   g_handles' list until it is released, so that the program's end can
//   flush it.
// - A read-write stream writes through at once (its one buffer then only
//   ever holds read-ahead), and leaves read mode before each write by
//   giving the read-ahead back to the descriptor's offset.
// - Descriptors above $^F are close-on-exec; those at or below it are
//   inherited, and a reopened handle keeps such a descriptor.
// - In-place editing never loses a file: the input becomes the backup by
//   one rename (which replaces an old backup), any failure on the way
//   leaves the input under its own name, and a new text that cannot be
//   written out whole is replaced by the original again.
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "chars.h"
#include "dos/dos.h"
#include "io/io.h"
#include "platform/platform.h"
#include "values/values.h"

HandleState g_handles;

namespace {

// $^F: descriptors above it do not survive into a child.
void apply_close_on_exec(int fd) { plat_set_close_on_exec(fd, fd > g_magic.max_system_fd); }

void warn_if(bool condition, const char* text) {
  if (condition) emit_warning("%s", text);
}


// ---------------------------------------------------------------------------
// Stream records.

bool is_standard(const IoStream* s) {
  return s && (s == g_io.standard_input || s == g_io.standard_output || s == g_io.standard_error);
}

IoStream* make_stream(int fd, bool readable, bool writable) {
  IoStream* s = io_stream_from_fd(fd, readable, writable);
  // read-write: nothing written ever waits in the buffer
  s->unbuffered = readable && writable;
  if (g_handles.stream_count == g_handles.stream_room) {
    g_handles.stream_room = g_handles.stream_room ? g_handles.stream_room * 2 : 16;
    auto size = static_cast<std::uint32_t>(g_handles.stream_room) * static_cast<std::uint32_t>(sizeof(IoStream*));
    g_handles.streams = static_cast<IoStream**>(g_handles.streams ? mem_realloc(g_handles.streams, size) : mem_alloc(size));
  }
  g_handles.streams[g_handles.stream_count++] = s;
  return s;
}

void release_stream(IoStream* s) {
  if (!s || is_standard(s)) return;
  for (std::int32_t i = 0; i < g_handles.stream_count; ++i) {
    if (g_handles.streams[i] == s) {
      g_handles.streams[i] = g_handles.streams[--g_handles.stream_count];
      break;
    }
  }
  io_stream_free(s);
}

// Unread bytes of a stream: its buffer and the pushed-back byte.
std::int32_t read_ahead(const IoStream* s) {
  if (!s->readable) return 0;
  return io_stream_buffered(s) + (s->pushed_back >= 0 ? 1 : 0);
}

// Before a write on a read-write stream: the read-ahead goes back to the
// descriptor's offset, so the write lands where the reader stands.
void leave_read_mode(IoStream* s) {
  if (!s->readable || !s->writable) return;
  std::int32_t ahead = read_ahead(s);
  if (ahead > 0) plat_seek(s->fd, -static_cast<long>(ahead), SEEK_CUR);
  s->position = s->count = 0;
  s->pushed_back = -1;
}

// Drops buffered input and the end-of-file and error state.
void drop_input(IoStream* s) {
  if (s->readable) s->position = s->count = 0;
  s->pushed_back = -1;
  s->at_eof = false;
  s->error = false;
}

bool flush_stream(IoStream* s) {
  if (!s) return true;
  if (s->readable && s->writable) {
    leave_read_mode(s);
    return !s->error;
  }
  return io_stream_flush(s);
}

// Closes and releases a stream; a standard record is closed but kept.
bool close_stream(IoStream* s) {
  if (!s) return true;
  // read-ahead is not output: never write it back
  if (s->readable) {
    leave_read_mode(s);
    s->position = s->count = 0;
  }
  bool ok = io_stream_close(s);
  release_stream(s);
  return ok;
}

std::string_view handle_name(const Symbol* s) { return symbol_name(s); }

// After a successful open: the streams carry the handle's name, for the
// message of a close that fails at the program's end.
bool named(bool opened, IoHandle* io, const Symbol* s) {
  if (!opened) return false;
  for (IoStream* f : {io->in_stream, io->out_stream})
    if (f && !is_standard(f)) io_stream_set_name(f, handle_name(s));
  return true;
}

// Output the script was never told it lost (a close on reopen, the
// program's end, an in-place file put back): the first error number
// makes the exit status.
void note_lost_output(int error_number) {
  if (!g_handles.lost_output) g_handles.lost_output = error_number ? error_number : EIO;
}

// ---------------------------------------------------------------------------
// The in-place file being written: the input's name, the backup its
// original went to, and the handle writing the new text. When that output
// cannot be written out, the original goes back under its name.

struct InplaceEdit {
  std::string name;
  std::string backup;
  IoHandle* output = nullptr;
};
InplaceEdit g_inplace;

// The in-place output has just been closed; `closed` says whether all of it
// reached the file.
void end_inplace_file(bool closed) {
  InplaceEdit edit = std::move(g_inplace);
  g_inplace = InplaceEdit{};
  if (closed) return;
  int reason = plat_error();
  // Never a cut-short file where the original stood: the backup (the
  // original itself) takes its name back, replacing what was written; if
  // even that fails, what was written goes and the original stays in the
  // backup.
  if (plat_rename(edit.backup.c_str(), edit.name.c_str()) < 0) plat_unlink(edit.name.c_str());
  plat_set_error(reason);
  emit_warning("Can't do inplace edit on %s: %s", edit.name.c_str(), plat_error_text(reason));
  note_lost_output(reason);
}

// The handle's streams are closed (a pipe through the command layer, its
// status in *pipe_status). True when the input stream closed cleanly.
bool close_streams(IoHandle* io, int* pipe_status) {
  IoStream* in = io->in_stream;
  IoStream* out = io->out_stream;
  io->in_stream = io->out_stream = nullptr;
  if (!in) return false;
  if (io->type == '|') {
    if (out && out != in) close_stream(out);
    int status = io_close_command(in);
    if (pipe_status) *pipe_status = status;
    return status == 0;
  }
  // what a separate output stream still held must reach its file too
  bool output_ok = !out || out == in || close_stream(out);
  return close_stream(in) && output_ok;
}

// close for a handle record (explicit: the line count starts again).
bool close_handle(IoHandle* io, bool explicit_close) {
  bool ok = false;
  if (!io->in_stream) {
    plat_set_error(EBADF);
  } else if (io->type == '-') {
    io->in_stream = io->out_stream = nullptr;
    ok = true;
  } else {
    int status = 0;
    bool pipe = io->type == '|';
    bool edited = io == g_inplace.output;
    ok = close_streams(io, &status);
    if (pipe) g_diag.child_status = static_cast<std::uint32_t>(status);
    if (edited) end_inplace_file(ok);
  }
  if (explicit_close) io->lines = 0;
  io->type = ' ';
  return ok;
}

// ---------------------------------------------------------------------------
// Opening.

enum class Access { Read, Write, Append };

// What a handle held before a reopen, kept when its descriptor is at most
// $^F (it will keep that descriptor).
struct Kept {
  IoStream* in = nullptr;
  IoStream* out = nullptr;
  char type = 0;
};

Kept set_aside(Symbol* s, IoHandle* io) {
  Kept kept;
  IoStream* in = io->in_stream;
  if (!in) {
    io->out_stream = nullptr;
    return kept;
  }
  if (io == g_inplace.output) {
    // an in-place file reopened by the script: it is finished first
    end_inplace_file(close_streams(io, nullptr));
  } else if (io->type == '-') {
    // the standard stream stays open
    io->in_stream = io->out_stream = nullptr;
  } else if (in->fd >= 0 && in->fd <= g_magic.max_system_fd) {
    kept = {in, io->out_stream, io->type};
    io->in_stream = io->out_stream = nullptr;
  } else if (!close_streams(io, nullptr)) {
    std::string_view name = handle_name(s);
    note_lost_output(plat_error());
    emit_warning("Warning: unable to close filehandle %.*s properly.\n", static_cast<int>(name.size()), name.data());
  }
  return kept;
}

void put_back(IoHandle* io, const Kept& kept, char closed_type) {
  if (kept.in) {
    io->in_stream = kept.in;
    io->out_stream = kept.out;
    io->type = kept.type;
  } else {
    io->type = closed_type;
  }
}

IoStream* open_file(const char* name, Access access, bool plus) {
  int flags = 0;
  switch (access) {
    case Access::Read: flags = plus ? O_RDWR : O_RDONLY; break;
    case Access::Write: flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case Access::Append: flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
  }
  int fd = plat_open(name, flags, 0666);
  if (fd < 0) return nullptr;
  // Linux opens a directory for reading; it is no file to read lines from
  struct stat status;
  if (access == Access::Read && !plus && plat_fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    plat_close(fd);
    plat_set_error(EISDIR);
    return nullptr;
  }
  apply_close_on_exec(fd);
  return make_stream(fd, access == Access::Read || plus, access != Access::Read || plus);
}

IoStream* open_pipe(const char* command, bool writing) { return io_open_command(command, writing); }

// "&" after "<" or ">": a descriptor number or the name of a handle.
IoStream* open_duplicate(const char* t, Access access, bool plus, char* type) {
  while (is_space(static_cast<unsigned char>(*t))) ++t;
  int fd = -1;
  if (is_digit(static_cast<unsigned char>(*t))) {
    long number = 0;
    for (; is_digit(static_cast<unsigned char>(*t)); ++t) {
      number = number * 10 + (*t - '0');
      if (number > 0x7FFFFFFF) number = 0x7FFFFFFF;
    }
    fd = static_cast<int>(number);
    for (IoStream* standard : {g_io.standard_output, g_io.standard_error})
      if (standard && standard->fd == fd) io_stream_flush(standard);
  } else {
    Symbol* source = symbol_lookup(t, 0);
    if (!source || !source->io_slot) {
      plat_set_error(EINVAL);
      return nullptr;
    }
    IoHandle* from = source->io_slot;
    if (from->in_stream) {
      fd = from->in_stream->fd;
      // what it has buffered goes first
      flush_stream(from->out_stream);
      if (from->in_stream != from->out_stream && from->in_stream->writable) flush_stream(from->in_stream);
    }
    if (from->type == 's') *type = 's';
  }
  int copy = plat_duplicate(fd);
  if (copy < 0) return nullptr;
  apply_close_on_exec(copy);
  return make_stream(copy, access == Access::Read || plus, access != Access::Read || plus);
}

// Steps after a stream was obtained: its status, the kept descriptor, the
// output stream. On failure everything is as before the open.
bool finish_open(IoHandle* io, const Kept& kept, IoStream* stream, char type, bool writing) {
  if (!stream) {
    put_back(io, kept, ' ');
    return false;
  }
  if (type != '|' && type != '-') {
    if (plat_fstat(stream->fd, &g_handles.status) < 0) {
      g_handles.status_valid = false;
      close_stream(stream);
      put_back(io, kept, ' ');
      return false;
    }
    g_handles.status_valid = true;
  }
  if (kept.in && kept.in != stream) {
    // The handle keeps its descriptor: it becomes a duplicate of the new
    // one, and the kept record carries on without the old input.
    IoStream* old = kept.in;
    const bool readable = stream->readable;
    const bool writable = stream->writable;
    const bool unbuffered = stream->unbuffered;
    if (kept.out && kept.out != old) {
      close_stream(kept.out);
    } else {
      flush_stream(old);
    }
    if (stream->fd != old->fd) {
      if (plat_duplicate_to(stream->fd, old->fd) < 0) {
        if (!is_standard(stream)) close_stream(stream);
        io->in_stream = old;
        io->out_stream = kept.out && kept.out != old ? nullptr : kept.out;
        io->type = kept.type;
        return false;
      }
      if (!is_standard(stream)) close_stream(stream);
    }
    old->readable = readable;
    old->writable = writable;
    old->unbuffered = old->unbuffered || unbuffered;
    drop_input(old);
    stream = old;
  }
  io->in_stream = stream;
  io->out_stream = writing ? stream : nullptr;
  if (writing && (type == 's' || (type == '>' && g_handles.status_valid && S_ISCHR(g_handles.status.st_mode)))) {
    // a second stream needs a descriptor of its own, or closing both would
    // close one descriptor twice
    int copy = plat_duplicate(stream->fd);
    if (copy < 0) {
      io->in_stream = io->out_stream = nullptr;
      if (stream != kept.in && !is_standard(stream)) close_stream(stream);
      io->type = ' ';
      return false;
    }
    apply_close_on_exec(copy);
    io->out_stream = make_stream(copy, false, true);
  }
  io->type = type;
  return true;
}

// The open text, trailing white space already removed.
bool open_specification(Symbol* s, IoHandle* io, const std::string& text) {
  Kept kept = set_aside(s, io);
  // The system would cut the name at a zero byte and open another file.
  if (text.find('\0') != std::string::npos) {
    plat_set_error(EINVAL);
    return finish_open(io, kept, nullptr, ' ', false);
  }
  const char* start = text.c_str();
  const char* t = start;
  std::size_t n = text.size();
  bool plus = false;
  if (n >= 2 && t[0] == '+' && t[n - 1] != '|') {
    plus = true;
    ++t;
  }
  char type = *t;
  bool writing = false;
  IoStream* stream = nullptr;
  auto skip_space = [&t] {
    while (is_space(static_cast<unsigned char>(*t))) ++t;
  };
  if (*t == '|') {
    ++t;
    skip_space();
    writing = true;
    stream = open_pipe(t, true);
  } else if (*t == '>') {
    writing = true;
    Access access = Access::Write;
    ++t;
    if (*t == '>') {
      ++t;
      type = 'a';
      access = Access::Append;
    }
    skip_space();
    if (*t == '&') {
      stream = open_duplicate(t + 1, access, plus, &type);
    } else if (std::strcmp(t, "-") == 0) {
      stream = g_io.standard_output;
      type = '-';
    } else {
      stream = open_file(t, access, plus);
    }
  } else if (*t == '<') {
    ++t;
    skip_space();
    writing = plus;
    if (*t == '&') {
      stream = open_duplicate(t + 1, Access::Read, plus, &type);
    } else if (std::strcmp(t, "-") == 0) {
      stream = g_io.standard_input;
      type = '-';
      writing = false;
    } else {
      stream = open_file(t, Access::Read, plus);
    }
  } else {
    std::size_t rest = n - static_cast<std::size_t>(t - start);
    const char* last = t + rest - 1;
    if (rest > 0 && *last == '|' && sjis_position(t, last) != 2) {
      std::string command(t, rest - 1);
      while (!command.empty() && is_space(static_cast<unsigned char>(command.back()))) command.pop_back();
      std::size_t from = 0;
      while (from < command.size() && is_space(static_cast<unsigned char>(command[from]))) ++from;
      type = '|';
      stream = open_pipe(command.c_str() + from, false);
    } else {
      type = '<';
      skip_space();
      writing = plus;
      if (std::strcmp(t, "-") == 0) {
        stream = g_io.standard_input;
        type = '-';
        writing = false;
      } else {
        stream = open_file(t, Access::Read, plus);
      }
    }
  }
  return named(finish_open(io, kept, stream, type, writing), io, s);
}

// An @ARGV element that names an existing file is that file, read: a name
// holding "|", ">", "&" or leading blanks neither runs a command nor writes.
bool open_argument(Symbol* argv, const char* name, std::size_t n) {
  struct stat status;
  if (std::strlen(name) == n && std::strcmp(name, "-") != 0 && plat_exists(name, &status)) {
    g_handles.opened_process = 1;
    IoHandle* io = symbol_io(argv);
    Kept kept = set_aside(argv, io);
    return named(finish_open(io, kept, open_file(name, Access::Read, false), '<', false), io, argv);
  }
  return io_open(argv, name, n);
}

// ---------------------------------------------------------------------------
// In-place editing.

void warn_inplace(const char* name) {
  emit_warning("Can't do inplace edit on %s: %s", name, plat_error_text(plat_error()));
}

// The output of an in-place edit: the input's name made anew with the
// input's mode bits, never an existing file.
bool open_inplace_output(Symbol* out, const char* name, mode_t mode) {
  int fd = plat_open(name, O_WRONLY | O_CREAT | O_EXCL, static_cast<int>(mode));
  if (fd < 0) return false;
  if (plat_fchmod(fd, mode) < 0) {
    int saved = plat_error();
    plat_close(fd);
    plat_unlink_quietly(name);
    plat_set_error(saved);
    return false;
  }
  apply_close_on_exec(fd);
  g_handles.opened_process = 1;
  IoHandle* io = symbol_io(out);
  Kept kept = set_aside(out, io);
  return named(finish_open(io, kept, make_stream(fd, false, true), '>', true), io, out);
}

Symbol* standard_output_symbol() { return symbol_lookup("STDOUT", lookup_flag::kCreate | lookup_flag::kUsedMore); }

// The end of the list: the last output is closed. An in-place file that
// cannot be written out gets its original back; other output that is lost
// is reported as for a reopen.
void end_inplace(Symbol* out) {
  IoHandle* io = out->io_slot;
  if (io && io->in_stream) {
    bool edited = io == g_inplace.output;
    if (!io_close(out, false) && !edited) {
      note_lost_output(plat_error());
      emit_warning("Warning: unable to close filehandle %s properly.\n", "ARGVOUT");
    }
  }
  g_magic.default_output = standard_output_symbol();
}

// The in-place steps for an input just opened on argv. Returns false when
// this input is skipped (it was closed and left as it was).
bool start_inplace(Symbol* argv, Symbol* out, const char* name) {
  if (std::strcmp(name, "-") == 0) {
    g_magic.default_output = standard_output_symbol();
    return true;
  }
  if (!g_handles.status_valid || !S_ISREG(g_handles.status.st_mode)) {
    emit_warning("Can't do inplace edit: %s is not a regular file", name);
    io_close(argv, false);
    return false;
  }
  struct stat input = g_handles.status;
  const char* extension = g_magic.inplace_extension;
  if (!*extension) fatal_error("Can't do inplace edit without backup");
  ScalarValue* backup = scalar_make_view(name);
  backup_name(backup, extension);
  const char* backup_text = scalar_string(backup);
  struct stat existing;
  bool skipped = true;
  if (plat_exists(backup_text, &existing) && existing.st_dev == input.st_dev && existing.st_ino == input.st_ino) {
    emit_warning("Can't do inplace edit: %s > 14 characters", backup_text);
    io_close(argv, false);
  } else {
    io_close(argv, false);
    // one rename: an old backup is replaced, or kept when the rename fails
    if (plat_rename(name, backup_text) < 0) {
      warn_inplace(name);
    } else if (!open_argument(argv, backup_text, std::strlen(backup_text))) {
      warn_inplace(name);
      plat_rename(backup_text, name);
    } else {
      plat_set_error(0);
      if (!open_inplace_output(out, name, input.st_mode & 07777)) {
        bool taken = plat_error() == EEXIST;
        warn_inplace(name);
        io_close(argv, false);
        // the input goes back under its name unless something took it
        if (!taken) plat_rename(backup_text, name);
      } else {
        g_magic.default_output = out;
        g_inplace = InplaceEdit{name, backup_text, out->io_slot};
        skipped = false;
      }
    }
  }
  scalar_free(backup);
  return !skipped;
}

void set_argv_name(Symbol* argv, ScalarValue* name) {
  ScalarValue* variable = argv->scalar_slot;
  if (!variable) return;
  if (name) {
    scalar_copy(variable, name);
  } else {
    scalar_set_bytes(variable, "", 0);
  }
  if (variable->magic) magic_store(variable->magic, variable);
}

// ---------------------------------------------------------------------------
// Device control: the device information and readiness the interpreter can
// answer from the descriptor; nothing is passed on to the system's ioctl.

std::int32_t device_control(int fd, std::int32_t function) {
  switch (function & 0x0F) {
    case 0: {
      struct stat status;
      if (plat_fstat(fd, &status) < 0) return -1;
      if (!S_ISCHR(status.st_mode)) return 0;
      return 0x80 | (fd == 0 ? 0x01 : 0) | (fd == 1 ? 0x02 : 0);
    }
    case 6:
    case 7: {
      int ready = plat_ready(fd, (function & 0x0F) == 6);
      if (ready < 0) return -1;
      return ready ? 0xFF : 0;
    }
    default:
      plat_set_error(EINVAL);
      return -1;
  }
}

void flush_at_exit() { io_flush_handles(); }

// At the program's end: a stream's output is written out and its
// descriptor closed, the record kept. True when nothing written was lost.
bool finish_stream(IoStream* s) {
  if (s->readable) {
    leave_read_mode(s);
    s->position = s->count = 0;
  }
  io_stream_close(s);
  return s->write_error == 0;
}

void report_unclosed(const IoStream* s) {
  note_lost_output(s->write_error);
  emit_warning("Warning: unable to close filehandle %s properly.\n", s->name ? s->name : "");
}

}  // namespace

// ---------------------------------------------------------------------------

IoHandle* io_new() {
  auto* io = static_cast<IoHandle*>(mem_alloc(sizeof(IoHandle)));
  *io = IoHandle{};
  io->page_length = 60;
  return io;
}

void io_handles_init() {
  if (!g_io.standard_input) io_init_standard_streams();
  struct Binding {
    const char* name;
    const char* alias;
    IoStream* stream;
    char type;
    bool writing;
  };
  const Binding bindings[] = {
      {"STDIN", "stdin", g_io.standard_input, '<', false},
      {"STDOUT", "stdout", g_io.standard_output, '>', true},
      {"STDERR", "stderr", g_io.standard_error, '>', true},
  };
  constexpr int kFlags = lookup_flag::kCreate | lookup_flag::kUsedMore;
  for (const Binding& b : bindings) {
    Symbol* s = symbol_lookup(b.name, kFlags);
    IoHandle* io = symbol_io(s);
    io->in_stream = b.stream;
    io->out_stream = b.writing ? b.stream : nullptr;
    io->type = b.type;
    Symbol* alias = symbol_lookup(b.alias, kFlags);
    if (alias->io_slot != io) {
      IoHandle* own = alias->io_slot;
      if (own && !own->in_stream && !own->out_stream) {
        mem_free(own->top_name);
        mem_free(own->format_name);
        mem_free(own);
      }
      alias->io_slot = io;
    }
  }
  g_magic.default_output = symbol_lookup("STDOUT", 0);
  g_magic.current_output = nullptr;
  if (!g_handles.flush_at_exit) {
    g_handles.flush_at_exit = true;
    std::atexit(flush_at_exit);
  }
}

bool io_open(Symbol* s, const char* specification, std::size_t n) {
  g_handles.opened_process = 1;
  if (!s) {
    plat_set_error(EBADF);
    return false;
  }
  std::string text(specification ? specification : "", specification ? n : 0);
  while (!text.empty() && is_space(static_cast<unsigned char>(text.back()))) text.pop_back();
  // A failed open always leaves an error number that says why; one that
  // works leaves the old one unless a call made on the way failed.
  int before = plat_error();
  plat_set_error(0);
  bool opened = open_specification(s, symbol_io(s), text);
  if (!opened && plat_error() == 0) plat_set_error(EINVAL);
  if (opened && plat_error() == 0) plat_set_error(before);
  return opened;
}

IoStream* io_next_argv(Symbol* argv) {
  Symbol* out = symbol_lookup("ARGVOUT", lookup_flag::kCreate | lookup_flag::kUsedMore);
  // The file edited so far is finished before the next one starts.
  if (g_inplace.output) close_handle(g_inplace.output, false);
  ArrayValue* list = symbol_array(argv)->array_slot;
  while (list->fill >= 0) {
    ScalarValue* element = array_shift(list);
    set_argv_name(argv, element);
    std::string name;
    if (element) {
      std::string_view view = scalar_view(element);
      name.assign(view.data(), view.size());
    }
    scalar_free(element);
    if (!open_argument(argv, name.c_str(), name.size())) {
      emit_warning("Can't open %s: %s\n", name.c_str(), plat_error_text(plat_error()));
      continue;
    }
    if (!g_magic.inplace_extension) return argv->io_slot->in_stream;
    if (start_inplace(argv, out, name.c_str())) return argv->io_slot->in_stream;
  }
  if (g_magic.inplace_extension) end_inplace(out);
  return nullptr;
}

bool io_close(Symbol* s, bool explicit_close) {
  if (!s) s = symbol_lookup("ARGV", 0);
  if (!s) {
    plat_set_error(EBADF);
    return false;
  }
  IoHandle* io = s->io_slot;
  if (!io) {
    if (explicit_close && g_diag.warnings) {
      std::string_view name = handle_name(s);
      emit_warning("Close on unopened file <%.*s>", static_cast<int>(name.size()), name.data());
    }
    plat_set_error(EBADF);
    return false;
  }
  return close_handle(io, explicit_close);
}

bool io_eof(Symbol* s) {
  bool whole_list = !s;
  if (!s) s = symbol_lookup("ARGV", 0);
  if (!s || !s->io_slot) return true;
  IoHandle* io = s->io_slot;
  while (io->in_stream) {
    IoStream* f = io->in_stream;
    if (!f->readable) return true;
    if (read_ahead(f) > 0) return false;
    int byte = io_stream_getc(f);
    if (byte >= 0) {
      io_stream_unget(f, byte);
      return false;
    }
    if (!whole_list) return true;
    if (!io_next_argv(s)) return true;
  }
  return true;
}

std::int32_t io_tell(Symbol* s) {
  IoHandle* io = s ? s->io_slot : nullptr;
  if (!io || !io->in_stream) {
    warn_if(g_diag.warnings, "tell() on unopened file");
    plat_set_error(EBADF);
    return -1;
  }
  IoStream* f = io->in_stream;
  if (f->at_eof) {
    flush_stream(f);
    drop_input(f);
    if (plat_seek(f->fd, 0, SEEK_END) < 0) return -1;
  }
  long at = plat_seek(f->fd, 0, SEEK_CUR);
  if (at < 0) return -1;
  if (f->readable) {
    at -= read_ahead(f);
  } else if (f->writable) {
    // appended output lands at the end, wherever the offset stands now
    if (plat_is_append(f->fd)) at = plat_seek(f->fd, 0, SEEK_END);
    if (at < 0) return -1;
    at += f->count;
  }
  return static_cast<std::int32_t>(at);
}

bool io_seek(Symbol* s, std::int32_t position, int whence) {
  IoHandle* io = s ? s->io_slot : nullptr;
  if (!io || !io->in_stream) {
    warn_if(g_diag.warnings, "seek() on unopened file");
    plat_set_error(EBADF);
    return false;
  }
  IoStream* f = io->in_stream;
  long offset = position;
  if (whence == SEEK_CUR && f->readable) offset -= read_ahead(f);
  if (io->out_stream && io->out_stream != f) io_stream_flush(io->out_stream);
  if (f->writable && !f->readable) io_stream_flush(f);
  drop_input(f);
  return plat_seek(f->fd, offset, whence) >= 0;
}

std::int32_t io_control(Symbol* s, std::int32_t function, ScalarValue* argument) {
  IoHandle* io = s ? s->io_slot : nullptr;
  if (!io || !io->in_stream) {
    plat_set_error(EBADF);
    return -1;
  }
  bool buffer = argument && ((argument->string_flags & string_flag::kValid) || !argument->number_valid);
  if (buffer) {
    if (!(argument->string_flags & string_flag::kValid)) scalar_set_bytes(argument, "", 0);
    scalar_grow(argument, 257);
    argument->buffer[argument->length] = 17;
  }
  std::int32_t result = device_control(io->in_stream->fd, function);
  if (buffer) {
    if (argument->buffer[argument->length] != 17) fatal_error("Return value overflowed string");
    argument->buffer[argument->length] = '\0';
  }
  return result;
}

bool io_binmode(Symbol* s) { return s && s->io_slot && s->io_slot->in_stream; }

bool io_write(IoStream* f, const char* bytes, std::size_t n) {
  if (!f) return false;
  leave_read_mode(f);
  return io_stream_write(f, bytes, n);
}

bool io_print_value(ScalarValue* v, IoStream* f) {
  if (!f) {
    warn_if(g_diag.warnings, "print to unopened file");
    plat_set_error(EBADF);
    return false;
  }
  if (!v) return true;
  if (g_magic.number_format && g_magic.number_format_usable) {
    bool number = (v->number_valid && v->number != 0) || (scalar_looks_numeric(v) && scalar_number(v) != 0);
    if (number) {
      // the number rules of every printed number: 16 digits, three-digit
      // exponents
      std::string text;
      format_number_as(text, g_magic.number_format, scalar_number(v));
      io_write(f, text.data(), text.size());
      return !f->error;
    }
  }
  if (Symbol* glob = symbol_of_glob(v)) {
    ScalarValue* name = scalar_new(0);
    symbol_full_name(name, glob);
    std::string text = "*";
    std::string_view view = scalar_view(name);
    text.append(view.data(), view.size());
    scalar_free(name);
    io_write(f, text.data(), text.size());
    return !f->error;
  }
  std::string_view text = scalar_view(v);
  if (!text.empty() && !io_write(f, text.data(), text.size())) return false;
  return !f->error;
}

IoStream* io_open_command(const char* command, bool writing) {
  io_flush_for_child();
  int fd = dos_pipe_open(command, writing);
  if (fd < 0) return nullptr;
  return make_stream(fd, !writing, writing);
}

IoStream* io_open_programs(const std::vector<std::vector<std::string>>& stages, int in_fd) {
  io_flush_for_child();
  int fd = dos_pipe_open_programs(stages, in_fd);
  if (fd < 0) return nullptr;
  return make_stream(fd, true, false);
}

int io_close_command(IoStream* s) {
  // the stream's buffer goes out first; the descriptor is the pipe's
  bool flushed = !s->writable || io_stream_flush(s);
  io_flush_for_child();
  int fd = s->fd;
  s->fd = -1;
  release_stream(s);
  int status = dos_pipe_close(fd);
  return flushed ? status : -1;
}

void io_flush_for_child() {
  io_flush_all();
  io_flush_handles();
}

int io_finish() {
  // a write pipe still open runs its command now, after what the script
  // printed before and while standard output is still open
  io_flush_all();
  for (std::int32_t i = 0; i < g_handles.stream_count;) {
    IoStream* s = g_handles.streams[i];
    if (s->writable && s->fd >= 0 && dos_is_write_pipe(s->fd)) {
      if (!io_stream_flush(s)) report_unclosed(s);
      int fd = s->fd;
      s->fd = -1;
      g_diag.child_status = static_cast<std::uint32_t>(dos_pipe_close(fd));
      continue;  // the list is unchanged; s is no longer a pipe
    }
    ++i;
  }
  // STDOUT first, as the C library's stream table has it
  IoStream* out = g_io.standard_output;
  if (out && out->fd >= 0 && !finish_stream(out)) report_unclosed(out);
  // an in-place file that cannot be written out gets its original back
  if (g_inplace.output) close_handle(g_inplace.output, false);
  for (std::int32_t i = 0; i < g_handles.stream_count; ++i) {
    IoStream* s = g_handles.streams[i];
    if (s->writable && s->fd >= 0 && !finish_stream(s)) report_unclosed(s);
  }
  return g_handles.lost_output;
}

void io_flush_handles() {
  for (std::int32_t i = 0; i < g_handles.stream_count; ++i) {
    IoStream* s = g_handles.streams[i];
    if (s->writable && !s->readable && s->fd >= 0) io_stream_flush(s);
  }
}

// The backup of NAME is NAME with the extension after it: Linux names have
// no 8.3 limit, and a rule that made one backup name of several files
// (notes.txt and notes.csv both notes.bak) would lose originals.
void backup_name(ScalarValue* name, const char* extension) {
  std::string_view text = scalar_view(name);
  if (text.size() > 1000) fatal_error("Cannot do inplace edit on long filename (%d characters)", static_cast<int>(text.size()));
  std::string backup(text);
  backup += extension ? extension : "";
  scalar_set_bytes(name, backup.data(), static_cast<std::uint32_t>(backup.size()));
}
