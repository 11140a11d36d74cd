// exec/pack_ops.cpp: binary records. `pack` builds a byte string from a
// template and a list of items, `unpack` takes one apart into values, and
// `vec` reads (and, as an assignable result, writes) one bit field.
//
// The record layout is the 16-bit system's in both width modes, since
// records are file formats: "s", "i", "v" and "n" are 2 bytes, "l", "V" and
// "N" 4 bytes, "f" and "d" the IEEE single and double, all little-endian
// but "n" and "N". Every field is written and read byte by byte, never
// through the host's own layout.
//
// A "p" field stood for the address of a string's buffer. Here it holds a
// token instead: packing registers a copy of the string in the run's table
// and writes its number (never 0); unpacking gives back the registered copy
// for a token it knows, and the empty string for 0 or any other number, so
// data from outside can never make the interpreter read memory.
//
// Results grow in a private buffer, checked against the mode's allocation
// limit before each field is added, so a huge count is refused with
// "Allocation too large" before anything of that size is made.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "chars.h"
#include "exec/exec.h"
#include "exec/ops.h"
#include "values/values.h"

namespace {

// ---------------------------------------------------------------------------
// Templates: a letter, then "*" or a decimal count. Counts saturate well
// inside 32 bits; the allocation limit refuses what is too large for a
// record long before that.

constexpr std::int64_t kCountMax = 0x7fffffff;

// Whether the template letter is one of `letters` (a zero byte is none).
bool one_of(unsigned char letter, std::string_view letters) {
  return letter != 0 && letters.find(static_cast<char>(letter)) != std::string_view::npos;
}

struct TemplateItem {
  unsigned char letter = 0;
  bool star = false;
  bool digits = false;
  std::int64_t count = 0;
};

// Reads the item at `at` (which must be inside the text) and moves past it.
TemplateItem next_item(std::string_view text, std::size_t& at) {
  TemplateItem item;
  item.letter = static_cast<unsigned char>(text[at++]);
  if (at < text.size() && text[at] == '*') {
    item.star = true;
    ++at;
  } else {
    while (at < text.size() && is_digit(static_cast<unsigned char>(text[at]))) {
      item.digits = true;
      item.count = item.count * 10 + (text[at++] - '0');
      if (item.count > kCountMax) item.count = kCountMax;
    }
  }
  return item;
}

// Bytes of the record refused when it would reach the allocation limit: the
// standard message and exit, through the target's growth.
void room_for(ScalarValue* target, std::uint64_t size) {
  if (size + 1 >= g_width.allocation_limit) scalar_grow(target, size + 1);
}

void put_little(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}

void put_big(std::string& out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}

std::uint64_t get_little(std::string_view data, std::int64_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>(at + i)]);
  return v;
}

std::uint64_t get_big(std::string_view data, std::int64_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>(at + i)]);
  return v;
}

// ---------------------------------------------------------------------------
// The "p" tokens: one table for the run. Equal texts share a token, so a
// loop that packs the same strings again does not grow it.

struct PackedStrings {
  std::vector<std::string> texts;  // token k is texts[k - 1]
  std::unordered_map<std::string, std::uint32_t> tokens;
};

PackedStrings& packed_strings() {
  static PackedStrings table;
  return table;
}

std::uint32_t pointer_token(ScalarValue* item) {
  if (!scalar_defined(item)) return 0;
  std::string text(scalar_view(item));
  PackedStrings& table = packed_strings();
  auto found = table.tokens.find(text);
  if (found != table.tokens.end()) return found->second;
  table.texts.push_back(text);
  auto token = static_cast<std::uint32_t>(table.texts.size());
  table.tokens.emplace(std::move(text), token);
  return token;
}

std::string_view pointer_text(std::uint32_t token) {
  const PackedStrings& table = packed_strings();
  if (token == 0 || token > table.texts.size()) return {};
  return table.texts[token - 1];
}

// ---------------------------------------------------------------------------
// uuencoding: lines of `line` input bytes (the last may be shorter), each a
// length character, four characters for every three bytes (bytes past the
// end of the input read as zero) and a line feed; a character that would be
// a space is written "`".

char uu_char(unsigned bits) {
  char c = static_cast<char>((bits & 63u) + 32u);
  return c == ' ' ? '`' : c;
}

void uuencode(ScalarValue* target, std::string& out, std::string_view in, std::size_t line) {
  for (std::size_t start = 0; start < in.size(); start += line) {
    std::size_t n = in.size() - start < line ? in.size() - start : line;
    room_for(target, out.size() + 2 + (n + 2) / 3 * 4);
    out.push_back(uu_char(static_cast<unsigned>(n)));
    for (std::size_t i = 0; i < n; i += 3) {
      auto byte = [&](std::size_t k) -> unsigned {
        return i + k < n ? static_cast<unsigned char>(in[start + i + k]) : 0u;
      };
      unsigned b0 = byte(0), b1 = byte(1), b2 = byte(2);
      out.push_back(uu_char(b0 >> 2));
      out.push_back(uu_char(((b0 & 3u) << 4) | (b1 >> 4)));
      out.push_back(uu_char(((b1 & 15u) << 2) | (b2 >> 6)));
      out.push_back(uu_char(b2));
    }
    out.push_back('\n');
  }
}

// The line length of pack "u": 45 input bytes for a count below 3 (a count
// of 2 would round down to none), otherwise the count rounded down to a
// multiple of 3, at most 63 so that the length character stays one the
// decoder reads.
std::size_t uu_line_length(std::int64_t count) {
  if (count < 3) return 45;
  if (count > 63) count = 63;
  return static_cast<std::size_t>(count / 3 * 3);
}

// uudecoding from `at`: lines while the byte there is above space and below
// "a"; a character below space, or the end of the data, counts as 0 and is
// not consumed. After a line a line feed is skipped, or two bytes when the
// one after the next is a line feed (a checksum character).
std::string uudecode(ScalarValue* target, std::string_view data, std::int64_t& at) {
  std::string out;
  auto end = static_cast<std::int64_t>(data.size());
  auto byte = [&](std::int64_t i) { return static_cast<unsigned char>(data[static_cast<std::size_t>(i)]); };
  while (at < end && byte(at) > ' ' && byte(at) < 'a') {
    int length = (byte(at++) - 32) & 63;
    while (length > 0) {
      unsigned c[4];
      for (unsigned& k : c) k = at < end && byte(at) >= ' ' ? (byte(at++) - 32u) & 63u : 0u;
      const char three[3] = {static_cast<char>((c[0] << 2) | (c[1] >> 4)), static_cast<char>((c[1] << 4) | (c[2] >> 2)),
                             static_cast<char>((c[2] << 6) | c[3])};
      std::size_t keep = length < 3 ? static_cast<std::size_t>(length) : 3;
      room_for(target, out.size() + keep);
      out.append(three, keep);
      length -= 3;
    }
    if (at < end && byte(at) == '\n') {
      at += 1;
    } else if (at + 1 < end && byte(at + 1) == '\n') {
      at += 2;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// pack's bit and hex strings.

void pack_bits(std::string& out, std::string_view item, std::int64_t n, bool high_first) {
  std::size_t first = out.size();
  out.append(static_cast<std::size_t>((n + 7) / 8), '\0');
  std::int64_t have = static_cast<std::int64_t>(item.size()) < n ? static_cast<std::int64_t>(item.size()) : n;
  for (std::int64_t i = 0; i < have; ++i) {
    if (!(item[static_cast<std::size_t>(i)] & 1)) continue;
    int shift = high_first ? 7 - static_cast<int>(i % 8) : static_cast<int>(i % 8);
    out[first + static_cast<std::size_t>(i / 8)] |= static_cast<char>(1u << shift);
  }
}

void pack_hex(std::string& out, std::string_view item, std::int64_t n, bool high_first) {
  std::size_t first = out.size();
  out.append(static_cast<std::size_t>((n + 1) / 2), '\0');
  std::int64_t have = static_cast<std::int64_t>(item.size()) < n ? static_cast<std::int64_t>(item.size()) : n;
  for (std::int64_t i = 0; i < have; ++i) {
    auto c = static_cast<unsigned char>(item[static_cast<std::size_t>(i)]);
    unsigned nibble = (is_letter(c) ? c - 7u : c) & 15u;
    bool high = (i % 2 == 0) == high_first;
    out[first + static_cast<std::size_t>(i / 2)] |= static_cast<char>(high ? nibble << 4 : nibble);
  }
}

// The bytes of one fixed-width number field, and whether the letter is one.
int number_width(unsigned char letter) {
  switch (letter) {
    case 'c': case 'C':
      return 1;
    case 's': case 'S': case 'i': case 'I': case 'n': case 'v':
      return 2;
    case 'l': case 'L': case 'N': case 'V': case 'f': case 'F': case 'p':
      return 4;
    case 'd': case 'D':
      return 8;
    default:
      return 0;
  }
}

void pack_number(std::string& out, unsigned char letter, ScalarValue* item) {
  switch (letter) {
    case 'f': case 'F': {
      auto single = static_cast<float>(scalar_number(item));
      std::uint32_t bits;
      std::memcpy(&bits, &single, sizeof bits);
      put_little(out, bits, 4);
      return;
    }
    case 'd': case 'D': {
      double d = scalar_number(item);
      std::uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      put_little(out, bits, 8);
      return;
    }
    case 'p':
      put_little(out, pointer_token(item), 4);
      return;
    default:
      break;
  }
  std::uint32_t v = double_to_u32(scalar_number(item));
  switch (letter) {
    case 'n': put_big(out, v, 2); return;
    case 'N': put_big(out, v, 4); return;
    default: put_little(out, v, number_width(letter)); return;
  }
}

// ---------------------------------------------------------------------------
// unpack's fields and checksums.

// A checksum of b bits over one field: an unsigned 32-bit sum cut to b
// bits, or for floating fields (and 32-bit ones when b is above 32) a double
// sum reduced modulo 2^b.
struct Checksum {
  bool on = false;
  std::int64_t bits = 16;
  bool in_double = false;
  std::uint32_t sum = 0;
  double total = 0;

  void add(double v) {
    if (in_double) {
      total += v;
    } else {
      sum += static_cast<std::uint32_t>(static_cast<std::int64_t>(v));
    }
  }
  double result() const {
    if (in_double) {
      double modulus = std::ldexp(1.0, bits > 2000 ? 2000 : static_cast<int>(bits));
      if (!std::isfinite(modulus)) return total;
      double r = std::fmod(total, modulus);
      if (r < 0) r += modulus;
      return r + 0.0;
    }
    if (bits >= 32) return static_cast<double>(sum);
    return static_cast<double>(sum & ((std::uint32_t{1} << bits) - 1));
  }
};

bool checksums_in_double(unsigned char letter, std::int64_t bits) {
  switch (letter) {
    case 'f': case 'F': case 'd': case 'D':
      return true;
    case 'i': case 'I': case 'l': case 'L': case 'N': case 'V':
      return bits > 32;
    default:
      return false;
  }
}

double unpack_number(unsigned char letter, std::string_view data, std::int64_t at) {
  switch (letter) {
    case 'c': return static_cast<std::int8_t>(data[static_cast<std::size_t>(at)]);
    case 'C': return static_cast<unsigned char>(data[static_cast<std::size_t>(at)]);
    case 's': case 'i': return static_cast<std::int16_t>(get_little(data, at, 2));
    case 'S': case 'I': case 'v': return static_cast<double>(get_little(data, at, 2));
    case 'n': return static_cast<double>(get_big(data, at, 2));
    case 'l': return static_cast<std::int32_t>(get_little(data, at, 4));
    case 'L': case 'V': return static_cast<double>(get_little(data, at, 4));
    case 'N': return static_cast<double>(get_big(data, at, 4));
    case 'f': case 'F': {
      auto bits = static_cast<std::uint32_t>(get_little(data, at, 4));
      float single;
      std::memcpy(&single, &bits, sizeof single);
      return single;
    }
    default: {  // d, D
      std::uint64_t bits = get_little(data, at, 8);
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
  }
}

bool is_unpack_blank(unsigned char c) { return c == 0 || is_space(c); }

std::string unpack_bits(std::string_view data, std::int64_t at, std::int64_t n, bool high_first) {
  std::string out(static_cast<std::size_t>(n), '0');
  for (std::int64_t i = 0; i < n; ++i) {
    auto byte = static_cast<unsigned char>(data[static_cast<std::size_t>(at + i / 8)]);
    int shift = high_first ? 7 - static_cast<int>(i % 8) : static_cast<int>(i % 8);
    if ((byte >> shift) & 1u) out[static_cast<std::size_t>(i)] = '1';
  }
  return out;
}

std::string unpack_hex(std::string_view data, std::int64_t at, std::int64_t n, bool high_first) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out(static_cast<std::size_t>(n), '0');
  for (std::int64_t i = 0; i < n; ++i) {
    auto byte = static_cast<unsigned char>(data[static_cast<std::size_t>(at + i / 2)]);
    bool high = (i % 2 == 0) == high_first;
    out[static_cast<std::size_t>(i)] = kDigits[high ? byte >> 4 : byte & 15u];
  }
  return out;
}

// The template unpack reads in scalar context: cut after the first ASCII
// letter other than "x", with the count after it kept for a, A, b, B, h
// and H, or for any letter when the template starts with "%".
std::string_view scalar_template(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (!is_letter(c) || c == 'x') continue;
    std::size_t end = i + 1;
    if (one_of(c, "aAbBhH") || text[0] == '%') {
      if (end < text.size() && text[end] == '*') {
        ++end;
      } else {
        while (end < text.size() && is_digit(static_cast<unsigned char>(text[end]))) ++end;
      }
    }
    return text.substr(0, end);
  }
  return text;
}

Count push_value(Count top, ScalarValue* v) { return stack_push(top, scalar_make_mortal(v)); }

}  // namespace

void pack_forget_strings() {
  PackedStrings& table = packed_strings();
  table.texts.clear();
  table.texts.shrink_to_fit();
  table.tokens.clear();
}

// ---------------------------------------------------------------------------
// pack

Count do_pack(EvalFrame& f) {
  if (!f.target || scalar_is_shared(f.target)) f.target = node_result(f.node);
  ScalarValue* target = f.target;
  // Copied: reading an item's number may move that scalar's bytes, and the
  // template may be an item.
  std::string text(scalar_view(slot_last_value(f, 1)));
  Count next = static_cast<Count>(f.marks[1] + 1);
  const Count last = f.marks[2];
  auto take = [&]() -> ScalarValue* { return next <= last ? value_at(next++) : &false_scalar; };
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    TemplateItem t = next_item(text, at);
    std::int64_t n = t.count;
    if (!t.star && !t.digits) n = 1;
    if (t.star) n = one_of(t.letter, "@Xxu") ? 0 : (last >= next ? last - next + 1 : 0);
    switch (t.letter) {
      case 'a':
      case 'A':
      case 'b':
      case 'B':
      case 'h':
      case 'H': {
        std::string item(scalar_view(take()));
        if (t.star) n = static_cast<std::int64_t>(item.size());
        if (t.letter == 'a' || t.letter == 'A') {
          room_for(target, out.size() + static_cast<std::uint64_t>(n));
          auto copied = static_cast<std::size_t>(static_cast<std::int64_t>(item.size()) < n ? item.size() : n);
          out.append(item, 0, copied);
          out.append(static_cast<std::size_t>(n) - copied, t.letter == 'a' ? '\0' : ' ');
        } else if (t.letter == 'b' || t.letter == 'B') {
          room_for(target, out.size() + static_cast<std::uint64_t>((n + 7) / 8));
          pack_bits(out, item, n, t.letter == 'B');
        } else {
          room_for(target, out.size() + static_cast<std::uint64_t>((n + 1) / 2));
          pack_hex(out, item, n, t.letter == 'H');
        }
        break;
      }
      case 'u': {
        std::string item(scalar_view(take()));
        uuencode(target, out, item, uu_line_length(n));
        break;
      }
      case 'x':
        room_for(target, out.size() + static_cast<std::uint64_t>(n));
        out.append(static_cast<std::size_t>(n), '\0');
        break;
      case 'X':
        if (n > static_cast<std::int64_t>(out.size())) fatal_error("X outside of string");
        out.resize(out.size() - static_cast<std::size_t>(n));
        break;
      case '@':
        room_for(target, static_cast<std::uint64_t>(n));
        out.resize(static_cast<std::size_t>(n), '\0');
        break;
      case '%':
        fatal_error("%% may only be used in unpack");
      default: {
        int width = number_width(t.letter);
        if (!width) break;  // not a template letter: skipped
        room_for(target, out.size() + static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(width));
        for (std::int64_t i = 0; i < n; ++i) pack_number(out, t.letter, take());
        break;
      }
    }
  }
  scalar_set_bytes(target, out.data(), static_cast<std::uint32_t>(out.size()));
  set_magic(target);
  return exit_normal(f);
}

// ---------------------------------------------------------------------------
// unpack

Count do_unpack(EvalFrame& f) {
  std::string whole(scalar_view(frame_value(f, 1)));
  std::string_view text = f.context == Context::List ? std::string_view(whole) : scalar_template(whole);
  // The data is only read; pushing new temporaries never moves its bytes.
  std::string_view data = scalar_view(frame_value(f, 2));
  const auto end = static_cast<std::int64_t>(data.size());
  ScalarValue* limit_target = node_result(f.node);
  std::int64_t at = 0;
  Count top = f.base;
  Checksum check;
  std::size_t i = 0;
  while (i < text.size()) {
    TemplateItem t = next_item(text, i);
    std::int64_t n = t.star ? end : t.digits ? t.count : (t.letter == '@' ? 0 : 1);
    std::int64_t remaining = end - at;
    switch (t.letter) {
      case 'x':
        if (n > remaining) fatal_error("x outside of string");
        at += n;
        continue;
      case 'X':
        if (n > at) fatal_error("X outside of string");
        at -= n;
        continue;
      case '@':
        if (n > end) fatal_error("@ outside of string");
        at = n;
        continue;
      case '%':
        check = Checksum{};
        check.on = true;
        check.bits = t.digits || t.star ? n : 16;
        continue;
      default:
        break;
    }
    const unsigned char letter = t.letter;
    if (check.on) check.in_double = checksums_in_double(letter, check.bits);
    bool produced = true;
    switch (letter) {
      case 'a':
      case 'A': {
        if (n > remaining) n = remaining;
        std::string_view field = data.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(n));
        at += n;
        if (check.on) {
          for (char c : field) check.add(static_cast<unsigned char>(c));
          break;
        }
        if (letter == 'A') {
          while (!field.empty() && is_unpack_blank(static_cast<unsigned char>(field.back()))) field.remove_suffix(1);
        }
        top = push_value(top, scalar_make_view(field));
        break;
      }
      case 'b':
      case 'B':
      case 'h':
      case 'H': {
        bool bits = letter == 'b' || letter == 'B';
        std::int64_t per_byte = bits ? 8 : 2;
        if (t.star || n > remaining * per_byte) n = remaining * per_byte;
        bool high_first = letter == 'B' || letter == 'H';
        std::string field = bits ? unpack_bits(data, at, n, high_first) : unpack_hex(data, at, n, high_first);
        at += (n + per_byte - 1) / per_byte;
        if (check.on) {
          for (char c : field) check.add(is_digit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10);
          break;
        }
        top = push_value(top, scalar_make_view(field));
        break;
      }
      case 'u': {
        std::string field = uudecode(limit_target, data, at);
        if (check.on) {
          for (char c : field) check.add(static_cast<unsigned char>(c));
          break;
        }
        top = push_value(top, scalar_make_view(field));
        break;
      }
      case 'p': {
        if (n > remaining / 4) n = remaining / 4;
        for (std::int64_t k = 0; k < n; ++k, at += 4) {
          std::string_view field = pointer_text(static_cast<std::uint32_t>(get_little(data, at, 4)));
          if (check.on) {
            for (char c : field) check.add(static_cast<unsigned char>(c));
          } else {
            top = push_value(top, scalar_make_view(field));
          }
        }
        break;
      }
      default: {
        int width = number_width(letter);
        if (!width) {
          produced = false;  // not a template letter: skipped
          break;
        }
        if (n > remaining / width) n = remaining / width;
        for (std::int64_t k = 0; k < n; ++k, at += width) {
          double v = unpack_number(letter, data, at);
          if (check.on) {
            check.add(v);
          } else {
            top = push_value(top, scalar_make_number(v));
          }
        }
        break;
      }
    }
    if (produced && check.on) {
      top = push_value(top, scalar_make_number(check.result()));
      check = Checksum{};
    }
  }
  if (f.context != Context::List) {
    // one field at most; none reads as undef
    if (top == f.base) return exit_undefined(f);
    return f.base + 1;
  }
  f.top = top;
  return exit_list(f);
}

// ---------------------------------------------------------------------------
// vec

Count do_vec(EvalFrame& f) {
  bool lvalue = lvalue_string_form(f.node);
  // the numbers first: reading one may move the bytes of the scalar read
  std::int64_t offset = double_to_count(scalar_number(frame_value(f, 2)));
  std::int64_t size = double_to_count(scalar_number(frame_value(f, 3)));
  // The bit offset keeps the mode's count width, as the system computed it;
  // the bytes it needs are counted without wrapping.
  std::int64_t bit_offset = count_of(offset * size);
  if (!lvalue) return exit_number(f, vec_read(scalar_view(frame_value(f, 1)), bit_offset, size));
  // The assignable form writes the node's own result (an LvalueString); a
  // link left from an earlier evaluation is given up first.
  ScalarValue* target = node_result(f.node);
  lvalue_unlink(target);
  f.target = target;
  ScalarValue* source = frame_value(f, 1);
  if (bit_offset >= 0 && size >= 1 && !scalar_is_shared(source)) {
    scalar_zero_extend(source, static_cast<std::uint64_t>(vec_bytes_needed(bit_offset, size)));
    auto* place = reinterpret_cast<LvalueString*>(target);
    place->offset = static_cast<StrLen>(size < 8 ? bit_offset : bit_offset / 8);
    place->length = static_cast<StrLen>(size);
    scalar_set_number(target, vec_read(scalar_view(source), bit_offset, size));
    // Assigning to the target stores the bits into the source (the "v"
    // store).
    lvalue_link(target, source, 'v');
    return exit_normal(f);
  }
  scalar_set_number(target, 0);
  return exit_normal(f);
}
