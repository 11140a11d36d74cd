// regex/compile.cpp: the regular-expression compiler. It turns a pattern
// text into a RegexProgram: the byte program the matcher walks and the
// search hints (start literal or class, required literal with its offset,
// minimum length, anchoring).
//
// Two passes run the same recursive-descent parser. The first only counts
// the bytes the program needs, fillers included, as if the program started
// at offset 0; the second emits into a program of exactly that size, so
// both passes must take the same decisions byte for byte. Nodes are
// addressed by their offset in the program, which means the same thing in
// both passes; linking is done in the second pass only. Every op byte sits
// at an odd offset: a filler is emitted before a node that would start on an
// even one, and every node that is inserted in front of an atom has an even
// size, so the atom keeps its parity when it moves.
//
// A link longer than a 16-bit next offset can hold (only in a program past
// 32,767 bytes, which wide mode allows) is kept in a table beside the
// program, sorted by node; the node's own field then holds rx::kLongLink.
// Moving an atom moves the table's entries for its nodes with it.
//
// Counted repeats of atoms that the fast repeat nodes cannot take are
// expanded by parsing the atom's text again for each copy, with the group
// counter put back so that every copy carries the same group numbers. The
// pattern text itself is never written to.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "chars.h"
#include "regex/regex.h"
#include "regex/regex_internal.h"
#include "values/values.h"

RegexSettings g_regex;

namespace {

// What each parsing step reports about the text it compiled.
constexpr std::uint8_t kHasWidth = 0x01;       // never matches the empty string
constexpr std::uint8_t kSinglePosition = 0x02; // one position; the fast repeats can take it
constexpr std::uint8_t kStartsRepeat = 0x04;   // begins with a repeat that may match nothing

constexpr std::int32_t kLiteralCap = 126;  // a double-byte character may take it to 127
constexpr std::uint32_t kCountLimit = 65535;

// A long link: the node's offset and its next offset.
struct LongLink {
  std::int32_t at;
  std::int32_t offset;
};

struct Compiler {
  const char* text = nullptr;  // the pattern, for messages and for re-parsing copies
  const char* end = nullptr;
  const char* at = nullptr;    // parse position
  std::uint8_t* code = nullptr;  // null while sizing
  std::int32_t size = 0;       // next free offset in the program
  std::int32_t capacity = 0;   // bytes at code
  std::uint16_t groups = 0;    // groups opened so far
  bool fold = false;
  bool saw_backref = false;
  std::vector<LongLink> long_links;  // second pass: sorted by node
};

bool emitting(const Compiler& c) { return c.code != nullptr; }

[[noreturn]] void fail(const Compiler& c, const char* message) {
  fatal_error("/%.*s/: %s", static_cast<int>(c.end - c.text), c.text, message);
}

// The two passes disagree, or a link would leave the program.
[[noreturn]] void corrupt(const Compiler& c) { fail(c, "regexp memory corruption"); }

unsigned char byte_at(const char* p) { return static_cast<unsigned char>(*p); }

// ---------------------------------------------------------------------------
// Emitting.

void put(Compiler& c, std::uint8_t b) {
  if (emitting(c)) {
    if (c.size >= c.capacity) corrupt(c);
    c.code[c.size] = b;
  }
  ++c.size;
}

void put16(Compiler& c, std::uint16_t v) {
  put(c, static_cast<std::uint8_t>(v & 0xFF));
  put(c, static_cast<std::uint8_t>(v >> 8));
}

// A node with a zero next offset; its operand follows. Returns its offset.
std::int32_t node(Compiler& c, std::uint8_t op) {
  if ((c.size & 1) == 0) put(c, kRegexFiller);
  const std::int32_t at = c.size;
  put(c, op);
  put16(c, 0);
  return at;
}

// Puts a repeat or alternative node in front of the atom at `at`: four
// bytes (op, next, filler), or eight for the counted repeat (op, next,
// minimum, maximum, filler). Links inside the atom are relative, so
// moving it keeps them.
void insert(Compiler& c, std::uint8_t op, std::int32_t at, std::uint16_t minimum = 0, std::uint16_t maximum = 0) {
  const std::int32_t n = op == RX_REPEAT_N_M ? 8 : 4;
  if (emitting(c)) {
    if (at < 1 || at > c.size || c.size + n > c.capacity) corrupt(c);
    std::memmove(c.code + at + n, c.code + at, static_cast<std::size_t>(c.size - at));
    for (LongLink& link : c.long_links)
      if (link.at >= at) link.at += n;
    std::uint8_t* p = c.code + at;
    p[0] = op;
    rx::write_16(p + 1, 0);
    if (op == RX_REPEAT_N_M) {
      rx::write_16(p + 3, minimum);
      rx::write_16(p + 5, maximum);
      p[7] = kRegexFiller;
    } else {
      p[3] = kRegexFiller;
    }
  }
  c.size += n;
}

bool link_before(const LongLink& link, std::int32_t at) { return link.at < at; }

// The next offset of the node at `p` (second pass only), through the
// long-link table when its field says so.
std::int32_t link_at(const Compiler& c, std::int32_t p) {
  const std::int16_t offset = rx::read_s16(c.code + p + 1);
  if (offset != rx::kLongLink) return offset;
  auto found = std::lower_bound(c.long_links.begin(), c.long_links.end(), p, link_before);
  if (found == c.long_links.end() || found->at != p) corrupt(c);
  return found->offset;
}

// Sets the next offset of the node at `p`: in its field when 16 bits hold
// it, else in the long-link table.
void set_link(Compiler& c, std::int32_t p, std::int32_t distance) {
  auto found = std::lower_bound(c.long_links.begin(), c.long_links.end(), p, link_before);
  const bool listed = found != c.long_links.end() && found->at == p;
  if (distance >= -32767 && distance <= 32767) {
    if (listed) c.long_links.erase(found);
    rx::write_16(c.code + p + 1, static_cast<std::uint16_t>(wrap_i16(distance)));
    return;
  }
  if (listed) {
    found->offset = distance;
  } else {
    c.long_links.insert(found, LongLink{p, distance});
  }
  rx::write_16(c.code + p + 1, static_cast<std::uint16_t>(rx::kLongLink));
}

// Links the last node of the chain starting at `p` to `target`.
void tail(Compiler& c, std::int32_t p, std::int32_t target) {
  if (!emitting(c)) return;
  std::int32_t scan = p;
  for (std::int32_t steps = 0;; ++steps) {
    if (scan < 1 || scan + 2 >= c.size || steps > c.size) corrupt(c);
    const std::int32_t offset = link_at(c, scan);
    if (offset == 0) break;
    scan += offset;
  }
  set_link(c, scan, target - scan);
}

// Links the end of an alternative's own chain (its contained node and what
// follows it) to `target`; any other node is left alone.
void tail_of_alternative(Compiler& c, std::int32_t p, std::int32_t target) {
  if (!emitting(c) || c.code[p] != RX_ALTERNATIVE) return;
  tail(c, p + rx::kContainedNode, target);
}

// The node after `p` in sequence, or -1 (second pass only).
std::int32_t next_of(const Compiler& c, std::int32_t p) {
  const std::int32_t offset = link_at(c, p);
  return offset == 0 ? -1 : p + offset;
}

// ---------------------------------------------------------------------------
// Lexical tests shared by the grammar.

// A count "{" digits ["," [digits]] "}" at p. Values above the limit are
// kept saturated just above it so that they can be refused.
struct CountText {
  std::uint32_t minimum = 0;
  std::uint32_t maximum = 0;
  bool comma = false;
  bool has_maximum = false;
  const char* after = nullptr;  // behind the "}"
};

const char* read_number(const char* p, const char* end, std::uint32_t* value) {
  std::uint32_t v = 0;
  while (p < end && is_digit(byte_at(p))) {
    v = v * 10 + static_cast<std::uint32_t>(byte_at(p) - '0');
    if (v > kCountLimit) v = kCountLimit + 1;
    ++p;
  }
  *value = v;
  return p;
}

bool read_count(const char* p, const char* end, CountText* count) {
  if (p >= end || *p != '{') return false;
  ++p;
  if (p >= end || !is_digit(byte_at(p))) return false;
  p = read_number(p, end, &count->minimum);
  if (p < end && *p == ',') {
    count->comma = true;
    ++p;
    if (p < end && is_digit(byte_at(p))) {
      count->has_maximum = true;
      p = read_number(p, end, &count->maximum);
    }
  }
  if (p >= end || *p != '}') return false;
  count->after = p + 1;
  return true;
}

bool quantifier_at(const Compiler& c, const char* p) {
  if (p >= c.end) return false;
  if (*p == '*' || *p == '+' || *p == '?') return true;
  CountText count;
  return read_count(p, c.end, &count);
}

// A back reference number after a backslash at p (p at the first digit,
// 1 to 9): all its digits. Read as a literal (octal escape) when it is
// above 9 and above the number of groups opened so far.
bool backref_at(const Compiler& c, const char* p, std::uint32_t* number, const char** after) {
  if (p >= c.end || byte_at(p) < '1' || byte_at(p) > '9') return false;
  std::uint32_t n = 0;
  const char* q = read_number(p, c.end, &n);
  if (n > 9 && n > c.groups) return false;
  if (number) *number = n;
  if (after) *after = q;
  return true;
}

bool class_escape_letter(unsigned char b) {
  return b == 'w' || b == 'W' || b == 's' || b == 'S' || b == 'd' || b == 'D' || b == 'b' || b == 'B';
}

// Translates the character escape whose letter is at p (just after the
// backslash); sets *after behind it.
unsigned char escape_value(const Compiler& c, const char* p, const char** after) {
  const unsigned char e = byte_at(p);
  switch (e) {
    case 'n': *after = p + 1; return 10;
    case 'r': *after = p + 1; return 13;
    case 't': *after = p + 1; return 9;
    case 'f': *after = p + 1; return 12;
    case 'e': *after = p + 1; return 27;
    case 'a': *after = p + 1; return 7;
    case 'c':
      // a "\c" that ends the pattern has no control letter: the "c" stands
      if (p + 1 >= c.end) {
        *after = p + 1;
        return 'c';
      }
      *after = p + 2;
      return static_cast<unsigned char>(to_upper(byte_at(p + 1)) ^ 0x40);
    case 'x': {
      unsigned v = 0;
      const char* q = p + 1;
      for (int i = 0; i < 2 && q < c.end && hex_value(byte_at(q)) >= 0; ++i, ++q) v = v * 16 + static_cast<unsigned>(hex_value(byte_at(q)));
      *after = q;
      return static_cast<unsigned char>(v);
    }
    default:
      break;
  }
  if (is_octal_digit(e)) {
    unsigned v = 0;
    const char* q = p;
    for (int i = 0; i < 3 && q < c.end && is_octal_digit(byte_at(q)); ++i, ++q) v = v * 8 + static_cast<unsigned>(byte_at(q) - '0');
    *after = q;
    return static_cast<unsigned char>(v);
  }
  *after = p + 1;
  return e;
}

bool pair_at(const Compiler& c, const char* p) { return p + 1 < c.end && sjis_is_lead(byte_at(p)); }

// ---------------------------------------------------------------------------
// The grammar.

std::int32_t parse_expression(Compiler& c, bool paren, std::uint8_t* flags);

// literal -> bytes, escapes and double-byte characters up to a
// metacharacter, a class escape, a back reference, or the character a
// quantifier applies to.
std::int32_t parse_literal(Compiler& c, std::uint8_t* flags) {
  const std::int32_t ret = node(c, RX_LITERAL);
  const std::int32_t length_at = c.size;
  put(c, 0);
  std::int32_t length = 0;
  while (c.at < c.end && length < kLiteralCap) {
    const unsigned char b = byte_at(c.at);
    if (b == '^' || b == '$' || b == '.' || b == '[' || b == '(' || b == ')' || b == '|') break;
    if (length > 0 && quantifier_at(c, c.at)) break;
    const char* pair = nullptr;  // a double-byte character starts here
    const char* after = nullptr;
    unsigned char value = 0;
    if (b == '\\') {
      if (c.at + 1 >= c.end) break;  // the trailing backslash is the next atom's error
      const unsigned char e = byte_at(c.at + 1);
      if (class_escape_letter(e)) break;
      if (backref_at(c, c.at + 1, nullptr, nullptr)) break;
      if (pair_at(c, c.at + 1)) {
        pair = c.at + 1;  // an escaped double-byte character is the character
        after = c.at + 3;
      } else {
        value = escape_value(c, c.at + 1, &after);
      }
    } else if (pair_at(c, c.at)) {
      pair = c.at;
      after = c.at + 2;
    } else {
      value = b;
      after = c.at + 1;
    }
    if (!pair && c.fold) value = to_lower(value);
    // a quantifier applies to this character alone
    const bool quantified = quantifier_at(c, after);
    if (quantified && length > 0) break;
    if (pair) {
      put(c, byte_at(pair));
      put(c, byte_at(pair + 1));
      length += 2;
    } else {
      put(c, value);
      length += 1;
    }
    c.at = after;
    if (quantified) break;
  }
  if (length == 0) fail(c, "internal disaster in regexp");
  put(c, 0);
  if (emitting(c)) c.code[length_at] = static_cast<std::uint8_t>(length);
  *flags = kHasWidth | (length == 1 ? kSinglePosition : 0);
  return ret;
}

void class_code(Compiler& c, std::uint16_t code) {
  put(c, static_cast<std::uint8_t>(code >> 8));
  put(c, static_cast<std::uint8_t>(code & 0xFF));
}

void class_single(Compiler& c, std::uint16_t code, bool fold) {
  put(c, class_byte::kSingle);
  class_code(c, code);
  if (fold && code < 0x100 && is_upper(static_cast<unsigned char>(code))) {
    put(c, class_byte::kSingle);
    class_code(c, to_lower(static_cast<unsigned char>(code)));
  }
}

void class_range(Compiler& c, std::uint16_t low, std::uint16_t high, bool fold) {
  put(c, class_byte::kRange);
  class_code(c, low);
  class_code(c, high);
  if (fold && high < 0x100 && is_upper(static_cast<unsigned char>(high))) {
    put(c, class_byte::kRange);
    class_code(c, low < 0x100 ? to_lower(static_cast<unsigned char>(low)) : low);
    class_code(c, to_lower(static_cast<unsigned char>(high)));
  }
}

// class -> "[" ["^"] members "]"
std::int32_t parse_class(Compiler& c, std::uint8_t* flags) {
  ++c.at;  // "["
  const std::int32_t ret = node(c, RX_CHAR_CLASS);
  const bool negated = c.at < c.end && *c.at == '^';
  if (negated) ++c.at;
  put(c, negated ? class_byte::kNegated : class_byte::kPlain);
  bool first = true;  // "]" right at the start is a member
  bool pending = false;
  std::uint16_t range_low = 0;
  for (;;) {
    if (c.at >= c.end) fail(c, "unmatched [] in regexp");
    if (*c.at == ']' && !first) {
      ++c.at;
      break;
    }
    first = false;
    std::uint16_t code = 0;
    const unsigned char b = byte_at(c.at);
    if (b == '\\') {
      if (c.at + 1 >= c.end) fail(c, "unmatched [] in regexp");
      const unsigned char e = byte_at(c.at + 1);
      if (e == 'd' || e == 's' || e == 'w') {
        // A set takes no part in a range; a range left open before it
        // keeps its low end and its "-" as members.
        if (pending) {
          class_single(c, range_low, c.fold);
          class_single(c, '-', c.fold);
          pending = false;
        }
        if (e == 'd') {
          put(c, class_byte::kRange);
          class_code(c, '0');
          class_code(c, '9');
        } else if (e == 's') {
          for (unsigned char s : {' ', '\t', '\r', '\f', '\n'}) {
            put(c, class_byte::kSingle);
            class_code(c, s);
          }
        } else {
          for (const char* r : {"az", "AZ", "09"}) {
            put(c, class_byte::kRange);
            class_code(c, byte_at(r));
            class_code(c, byte_at(r + 1));
          }
          put(c, class_byte::kSingle);
          class_code(c, '_');
        }
        c.at += 2;
        continue;
      }
      if (e == 'b') {
        code = 8;
        c.at += 2;
      } else if (pair_at(c, c.at + 1)) {
        code = static_cast<std::uint16_t>((e << 8) | byte_at(c.at + 2));
        c.at += 3;
      } else {
        const char* after = nullptr;
        code = escape_value(c, c.at + 1, &after);
        c.at = after;
      }
    } else if (pair_at(c, c.at)) {
      code = static_cast<std::uint16_t>((b << 8) | byte_at(c.at + 1));
      c.at += 2;
    } else {
      code = b;
      ++c.at;
    }
    if (pending) {
      if (code < range_low) fail(c, "invalid [] range in regexp");
      class_range(c, range_low, code, c.fold);
      pending = false;
    } else if (c.at + 1 < c.end && *c.at == '-' && c.at[1] != ']') {
      range_low = code;
      pending = true;
      ++c.at;
    } else {
      class_single(c, code, c.fold);
    }
  }
  put(c, class_byte::kEnd);
  *flags = kHasWidth | kSinglePosition;
  return ret;
}

// atom -> "^" | "$" | "." | class | "(" expression ")" | escape | literal
std::int32_t parse_atom(Compiler& c, std::uint8_t* flags) {
  *flags = 0;
  const unsigned char b = byte_at(c.at);
  switch (b) {
    case '^':
      ++c.at;
      return node(c, RX_LINE_START);
    case '$':
      ++c.at;
      return node(c, RX_LINE_END);
    case '.':
      ++c.at;
      *flags = kHasWidth | kSinglePosition;
      return node(c, RX_ANY_CHAR);
    case '[':
      return parse_class(c, flags);
    case '(': {
      ++c.at;
      std::uint8_t f = 0;
      const std::int32_t ret = parse_expression(c, true, &f);
      *flags = f & (kHasWidth | kStartsRepeat);
      return ret;
    }
    case '|':
    case ')':
      fail(c, "internal urp in regexp");
    case '*':
    case '+':
    case '?':
      fail(c, "?+* follows nothing in regexp");
    case '\\': {
      if (c.at + 1 >= c.end) fail(c, "trailing \\ in regexp");
      std::uint8_t op = 0;
      switch (byte_at(c.at + 1)) {
        case 'w': op = RX_WORD_CHAR; break;
        case 'W': op = RX_NONWORD_CHAR; break;
        case 's': op = RX_SPACE_CHAR; break;
        case 'S': op = RX_NONSPACE_CHAR; break;
        case 'd': op = RX_DIGIT_CHAR; break;
        case 'D': op = RX_NONDIGIT_CHAR; break;
        case 'b': op = RX_WORD_BOUNDARY; break;
        case 'B': op = RX_NOT_BOUNDARY; break;
        default: break;
      }
      if (op != 0) {
        c.at += 2;
        // the boundaries match no byte: repeating them is not a fast repeat
        if (op != RX_WORD_BOUNDARY && op != RX_NOT_BOUNDARY) *flags = kHasWidth | kSinglePosition;
        return node(c, op);
      }
      std::uint32_t number = 0;
      const char* after = nullptr;
      if (backref_at(c, c.at + 1, &number, &after)) {
        c.at = after;
        c.saw_backref = true;
        // Counted as having width, so that a quantifier on it takes the
        // general loop forms; the matcher ends a loop that made no
        // progress.
        *flags = kHasWidth;
        const std::int32_t ret = node(c, RX_BACKREF);
        put16(c, static_cast<std::uint16_t>(number));
        return ret;
      }
      return parse_literal(c, flags);
    }
    default:
      return parse_literal(c, flags);
  }
}

// x* as an alternative of (x, loop back to the alternative) and empty.
void make_star(Compiler& c, std::int32_t ret) {
  insert(c, RX_ALTERNATIVE, ret);
  tail_of_alternative(c, ret, node(c, RX_LOOP_BACK));
  tail_of_alternative(c, ret, ret);
  const std::int32_t second = node(c, RX_ALTERNATIVE);
  put(c, kRegexFiller);
  tail(c, ret, second);
  tail(c, ret, node(c, RX_EMPTY));
}

// x+ as x, then an alternative of (loop back to x) and empty.
void make_plus(Compiler& c, std::int32_t ret) {
  const std::int32_t first = node(c, RX_ALTERNATIVE);
  put(c, kRegexFiller);
  tail(c, ret, first);
  tail(c, node(c, RX_LOOP_BACK), ret);
  const std::int32_t second = node(c, RX_ALTERNATIVE);
  put(c, kRegexFiller);
  tail(c, first, second);
  tail(c, ret, node(c, RX_EMPTY));
}

// x? as an alternative of x and empty.
void make_optional(Compiler& c, std::int32_t ret) {
  insert(c, RX_ALTERNATIVE, ret);
  const std::int32_t second = node(c, RX_ALTERNATIVE);
  put(c, kRegexFiller);
  tail(c, ret, second);
  const std::int32_t empty = node(c, RX_EMPTY);
  tail(c, ret, empty);
  tail_of_alternative(c, ret, empty);
}

// A count on an atom. A single-position atom gets the counted repeat node;
// any other atom is copied: n plain copies, then m - n optional ones, or
// one under "*" for "{n,}".
std::int32_t counted_piece(Compiler& c, std::int32_t ret, std::uint8_t atom_flags, const char* atom_text,
                           std::uint16_t groups_before, const CountText& count, std::uint8_t* flags) {
  if (count.minimum > kCountLimit || count.maximum > kCountLimit)
    fatal_error("Can't do {n,m} with a count above 65535");
  const auto n = static_cast<std::uint16_t>(count.minimum);
  const auto m = static_cast<std::uint16_t>(count.maximum);
  if (atom_flags & kSinglePosition) {
    // a maximum of 0, written or not, means no limit
    if (count.has_maximum && m != 0 && m < n) fatal_error("Can't do {n,m} with n > m");
    const std::uint16_t maximum = !count.comma ? n : (count.has_maximum ? m : 0);
    insert(c, RX_REPEAT_N_M, ret, n, maximum);
    *flags = n > 0 ? kHasWidth : kStartsRepeat;
    c.at = count.after;
    return ret;
  }
  if (!count.comma && n == 0) fatal_error("Can't do {0}");
  if (count.has_maximum && m == 0) fatal_error(n == 0 ? "Can't do {n,0}" : "Can't do {n,m} with n > m");
  if (count.has_maximum && m < n) fatal_error("Can't do {n,m} with n > m");
  const bool star = count.comma && !count.has_maximum;
  if (star && !(atom_flags & kHasWidth)) fail(c, "regexp *+ operand could be empty");
  const std::int32_t copies = star ? n + 1 : (count.has_maximum ? m : n);
  // copy k (from 1) is plain up to n, then optional or starred
  auto shape = [&](std::int32_t copy, std::int32_t at) {
    if (copy <= n) return;
    if (star)
      make_star(c, at);
    else
      make_optional(c, at);
  };
  shape(1, ret);
  std::int32_t previous = ret;
  for (std::int32_t copy = 2; copy <= copies; ++copy) {
    // Sizing a program already too big: the copies are parsed from the same
    // text with the same group numbers, so the rest cannot fail otherwise.
    if (!emitting(c) && c.size > g_width.regex_program_limit) break;
    c.at = atom_text;
    c.groups = groups_before;
    std::uint8_t f = 0;
    const std::int32_t latest = parse_atom(c, &f);
    shape(copy, latest);
    tail(c, previous, latest);
    previous = latest;
  }
  c.at = count.after;
  *flags = n > 0 ? (atom_flags & (kHasWidth | kStartsRepeat)) : kStartsRepeat;
  return ret;
}

// piece -> atom [ "*" | "+" | "?" | count ]
std::int32_t parse_piece(Compiler& c, std::uint8_t* flags) {
  const char* atom_text = c.at;
  const std::uint16_t groups_before = c.groups;
  std::uint8_t f = 0;
  const std::int32_t ret = parse_atom(c, &f);
  if (c.at >= c.end) {
    *flags = f;
    return ret;
  }
  const char op = *c.at;
  CountText count;
  if (op == '{' && read_count(c.at, c.end, &count)) {
    counted_piece(c, ret, f, atom_text, groups_before, count, flags);
  } else if (op == '*' || op == '+' || op == '?') {
    if (!(f & kHasWidth) && op != '?') fail(c, "regexp *+ operand could be empty");
    *flags = op != '+' ? kStartsRepeat : kHasWidth;
    if (op == '*' && (f & kSinglePosition))
      insert(c, RX_REPEAT_ANY, ret);
    else if (op == '*')
      make_star(c, ret);
    else if (op == '+' && (f & kSinglePosition))
      insert(c, RX_REPEAT_SOME, ret);
    else if (op == '+')
      make_plus(c, ret);
    else
      make_optional(c, ret);
    ++c.at;
  } else {
    *flags = f;
    return ret;
  }
  if (quantifier_at(c, c.at)) fail(c, "nested *?+ in regexp");
  return ret;
}

// branch -> piece*   (an empty branch matches the empty string)
std::int32_t parse_branch(Compiler& c, std::uint8_t* flags) {
  *flags = 0;
  const std::int32_t ret = node(c, RX_ALTERNATIVE);
  put(c, kRegexFiller);
  std::int32_t chain = -1;
  while (c.at < c.end && *c.at != '|' && *c.at != ')') {
    std::uint8_t f = 0;
    const std::int32_t latest = parse_piece(c, &f);
    *flags |= f & kHasWidth;
    if (chain < 0)
      *flags |= f & kStartsRepeat;
    else
      tail(c, chain, latest);
    chain = latest;
  }
  if (chain < 0) node(c, RX_EMPTY);
  return ret;
}

// expression -> branch ("|" branch)*, inside a group between its open and
// close nodes, at the top ended by the end node.
std::int32_t parse_expression(Compiler& c, bool paren, std::uint8_t* flags) {
  DepthGuard guard;
  *flags = kHasWidth;
  std::int32_t ret = -1;
  std::uint16_t number = 0;
  if (paren) {
    // Nesting is the parser's only recursion and each level costs program
    // bytes: once the sizing pass is past the limit, deeper nesting would
    // only spend stack on a pattern that is refused anyway.
    if ((!emitting(c) && c.size > g_width.regex_program_limit) || c.groups == 0xFFFF) fail(c, "regexp too big");
    number = ++c.groups;
    ret = node(c, RX_GROUP_OPEN);
    put16(c, number);
  }
  std::int32_t last = ret;  // where the next branch is chained on
  for (;;) {
    std::uint8_t f = 0;
    const std::int32_t branch = parse_branch(c, &f);
    if (ret < 0)
      ret = branch;
    else
      tail(c, last, branch);
    last = branch;
    if (!(f & kHasWidth)) *flags &= static_cast<std::uint8_t>(~kHasWidth);
    *flags |= f & kStartsRepeat;
    if (c.at < c.end && *c.at == '|') {
      ++c.at;
      continue;
    }
    break;
  }
  std::int32_t ender = 0;
  if (paren) {
    ender = node(c, RX_GROUP_CLOSE);
    put16(c, number);
  } else {
    ender = node(c, RX_END);
  }
  tail(c, ret, ender);
  // the tail of every branch reaches the closing node
  if (emitting(c))
    for (std::int32_t branch = ret; branch >= 0; branch = next_of(c, branch)) tail_of_alternative(c, branch, ender);
  if (paren) {
    if (c.at < c.end && *c.at == ')')
      ++c.at;
    else
      fail(c, "unmatched () in regexp");
  } else if (c.at < c.end) {
    fail(c, *c.at == ')' ? "unmatched () in regexp" : "junk on end of regexp");
  }
  return ret;
}

// One pass over the whole pattern; returns the program size.
std::int32_t run_pass(Compiler& c) {
  c.at = c.text;
  c.size = 0;
  c.groups = 0;
  c.saw_backref = false;
  c.long_links.clear();
  put(c, kRegexMarker);
  std::uint8_t flags = 0;
  parse_expression(c, false, &flags);
  return c.size;
}

// ---------------------------------------------------------------------------
// Hints.

bool fixed_width_op(std::uint8_t op) {
  return op == RX_WORD_CHAR || op == RX_NONWORD_CHAR || op == RX_SPACE_CHAR || op == RX_NONSPACE_CHAR ||
         op == RX_DIGIT_CHAR || op == RX_NONDIGIT_CHAR;
}

bool varying_op(std::uint8_t op) {
  return op == RX_ANY_CHAR || op == RX_CHAR_CLASS || op == RX_ALTERNATIVE || op == RX_LOOP_BACK ||
         op == RX_REPEAT_ANY || op == RX_REPEAT_SOME || op == RX_REPEAT_N_M || op == RX_BACKREF;
}

// A single-position node of varying width, which still takes a byte at
// least: ".", a class, or a one-byte literal under a repeat.
bool one_byte_at_least(const std::uint8_t* node) {
  const std::uint8_t op = rx::node_op(node);
  return op == RX_ANY_CHAR || op == RX_CHAR_CLASS || (op == RX_LITERAL && node[3] == 1);
}

const std::uint8_t* repeated_node(const std::uint8_t* repeat) {
  return repeat + (rx::node_op(repeat) == RX_REPEAT_N_M ? 8 : rx::kContainedNode);
}

std::uint16_t repeat_minimum(const std::uint8_t* repeat) { return rx::read_u16(repeat + 3); }

bool op_is(const std::uint8_t* node, std::uint8_t op) { return node && rx::node_op(node) == op; }

ScalarValue* literal_scalar(const std::uint8_t* literal) {
  return scalar_make(reinterpret_cast<const char*>(literal + 4), literal[3]);
}

bool contains_bytes(const ScalarValue* hay, const ScalarValue* needle) {
  if (needle->length > hay->length) return false;
  for (std::int32_t i = 0; i + needle->length <= hay->length; ++i)
    if (std::memcmp(hay->buffer + i, needle->buffer, needle->length) == 0) return true;
  return false;
}

// What every match begins with: a literal, a class of start positions, or
// the start of a line.
void find_start_hints(RegexProgram* r, bool has_backref) {
  const std::uint8_t* first = rx::program_first_node(r);
  if (op_is(rx::node_next(r, first), RX_ALTERNATIVE)) return;  // more than one top-level alternative
  const std::uint8_t* scan = rx::node_contained(first);
  bool saw_plus = false;
  bool opened = false;
  for (std::int32_t steps = 0; scan && steps < r->program_size; ++steps) {
    const std::uint8_t op = rx::node_op(scan);
    if (op == RX_GROUP_OPEN) {
      opened = true;
      scan = rx::node_next(r, scan);
      continue;
    }
    if (op == RX_ALTERNATIVE && !op_is(rx::node_next(r, scan), RX_ALTERNATIVE)) {
      scan = rx::node_contained(scan);
      continue;
    }
    if (op == RX_REPEAT_SOME) {
      saw_plus = true;
      scan = repeated_node(scan);
      continue;
    }
    if (op == RX_REPEAT_N_M && repeat_minimum(scan) > 0) {
      scan = repeated_node(scan);
      continue;
    }
    if (op == RX_LITERAL) {
      r->start_literal = literal_scalar(scan);
      if (r->start_literal->length > ((g_regex.uses_study || r->fold_case) ? 0 : 1))
        fast_compile(r->start_literal, r->fold_case != 0);
    } else if (op == RX_NONWORD_CHAR || op == RX_SPACE_CHAR || op == RX_NONSPACE_CHAR || op == RX_DIGIT_CHAR ||
               op == RX_NONDIGIT_CHAR || op == RX_WORD_BOUNDARY || op == RX_NOT_BOUNDARY) {
      r->start_class = scan;
    } else if (op == RX_LINE_START) {
      // an explicit "^": what follows it still begins every match
      r->anchoring |= anchoring_flag::kLineStart;
      scan = rx::node_next(r, scan);
      continue;
    } else if (op == RX_REPEAT_ANY && rx::node_op(repeated_node(scan)) == RX_ANY_CHAR && !(opened && has_backref)) {
      // A leading ".*": a match can be moved back to the line start. What
      // follows the repeat does not begin the match, so the walk ends. Not
      // inside a group that a back reference may read: "(.*)x\1" on "abxb"
      // matches at "b", and from the line start the group would differ.
      r->anchoring |= anchoring_flag::kLineStart | anchoring_flag::kImplicit;
    }
    break;
  }
  if (saw_plus && (!opened || !has_backref)) r->anchoring |= anchoring_flag::kSkipRuns;
}

// The longest literal every match must contain, its distance from the
// match start, and the minimum length of a match. The walk follows the
// top-level sequence, entering alternatives that have no sibling. A
// distance stays known only across literals, "\w", "\s", "\d" and
// zero-width nodes; once unknown it stays unknown, and each stretch after
// the point where it was lost is measured on its own (`stretch`), so that
// two literals are found adjacent only within one stretch.
struct LiteralRun {
  ScalarValue* bytes = nullptr;
  std::int32_t start = 0;      // distance where it begins, within its stretch
  std::int32_t stretch = 0;
  bool unknown = false;        // the distance from the match start varies
  const std::uint8_t* after = nullptr;  // the node after its last literal
};

void find_required_literal(RegexProgram* r) {
  LiteralRun candidate;
  LiteralRun longest;
  candidate.bytes = scalar_make("", 0);
  longest.bytes = scalar_make("", 0);
  std::int32_t distance = 0;
  std::int32_t stretch = 0;
  bool unknown = false;
  std::int32_t minimum = 0;
  // bytes every match takes beyond `minimum`: the varying-width nodes
  // that take at least one byte each ("." and a class take one character)
  std::int32_t varying_bytes = 0;
  auto lose_distance = [&] {
    unknown = true;
    ++stretch;
    distance = 0;
  };
  // a node that is not a literal ends the candidate
  auto close_candidate = [&] {
    if (candidate.bytes->length > longest.bytes->length) {
      scalar_set_bytes(longest.bytes, candidate.bytes->buffer, candidate.bytes->length);
      longest.start = candidate.start;
      longest.stretch = candidate.stretch;
      longest.unknown = candidate.unknown;
      longest.after = candidate.after;
    }
    scalar_set_bytes(candidate.bytes, "", 0);
  };
  const std::uint8_t* scan = rx::program_first_node(r);
  for (std::int32_t steps = 0; scan && rx::node_op(scan) != RX_END && steps < r->program_size; ++steps) {
    if (rx::node_op(scan) == RX_ALTERNATIVE) {
      if (op_is(rx::node_next(r, scan), RX_ALTERNATIVE)) {
        // several ways: skipped as a whole
        lose_distance();
        while (op_is(scan, RX_ALTERNATIVE)) scan = rx::node_next(r, scan);
      } else {
        scan = rx::node_contained(scan);
      }
      if (!scan) break;
    }
    const std::uint8_t op = rx::node_op(scan);
    if (op == RX_LITERAL) {
      const std::uint8_t* last = scan;
      while (op_is(rx::node_next(r, last), RX_GROUP_CLOSE)) last = rx::node_next(r, last);
      const std::int32_t length = scan[3];
      const char* bytes = reinterpret_cast<const char*>(scan + 4);
      minimum += length;
      const std::int32_t held = candidate.bytes->length;
      if (held > 0 && candidate.stretch == stretch && candidate.start + held == distance) {
        scalar_cat_bytes(candidate.bytes, bytes, static_cast<std::uint32_t>(length));
        candidate.after = rx::node_next(r, last);
      } else if (length >= held + (unknown ? 0 : 1)) {
        scalar_set_bytes(candidate.bytes, bytes, static_cast<std::uint32_t>(length));
        candidate.start = distance;
        candidate.stretch = stretch;
        candidate.unknown = unknown;
        candidate.after = rx::node_next(r, last);
      }
      distance += length;
      scan = last;
    } else if (varying_op(op)) {
      lose_distance();
      close_candidate();
      if (op == RX_REPEAT_SOME && fixed_width_op(rx::node_op(repeated_node(scan))))
        minimum += 1;
      else if (op == RX_REPEAT_N_M && fixed_width_op(rx::node_op(repeated_node(scan))))
        minimum += repeat_minimum(scan);
      else if (op == RX_ANY_CHAR || op == RX_CHAR_CLASS)
        varying_bytes += 1;
      else if (op == RX_REPEAT_SOME && one_byte_at_least(repeated_node(scan)))
        varying_bytes += 1;
      else if (op == RX_REPEAT_N_M && one_byte_at_least(repeated_node(scan)))
        varying_bytes += repeat_minimum(scan);
      if (op == RX_LOOP_BACK) break;  // never walked backwards
    } else if (fixed_width_op(op)) {
      // \W, \S and \D may take a whole double-byte character
      if (op == RX_WORD_CHAR || op == RX_SPACE_CHAR || op == RX_DIGIT_CHAR)
        distance += 1;
      else
        lose_distance();
      minimum += 1;
      close_candidate();
    }
    scan = rx::node_next(r, scan);
  }
  // a final candidate right before "$" is preferred among equals
  bool final_chosen = false;
  const std::int32_t held = candidate.bytes->length;
  if (held > 0 && (held > longest.bytes->length ||
                   (held == longest.bytes->length && op_is(candidate.after, RX_LINE_END)))) {
    std::swap(candidate, longest);
    final_chosen = true;
  }
  r->min_length = clamp_count(minimum);
  r->shortest_match = clamp_count(std::int64_t{minimum} + varying_bytes);
  ScalarValue* must = longest.bytes;
  if (must->length > 0 && !(r->start_literal && contains_bytes(r->start_literal, must))) {
    // the literal can only stand at the end when it is the one right before "$"
    const bool at_end = final_chosen && op_is(longest.after, RX_LINE_END);
    r->must_literal = must;
    r->must_offset = longest.unknown ? -1 : longest.start;
    if (must->length > ((g_regex.uses_study || r->fold_case || at_end) ? 0 : 1))
      fast_compile(must, r->fold_case != 0);
    must->usefulness = 100;
    if (at_end) must->string_flags |= string_flag::kFastAnchoredEnd;
    longest.bytes = nullptr;
  }
  scalar_free(longest.bytes);
  scalar_free(candidate.bytes);
}

const char** zeroed_positions(std::uint16_t count) {
  const std::uint32_t bytes = (static_cast<std::uint32_t>(count) + 1) * sizeof(const char*);
  auto** slots = static_cast<const char**>(mem_alloc(bytes));
  for (std::uint32_t i = 0; i <= count; ++i) slots[i] = nullptr;
  return slots;
}

}  // namespace

RegexProgram* regex_compile(char* start, char* end, bool fold) {
  if (!start || !end || end < start) fatal_error("NULL regexp argument");
  Compiler c;
  c.text = start;
  c.end = end;
  c.fold = fold;
  // the pattern's length is kept as a string length of the mode
  if (static_cast<std::uint64_t>(end - start) >= g_width.allocation_limit) fail(c, "regexp too big");

  // sizing pass
  const std::int32_t size = run_pass(c);
  if (size > g_width.regex_program_limit) fail(c, "regexp too big");

  // emitting pass, into the block that also holds the record
  void* block = mem_alloc(sizeof(RegexProgram) + static_cast<std::uint64_t>(size));
  auto* r = new (block) RegexProgram{};
  r->program = reinterpret_cast<std::uint8_t*>(block) + sizeof(RegexProgram);
  r->program_size = size;
  c.code = r->program;
  c.capacity = size;
  if (run_pass(c) != size) {
    mem_free(block);
    c.code = nullptr;
    corrupt(c);
  }
  const bool has_backref = c.saw_backref;
  if (!c.long_links.empty()) {
    r->long_link_count = static_cast<std::int32_t>(c.long_links.size());
    r->long_links = static_cast<std::int32_t*>(mem_alloc(std::uint64_t{2} * sizeof(std::int32_t) * c.long_links.size()));
    for (std::size_t i = 0; i < c.long_links.size(); ++i) {
      r->long_links[2 * i] = c.long_links[i].at;
      r->long_links[2 * i + 1] = c.long_links[i].offset;
    }
  }

  r->pattern_length = static_cast<StrLen>(end - start);
  r->pattern_text = save_bytes(start, r->pattern_length);
  r->fold_case = fold ? 1 : 0;
  r->group_count = c.groups;
  if (!g_regex.hints_disabled) {
    find_start_hints(r, has_backref);
    find_required_literal(r);
  }
  r->group_starts = zeroed_positions(r->group_count);
  r->group_ends = zeroed_positions(r->group_count);
  return r;
}

std::int32_t rx::long_link_of(const RegexProgram* program, std::int32_t at) {
  std::int32_t low = 0;
  std::int32_t high = program->long_link_count - 1;
  while (low <= high) {
    const std::int32_t middle = low + (high - low) / 2;
    const std::int32_t node = program->long_links[2 * middle];
    if (node == at) return program->long_links[2 * middle + 1];
    if (node < at) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return 0;
}

void regex_free(RegexProgram* program) {
  if (!program) return;
  mem_free(program->pattern_text);
  mem_free(program->subject_copy);
  scalar_free(program->must_literal);
  scalar_free(program->start_literal);
  mem_free(program->group_starts);
  mem_free(program->group_ends);
  mem_free(program->long_links);
  regex_free_facts(program);
  program->~RegexProgram();
  mem_free(program);
}
