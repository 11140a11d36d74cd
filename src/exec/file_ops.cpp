// exec/file_ops.cpp: the operators on files by name or handle, as the
// evaluator's op phase runs them: every file test letter, stat and lstat,
// truncate, unlink, chmod, utime, rename, mkdir and rmdir. The statuses,
// their cache and the `_` handle, the text heuristic and the access check
// belong to the handle layer (io/file_test.cpp); this file picks the
// operand from the node, turns a status into the op's result and pushes
// stat's list.
//
// An operand is a handle when it was written as a bare name (its slot is
// left unevaluated, or, for stat and truncate, is a WORD slot); anything
// else is a file name. A test or stat without an operand examines `$_`.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chars.h"
#include "exec/exec.h"
#include "exec/ops.h"
#include "io/io.h"
#include "parser/parser.h"
#include "platform/platform.h"
#include "values/values.h"

namespace {

constexpr double kSecondsPerDay = 86400.0;

std::string text_of(ScalarValue* v) {
  if (!scalar_defined(v)) return std::string();
  std::string_view view = scalar_view(v);
  return view.data() ? std::string(view.data(), view.size()) : std::string();
}

std::string default_name() { return text_of(symbol_value(symbol_underscore())); }

// The operand of a file test: the bare name's symbol, or the first value as
// a name (kept in `name`, which the operand views).
StatOperand test_operand(const EvalFrame& f, std::string* name) {
  if (node_count(f.node) < 1) {
    *name = default_name();
    return StatOperand{nullptr, *name};
  }
  const ExprArg& a = node_arg(f.node, 1);
  if (a.kind & arg_bits::kDontEvaluate) return StatOperand{a.payload.symbol, {}};
  *name = text_of(frame_value(f, 1));
  return StatOperand{nullptr, *name};
}

// The operand of stat, lstat and truncate: a WORD slot is a handle
// (`stat()` names none and examines `$_`, as `stat` does).
StatOperand handle_or_name(const EvalFrame& f, std::string* name) {
  if (node_count(f.node) >= 1 && arg_kind(node_arg(f.node, 1)) == ArgKind::WORD) {
    if (Symbol* s = node_arg(f.node, 1).payload.symbol) return StatOperand{s, {}};
    *name = default_name();
    return StatOperand{nullptr, *name};
  }
  if (node_count(f.node) < 1) {
    *name = default_name();
    return StatOperand{nullptr, *name};
  }
  *name = text_of(frame_value(f, 1));
  return StatOperand{nullptr, *name};
}

Count answer(EvalFrame& f, bool yes) { return yes ? exit_yes(f) : exit_no(f); }

bool file_type_is(mode_t type) { return (g_handles.status.st_mode & S_IFMT) == type; }

// Days from the script's start ($^T) back to a time of the file.
Count age_in_days(EvalFrame& f, std::int64_t seconds) {
  return exit_number(f, (g_magic.start_time - static_cast<double>(seconds)) * (1.0 / kSecondsPerDay));
}

// -t: a bare name is a handle; otherwise the name is looked up (never
// created) as a handle, or read as a descriptor number when it starts
// with a digit.
Count terminal_test(EvalFrame& f) {
  const ExprArg& a = node_arg(f.node, 1);
  Symbol* s = nullptr;
  std::string name;
  if (a.kind & arg_bits::kDontEvaluate) {
    s = a.payload.symbol;
  } else {
    name = text_of(frame_value(f, 1));
    s = symbol_lookup(name.c_str(), 0);
  }
  IoStream* in = s && s->io_slot ? s->io_slot->in_stream : nullptr;
  int fd;
  if (in) {
    fd = in->fd;
  } else if (!name.empty() && is_digit(static_cast<unsigned char>(name[0]))) {
    std::int64_t number = 0;
    for (char c : name) {
      if (!is_digit(static_cast<unsigned char>(c))) break;
      if (number < 1000000000) number = number * 10 + (c - '0');
    }
    fd = static_cast<int>(number);
  } else {
    return exit_undefined(f);
  }
  return answer(f, plat_is_terminal(fd));
}

}  // namespace

Count do_file_test(EvalFrame& f) {
  if (f.op == Op::FTTTY) return terminal_test(f);
  std::string name;
  StatOperand o = test_operand(f, &name);
  switch (f.op) {
    case Op::FTTEXT:
    case Op::FTBINARY: {
      int r = file_text_test(o, f.op == Op::FTBINARY);
      return r < 0 ? exit_undefined(f) : answer(f, r == 1);
    }
    // The tests the system never answers yes to: there are no symbolic
    // links, and the set-id and sticky bits are not looked at.
    case Op::FTLINK:
      return file_status_link(o) < 0 ? exit_undefined(f) : exit_no(f);
    case Op::FTSVTX:
      return exit_no(f);
    default:
      break;
  }
  if (file_status(o) < 0) return exit_undefined(f);
  const struct stat& status = g_handles.status;
  PlatformIds ids = plat_ids();
  switch (f.op) {
    case Op::FTEREAD: return answer(f, mode_allows(S_IRUSR, true, status));
    case Op::FTEWRITE: return answer(f, mode_allows(S_IWUSR, true, status));
    case Op::FTEEXEC: return answer(f, mode_allows(S_IXUSR, true, status));
    case Op::FTRREAD: return answer(f, mode_allows(S_IRUSR, false, status));
    case Op::FTRWRITE: return answer(f, mode_allows(S_IWUSR, false, status));
    case Op::FTREXEC: return answer(f, mode_allows(S_IXUSR, false, status));
    case Op::FTIS: return exit_yes(f);
    case Op::FTEOWNED: return answer(f, static_cast<std::int64_t>(status.st_uid) == ids.euid);
    case Op::FTROWNED: return answer(f, static_cast<std::int64_t>(status.st_uid) == ids.uid);
    case Op::FTZERO: return answer(f, status.st_size == 0);
    case Op::FTSIZE: return exit_number(f, static_cast<double>(status.st_size));
    case Op::FTMTIME: return age_in_days(f, status.st_mtim.tv_sec);
    case Op::FTATIME: return age_in_days(f, status.st_atim.tv_sec);
    case Op::FTCTIME: return age_in_days(f, status.st_ctim.tv_sec);
    case Op::FTSOCK: return answer(f, file_type_is(S_IFSOCK));
    case Op::FTCHR: return answer(f, file_type_is(S_IFCHR));
    case Op::FTBLK: return answer(f, file_type_is(S_IFBLK));
    case Op::FTFILE: return answer(f, file_type_is(S_IFREG));
    case Op::FTDIR: return answer(f, file_type_is(S_IFDIR));
    case Op::FTPIPE: return answer(f, file_type_is(S_IFIFO));
    case Op::FTSUID:
    case Op::FTSGID:
      return exit_no(f);
    default:
      fatal_error("panic: file test %s", op_name(f.op));
  }
}

// STAT and LSTAT: thirteen numbers in list context (none on failure);
// "1" or undef in scalar context.
Count do_stat(EvalFrame& f) {
  std::string name;
  int result = stat_operand(handle_or_name(f, &name), f.op == Op::LSTAT);
  if (f.context != Context::List) return result == 0 ? exit_yes(f) : exit_undefined(f);
  f.top = f.base;
  if (result < 0) return exit_list(f);
  const struct stat& s = g_handles.status;
  const double fields[13] = {
      static_cast<double>(s.st_dev),         static_cast<double>(s.st_ino),        static_cast<double>(s.st_mode),
      static_cast<double>(s.st_nlink),       static_cast<double>(s.st_uid),        static_cast<double>(s.st_gid),
      static_cast<double>(s.st_rdev),        static_cast<double>(s.st_size),       static_cast<double>(s.st_atim.tv_sec),
      static_cast<double>(s.st_mtim.tv_sec), static_cast<double>(s.st_ctim.tv_sec), static_cast<double>(s.st_blksize),
      static_cast<double>(s.st_blocks)};
  for (double field : fields) f.top = stack_push(f.top, scalar_make_mortal(scalar_make_number(field)));
  return exit_list(f);
}

Count do_truncate(EvalFrame& f) {
  std::string name;
  StatOperand o = handle_or_name(f, &name);
  std::int64_t length = double_to_int<std::int64_t>(scalar_number(frame_value(f, 2)));
  return truncate_file(o, length) ? exit_yes(f) : exit_undefined(f);
}

Count do_file_list(EvalFrame& f) {
  std::vector<ScalarValue*> items;
  for (Count i = count_of(f.marks[1] + 1); i <= f.marks[2]; ++i) items.push_back(value_at(i));
  FileListOp op = f.op == Op::UNLINK ? FileListOp::Unlink : f.op == Op::CHMOD ? FileListOp::Chmod : FileListOp::Utime;
  return exit_number(f, apply_to_files(op, items.data(), static_cast<std::int32_t>(items.size())));
}

Count do_rename(EvalFrame& f) {
  std::string from = text_of(frame_value(f, 1));
  std::string to = text_of(frame_value(f, 2));
  bool ok = file_name_usable(from) && file_name_usable(to) && plat_rename(from.c_str(), to.c_str()) == 0;
  return exit_number(f, ok ? 1 : 0);
}

Count do_mkdir(EvalFrame& f) {
  std::string name = text_of(frame_value(f, 1));
  auto mode = static_cast<mode_t>(double_to_u32(scalar_number(frame_value(f, 2))));
  bool ok = file_name_usable(name) && plat_mkdir(name.c_str(), mode) == 0;
  return exit_number(f, ok ? 1 : 0);
}

Count do_rmdir(EvalFrame& f) {
  std::string name = node_count(f.node) >= 1 ? text_of(frame_value(f, 1)) : default_name();
  bool ok = file_name_usable(name) && plat_rmdir(name.c_str()) == 0;
  return exit_number(f, ok ? 1 : 0);
}
