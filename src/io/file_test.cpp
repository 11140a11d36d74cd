// io/file_test.cpp: file tests and stat: the one status cache that the file
// tests, `stat` and `lstat` share (the special handle `_` reuses its last
// result), the text/binary heuristic of -T and -B, the access check of
// -r -w -x, truncate, and the counting rules of unlink, chmod and utime.
//
// Statuses are Linux's own, every field at full width, and access is
// decided for the real or effective ids. There are no symbolic links to
// speak of: an lstat is a stat, and only unlink's guard for root looks at
// a link itself, so that links to directories and dangling links can go.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/io.h"
#include "platform/platform.h"
#include "values/values.h"

StatCache g_stat;

namespace {

// -T and -B look no further than this into a file or a read buffer.
constexpr std::int32_t kTextSample = 512;

bool is_underscore(const Symbol* s) { return s == symbol_underscore(); }

IoStream* input_of(const Symbol* s) { return s && s->io_slot ? s->io_slot->in_stream : nullptr; }

std::string handle_name(const Symbol* s) {
  std::string_view name = symbol_name(s);
  return std::string(name.data() ? name : std::string_view());
}

int record(int result) {
  g_stat.result = result < 0 ? -1 : 0;
  g_handles.status_valid = g_stat.result == 0;
  return g_stat.result;
}

void remember_name(std::string_view name, bool lstat) {
  g_stat.name.assign(name.data() ? name : std::string_view());
  g_stat.handle = nullptr;
  g_stat.was_lstat = lstat;
}

void remember_handle(Symbol* s) {
  g_stat.name.clear();
  g_stat.handle = s;
  g_stat.was_lstat = false;
}

int status_of_name(std::string_view name) {
  if (!file_name_usable(name)) return record(-1);
  std::string path(name);
  return record(plat_stat(path.c_str(), &g_handles.status));
}

int status_of_stream(IoStream* in) { return record(plat_fstat(in->fd, &g_handles.status)); }

// The heuristic proper. A zero byte makes everything odd; 0xFF and the
// control bytes other than BS, TAB, LF, FF, CR and ESC count as odd; bytes
// from 0x80 up (Shift-JIS text) do not.
bool looks_binary(const unsigned char* bytes, std::int32_t n) {
  std::int32_t odd = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    unsigned char c = bytes[i];
    if (c == 0) {
      odd = n;
      break;
    }
    if (c == 0xFF) {
      ++odd;
    } else if (c < 32 && c != '\n' && c != '\r' && c != '\b' && c != '\t' && c != '\f' && c != 27) {
      ++odd;
    }
  }
  return odd * 10 > n;
}

int verdict(const unsigned char* bytes, std::int32_t n, bool binary) {
  if (n <= 0) return 1;
  return looks_binary(bytes, n) == binary ? 1 : 0;
}

// -T/-B of a named file. Opening never waits (a named pipe without a
// writer, a terminal): what cannot be read at once counts as no bytes,
// and a terminal never becomes the controlling one. A directory opens on
// Linux; its status answers before any read.
int text_test_of_name(std::string_view name, bool binary) {
  remember_name(name, false);
  if (!file_name_usable(name)) return record(-1);
  std::string path(name);
  int fd = plat_open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
  if (fd < 0) return record(-1);
  if (record(plat_fstat(fd, &g_handles.status)) < 0) {
    plat_close(fd);
    return -1;
  }
  if (S_ISDIR(g_handles.status.st_mode)) {
    plat_close(fd);
    return binary ? 1 : 0;
  }
  unsigned char sample[kTextSample];
  std::int32_t got = 0;
  while (got < kTextSample) {
    int saved = plat_error();
    long n = plat_read(fd, sample + got, static_cast<std::size_t>(kTextSample - got));
    // nothing there yet is no failure of the script's
    if (n < 0 && errno == EAGAIN) plat_set_error(saved);
    if (n <= 0) break;
    got += static_cast<std::int32_t>(n);
  }
  plat_close(fd);
  return verdict(sample, got, binary);
}

// -T/-B of a handle: the stream's current read buffer from its start,
// consumed bytes included; an empty buffer is filled first (one byte read
// and given back).
int text_test_of_handle(Symbol* s, bool binary) {
  remember_handle(s);
  IoStream* in = input_of(s);
  if (!in) {
    if (g_diag.warnings) emit_warning("Test on unopened file <%s>", handle_name(s).c_str());
    plat_set_error(EBADF);
    return record(-1);
  }
  if (status_of_stream(in) < 0) return -1;
  if (S_ISDIR(g_handles.status.st_mode)) return binary ? 1 : 0;
  if (!in->readable) return verdict(nullptr, 0, binary);
  if (io_stream_buffered(in) <= 0 && in->pushed_back < 0) io_stream_unget(in, io_stream_getc(in));
  std::int32_t n = in->count < kTextSample ? in->count : kTextSample;
  return verdict(reinterpret_cast<const unsigned char*>(in->buffer), n, binary);
}

}  // namespace

bool file_name_usable(std::string_view name) {
  if (name.find('\0') == std::string_view::npos) return true;
  plat_set_error(EINVAL);
  return false;
}

int file_status(StatOperand o) {
  if (!o.handle) {
    remember_name(o.name, false);
    return status_of_name(o.name);
  }
  if (IoStream* in = input_of(o.handle)) {
    remember_handle(o.handle);
    return status_of_stream(in);
  }
  if (is_underscore(o.handle)) return g_stat.result;
  if (g_diag.warnings) emit_warning("Stat on unopened file <%s>", handle_name(o.handle).c_str());
  remember_name({}, g_stat.was_lstat);
  return record(-1);
}

int file_status_link(StatOperand o) {
  if (o.handle) {
    if (!is_underscore(o.handle)) fatal_error("You can't use -l on a filehandle");
    if (!g_stat.was_lstat) fatal_error("The stat preceding -l _ wasn't an lstat");
    return g_stat.result;
  }
  remember_name(o.name, true);
  return status_of_name(o.name);
}

int file_text_test(StatOperand o, bool binary) {
  if (!o.handle) return text_test_of_name(o.name, binary);
  if (!is_underscore(o.handle)) return text_test_of_handle(o.handle, binary);
  // `_`: what was examined last, a handle or a name
  if (g_stat.handle) return text_test_of_handle(g_stat.handle, binary);
  std::string name = g_stat.name;
  return text_test_of_name(name, binary);
}

int stat_operand(StatOperand o, bool lstat) {
  if (!o.handle) {
    remember_name(o.name, lstat);
    return status_of_name(o.name);
  }
  if (is_underscore(o.handle)) return g_stat.result;
  remember_handle(o.handle);
  IoStream* in = input_of(o.handle);
  if (!in) return record(-1);
  return status_of_stream(in);
}

bool truncate_file(StatOperand o, std::int64_t length) {
  if (o.handle) {
    IoHandle* io = o.handle->io_slot;
    IoStream* in = io ? io->in_stream : nullptr;
    if (!in) {
      plat_set_error(EBADF);
      return false;
    }
    // what is still buffered goes out first (a read-write stream writes
    // through at once: its buffer holds only read-ahead)
    if (io->out_stream && !io->out_stream->readable) io_stream_flush(io->out_stream);
    return plat_ftruncate(in->fd, length) == 0;
  }
  if (!file_name_usable(o.name)) return false;
  std::string path(o.name);
  return plat_truncate(path.c_str(), length) == 0;
}

std::int32_t apply_to_files(FileListOp op, ScalarValue* const* items, std::int32_t count) {
  auto name_at = [items](std::int32_t i, std::string* path) {
    std::string_view text = scalar_defined(items[i]) ? scalar_view(items[i]) : std::string_view();
    if (!file_name_usable(text)) return false;
    path->assign(text.data() ? text : std::string_view());
    return true;
  };
  std::string path;
  std::int32_t done = 0;
  switch (op) {
    case FileListOp::Unlink: {
      // Root could unlink a directory and orphan what it holds: for root a
      // directory, or a name without a status, is skipped.
      const bool guarded = plat_ids().euid == 0;
      done = count;
      for (std::int32_t i = 0; i < count; ++i) {
        if (!name_at(i, &path)) {
          --done;
          continue;
        }
        if (guarded) {
          struct stat status {};
          if (plat_lstat(path.c_str(), &status) < 0) {
            --done;
            continue;
          }
          if (S_ISDIR(status.st_mode)) {
            plat_set_error(EISDIR);
            --done;
            continue;
          }
        }
        if (plat_unlink(path.c_str()) < 0) --done;
      }
      break;
    }
    case FileListOp::Chmod: {
      if (count < 1) break;
      auto mode = static_cast<mode_t>(double_to_u32(scalar_number(items[0])));
      done = count - 1;
      for (std::int32_t i = 1; i < count; ++i) {
        if (!name_at(i, &path) || plat_chmod(path.c_str(), mode) < 0) --done;
      }
      break;
    }
    case FileListOp::Utime: {
      if (count < 3) break;
      std::int64_t access = double_to_int<std::int64_t>(scalar_number(items[0]));
      std::int64_t modification = double_to_int<std::int64_t>(scalar_number(items[1]));
      done = count - 2;
      for (std::int32_t i = 2; i < count; ++i) {
        if (!name_at(i, &path) || plat_utime(path.c_str(), access, modification) < 0) --done;
      }
      break;
    }
  }
  return done;
}

bool in_group(std::int64_t gid, bool effective) {
  PlatformIds ids = plat_ids();
  if (gid == (effective ? ids.egid : ids.gid)) return true;
  return plat_in_supplementary_groups(gid);
}

bool access_granted(mode_t bit, std::int64_t uid, bool group_member, const struct stat& status) {
  if (uid == 0) {
    if (bit != S_IXUSR) return true;
    return (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0 || S_ISDIR(status.st_mode);
  }
  if (static_cast<std::int64_t>(status.st_uid) == uid) return (status.st_mode & bit) != 0;
  if (group_member) return (status.st_mode & (bit >> 3)) != 0;
  return (status.st_mode & (bit >> 6)) != 0;
}

bool mode_allows(mode_t bit, bool effective, const struct stat& status) {
  PlatformIds ids = plat_ids();
  std::int64_t uid = effective ? ids.euid : ids.uid;
  bool owner = static_cast<std::int64_t>(status.st_uid) == uid;
  bool member = !owner && uid != 0 && in_group(static_cast<std::int64_t>(status.st_gid), effective);
  return access_granted(bit, uid, member, status);
}
