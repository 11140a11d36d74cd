// regex/trans.cpp: the transliteration operator tr/search/replacement/flags
// (also y///): TRANS, and NTRANS which answers yes/no. It rewrites the
// current lvalue of the node character by character through the table the
// scanner built (its format is in lexer/lexer.h) and yields the number of
// characters translated or deleted, a count of the width mode.
//
// A character is one byte, or two when it starts with a Shift-JIS lead
// byte that has a byte after it (never with Shift-JIS off). A table value
// above 255 is a double-byte code, written high byte first.
//
// The result is built in a work scalar of n + 1 bytes, which only grows
// when a double-byte replacement makes the text longer, so the size limit
// is met only by a result that itself reaches it. The subject then takes
// the work scalar over: the cached number and the studied and fast-search
// states go with the old bytes.
#include <cstdint>
#include <cstring>

#include "exec/exec.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "regex/pattern_internal.h"
#include "values/values.h"

namespace {

using namespace trans_table;

// The work buffer: bytes are written at `at`, and room() keeps space for
// one more character (two bytes) and the terminating zero byte.
struct Writer {
  ScalarValue* out;
  std::uint32_t at = 0;
  explicit Writer(std::uint32_t n) : out(scalar_new(n + 1)) { scalar_set_bytes(out, "", 0); }
  ~Writer() {
    if (out) scalar_free(out);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void room(std::uint32_t more) {
    const std::uint32_t needed = at + more + 1;
    const auto capacity = static_cast<std::uint32_t>(out->capacity);
    if (needed <= capacity) return;
    std::uint64_t want = std::uint64_t{capacity} + capacity / 2;
    if (want < needed) want = needed;
    // never ask for more than the largest buffer unless the text needs it;
    // then ask for just that, which the allocator refuses as too large
    const std::uint64_t limit = g_width.allocation_limit;
    if (want >= limit) want = needed < limit ? limit - 1 : needed;
    scalar_grow(out, want);
  }
  void byte(unsigned char b) {
    room(1);
    out->buffer[at++] = static_cast<char>(b);
  }
  // A table value: a byte, or a double-byte code (high byte first).
  void code(std::int16_t value) {
    const auto c = static_cast<std::uint16_t>(value);
    if (c > 0xFF) {
      room(2);
      out->buffer[at++] = static_cast<char>(c >> 8);
      out->buffer[at++] = static_cast<char>(c & 0xFF);
    } else {
      byte(static_cast<unsigned char>(c));
    }
  }
};

// The length of the character at s[i]: 2 for a lead byte with a byte after
// it (when double-byte characters count), else 1.
std::uint32_t char_length(const unsigned char* s, std::uint32_t i, std::uint32_t n, bool byte_mode) {
  return !byte_mode && i + 1 < n && sjis_is_lead(s[i]) ? 2 : 1;
}

// The pair list: a character is selected when it is found in the search
// list, or, with "c", when it is not; its replacement is the pair's (with
// "c", the first pair's). -1 as a replacement means none: the character is
// deleted. Characters that are not selected stay and end a squeezed run.
std::int64_t apply_pairs(const std::int16_t* table, const unsigned char* s, std::uint32_t n, Writer& w) {
  const std::int16_t flags = table[1];
  const bool complement = (flags & kComplement) != 0;
  const bool squeeze = (flags & kSqueeze) != 0;
  const std::int16_t* pairs = table + kHeader;
  std::int64_t count = 0;
  std::int32_t previous = -1;
  for (std::uint32_t i = 0; i < n;) {
    const std::uint32_t len = char_length(s, i, n, false);
    const auto code = static_cast<std::int16_t>(len == 2 ? (s[i] << 8) | s[i + 1] : s[i]);
    const std::int16_t* p = pairs;
    while (!(p[0] == -1 && p[1] == -1) && p[0] != code) p += 2;
    const bool found = !(p[0] == -1 && p[1] == -1);
    if (found == complement) {
      for (std::uint32_t k = 0; k < len; ++k) w.byte(s[i + k]);
      previous = -1;
    } else {
      const std::int16_t v = complement ? pairs[1] : p[1];
      ++count;
      if (v == -1) {
        previous = -1;
      } else {
        if (!squeeze || v != previous) w.code(v);
        previous = v;
      }
    }
    i += len;
  }
  return count;
}

// The byte table with "d" or "s": a mapped lead byte takes its second byte
// with it (dropped and counted).
std::int64_t apply_table_delete_squeeze(const std::int16_t* entries, bool byte_mode, bool squeeze,
                                        const unsigned char* s, std::uint32_t n, Writer& w) {
  std::int64_t count = 0;
  std::int32_t previous = -1;  // nothing written yet: a first NUL replacement is written
  for (std::uint32_t i = 0; i < n;) {
    const unsigned char b = s[i];
    const std::int16_t u = entries[b];
    const std::uint32_t len = char_length(s, i, n, byte_mode);
    if (u == kUnchanged) {
      for (std::uint32_t k = 0; k < len; ++k) w.byte(s[i + k]);
    } else {
      ++count;
      if (u != kDelete && !(squeeze && u == previous)) w.code(u);
      if (len == 2) ++count;
    }
    previous = u;
    i += len;
  }
  return count;
}

// The plain byte table: double-byte characters pass unchanged.
std::int64_t apply_table_plain(const std::int16_t* entries, bool byte_mode, const unsigned char* s,
                               std::uint32_t n, Writer& w) {
  std::int64_t count = 0;
  std::uint32_t i = 0;
  {
    // The usual bytes first, straight into the buffer: one byte in, at most
    // one out, so the n + 1 bytes the writer starts with always suffice.
    // A lead byte or a double-byte replacement goes on below.
    char* out = w.out->buffer;
    std::uint32_t at = w.at;
    for (; i < n; ++i) {
      const unsigned char b = s[i];
      if (!byte_mode && sjis_is_lead(b) && i + 1 < n) break;
      const std::int16_t u = entries[b];
      if (u == kUnchanged) {
        out[at++] = static_cast<char>(b);
      } else if (u == kDelete) {
        continue;
      } else if (static_cast<std::uint16_t>(u) <= 0xFF) {
        out[at++] = static_cast<char>(u);
        ++count;
      } else {
        break;
      }
    }
    w.at = at;
  }
  while (i < n) {
    if (char_length(s, i, n, byte_mode) == 2) {
      w.byte(s[i]);
      w.byte(s[i + 1]);
      i += 2;
      continue;
    }
    const std::int16_t u = entries[s[i]];
    if (u == kUnchanged) {
      w.byte(s[i]);
    } else if (u != kDelete) {
      w.code(u);
      ++count;
    }
    ++i;
  }
  return count;
}

}  // namespace

Count do_trans(EvalFrame& f) {
  const std::int16_t* table = node_count(f.node) >= 2 ? node_arg(f.node, 2).payload.table : nullptr;
  const Count table_flags = node_count(f.node) >= 2 ? node_arg(f.node, 2).length : 0;
  ScalarValue* subject = f.assigning ? f.target : stack_get(static_cast<Count>(f.base + 1));
  if (!table || !subject) fatal_error("panic: do_trans");
  // a shared constant is never rewritten: work on a temporary copy
  if (scalar_is_shared(subject)) subject = scalar_mortal(subject);
  scalar_ref(subject);
  struct Release {
    ScalarValue* s;
    ~Release() { scalar_free(s); }
  } release{subject};

  scalar_string(subject);
  const auto* s = reinterpret_cast<const unsigned char*>(subject->buffer);
  const auto n = static_cast<std::uint32_t>(subject->length);
  if (!s) fatal_error("panic: do_trans");
  Writer w(n);
  std::int64_t count = 0;
  if (table[0] == kPairListHeader) {
    count = apply_pairs(table, s, n, w);
  } else {
    const bool byte_mode = table[0] == kByteModeHeader && table[1] == kByteModeHeader;
    if (table_flags & (kDeleteFlag | kSqueeze)) {
      count = apply_table_delete_squeeze(table + kHeader, byte_mode, (table_flags & kSqueeze) != 0, s, n, w);
    } else {
      count = apply_table_plain(table + kHeader, byte_mode, s, n, w);
    }
  }
  w.out->length = static_cast<StrLen>(w.at);
  w.out->buffer[w.at] = '\0';
  // match variables must not be left pointing into the bytes that go
  pattern_keep_subject(pattern_current());
  scalar_replace(subject, w.out);
  w.out = nullptr;
  set_magic(subject);

  const Count result = count_of(count);
  if (f.op == Op::NTRANS) return result ? exit_no(f) : exit_yes(f);
  ScalarValue* value = node_result(f.node);
  scalar_set_number(value, static_cast<double>(result));
  stack_set(static_cast<Count>(f.base + 1), value);
  return static_cast<Count>(f.base + 1);
}
