// exec/dir_ops.cpp: the directory operators opendir, readdir (both
// contexts), telldir, seekdir, rewinddir and closedir. The stream hangs on
// the handle's record (io/, which owns the snapshot of names); this file
// picks the handle and gives each op its result.
//
// Every op but opendir needs a stream on the handle. A failure (no stream,
// a directory that does not open, readdir past the end in scalar context)
// gives the undefined value, and error number EBADF unless one is already
// set (a failed open has left its own).
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <string>

#include "exec/exec.h"
#include "exec/ops.h"
#include "io/io.h"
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

}  // namespace

Count do_opendir(EvalFrame& f) {
  IoHandle* io = record_for(f);
  if (!io) return fail(f);
  dir_close(io->dir_handle);
  io->dir_handle = nullptr;
  ScalarValue* name_value = frame_value(f, 2);
  std::string name;
  if (scalar_defined(name_value)) name = std::string(scalar_view(name_value));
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
