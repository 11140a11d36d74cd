// exec/dir_ops.cpp: the directory operators opendir, readdir (both
// contexts), telldir, seekdir, rewinddir and closedir, and the glob
// operator <pattern>. The stream hangs on the handle's record (io/, which
// owns the snapshot of names); this file picks the handle and gives each op
// its result. A glob's handle holds its expansion as such a stream of
// names (dos/ expands, in-process), handed out like a directory's.
//
// Every op but opendir needs a stream on the handle. A failure (no stream,
// a directory that does not open, readdir past the end in scalar context)
// gives the undefined value, and error number EBADF unless one is already
// set (a failed open has left its own).
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exec/exec.h"
#include "exec/ops.h"
#include "dos/dos.h"
#include "io/io.h"
#include "lexer/lexer.h"
#include "platform/platform.h"
#include "values/values.h"

namespace {

Count fail(EvalFrame& f) {
  if (plat_error() == 0) plat_set_error(EBADF);
  return exit_undefined(f);
}

IoHandle* record_for(EvalFrame& f) {
  Symbol* s = select_handle(f, nullptr, nullptr);
  return s ? symbol_io(s) : nullptr;
}

DirStream* stream_for(EvalFrame& f) {
  IoHandle* io = record_for(f);
  return io ? io->dir_handle : nullptr;
}

// A name as a new temporary on the stack above `top`.
Count push_name(Count top, const std::string& name) {
  ScalarValue* v = scalar_make_mortal(scalar_make(name.data(), static_cast<std::uint32_t>(name.size())));
  return stack_push(top, v);
}

// A name the expansion passed through unchanged (a pattern that matched
// nothing) still holds a wildcard or shell character and names no file: it
// is dropped, so a glob that matches nothing gives nothing.
bool unmatched_pattern(const std::string& name) {
  static constexpr std::string_view kSpecial = "$&*(){}[]'\";\\|?<>~`";
  if (name.find_first_of(kSpecial) == std::string::npos) return false;
  struct stat status {};
  return !plat_exists(name.c_str(), &status);
}

DirStream* expand_pattern(EvalFrame& f, Symbol* s) {
  ScalarValue* pattern = scalar_make_mortal(scalar_new(0));
  if (!interpolate(pattern, symbol_value(s), f.top)) scalar_set_bytes(pattern, "", 0);
  std::vector<std::string> names;
  for (std::string& name : expand_line(scalar_view(pattern))) {
    if (!unmatched_pattern(name)) names.push_back(std::move(name));
  }
  return dir_from_names(std::move(names));
}

}  // namespace

Count do_glob_input(EvalFrame& f, const ExprArg& a) {
  Symbol* s = a.payload.symbol;
  g_magic.last_read = s;
  IoHandle* io = symbol_io(s);
  bool list = f.context == Context::List && !later_slot(f, a);
  if (!io->dir_handle) io->dir_handle = expand_pattern(f, s);
  DirStream* d = io->dir_handle;
  if (list) {
    Count top = f.top;
    while (const std::string* name = dir_read(d)) {
      io->lines += 1;
      top = push_name(top, *name);
    }
    dir_close(d);
    io->dir_handle = nullptr;
    return top;
  }
  const std::string* name = dir_read(d);
  if (!name) {
    // the end: the next read expands the pattern again
    dir_close(d);
    io->dir_handle = nullptr;
    return stack_push(f.top, &undefined_scalar);
  }
  io->lines += 1;
  ScalarValue* destination = f.target;
  if (!destination || scalar_is_shared(destination)) destination = node_result(f.node);
  scalar_set_bytes(destination, name->data(), static_cast<std::uint32_t>(name->size()));
  return stack_push(f.top, destination);
}

Count do_opendir(EvalFrame& f) {
  IoHandle* io = record_for(f);
  if (!io) return fail(f);
  dir_close(io->dir_handle);
  io->dir_handle = nullptr;
  ScalarValue* name_value = frame_value(f, 2);
  std::string name;
  if (scalar_defined(name_value)) name = std::string(scalar_view(name_value));
  // a zero byte would end the name early and open another directory
  if (!file_name_usable(name)) return fail(f);
  io->dir_handle = dir_open(name.c_str());
  if (!io->dir_handle) return fail(f);
  return exit_yes(f);
}

// List context: every name left (none, or no stream: the empty list).
Count do_readdir(EvalFrame& f) {
  DirStream* d = stream_for(f);
  if (f.context == Context::List) {
    Count top = f.base;
    if (!d) {
      fail(f);
      return top;
    }
    while (const std::string* name = dir_read(d)) top = push_name(top, *name);
    return top;
  }
  const std::string* name = d ? dir_read(d) : nullptr;
  if (!name) return fail(f);
  return push_name(f.base, *name);
}

Count do_telldir(EvalFrame& f) {
  DirStream* d = stream_for(f);
  if (!d) return fail(f);
  return exit_number(f, static_cast<double>(dir_tell(d)));
}

Count do_seekdir(EvalFrame& f) {
  DirStream* d = stream_for(f);
  if (!d) return fail(f);
  // the integer part of the position, clamped to the names there are
  dir_seek(d, std::trunc(scalar_number(frame_value(f, 2))));
  return exit_undefined(f);
}

Count do_rewinddir(EvalFrame& f) {
  DirStream* d = stream_for(f);
  if (!d) return fail(f);
  dir_rewind(d);
  return exit_undefined(f);
}

Count do_closedir(EvalFrame& f) {
  IoHandle* io = record_for(f);
  if (!io || !io->dir_handle) return fail(f);
  dir_close(io->dir_handle);
  io->dir_handle = nullptr;
  return exit_undefined(f);
}
