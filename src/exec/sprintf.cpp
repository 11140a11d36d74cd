// exec/sprintf.cpp: the formatted-print routine of `sprintf` and `printf`.
//
// The format's directives are read by our own scanner and every conversion
// is written here, so no text from a script ever reaches the C library's
// formatter: a directive is "%", any of the characters space # + - . l and
// digits, and the conversion character. Integers take the 16-bit
// conversion (32-bit after "l", and in wide mode); D, O and X are always
// 32-bit. e f g E G go through the shared float formatter (16 significant
// digits, three-digit exponents). %s keeps zero bytes and prints a glob as
// "*main'x". A directive with any other conversion (%n, %p, %*d ...) is
// copied as it stands and takes no argument; "%%" gives one "%". Widths and
// precisions may be as large as the buffer limit, where the result is
// refused like any other string of that size.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "exec/exec.h"
#include "exec/ops.h"
#include "values/values.h"

namespace {

struct Directive {
  bool left = false;       // "-"
  bool plus = false;       // "+"
  bool space = false;      // " "
  bool alternate = false;  // "#"
  bool zero = false;       // a "0" before the width's first other digit
  bool is_long = false;    // "l"
  std::int64_t width = 0;
  std::int64_t precision = -1;  // -1: no "."
};

// A width or precision stops growing here: every buffer limit is below it.
constexpr std::int64_t kNumberCap = std::int64_t{1} << 40;

void add_digit(std::int64_t& n, char c) { n = std::min(n * 10 + (c - '0'), kNumberCap); }

// Reads the characters between "%" and the conversion in any order: flags
// wherever they stand, digits to the width until a "." and to the
// precision after it.
Directive parse_directive(std::string_view text) {
  Directive d;
  bool in_precision = false;
  bool width_started = false;
  for (char c : text) {
    switch (c) {
      case '-': d.left = true; break;
      case '+': d.plus = true; break;
      case ' ': d.space = true; break;
      case '#': d.alternate = true; break;
      case 'l': d.is_long = true; break;
      case '.':
        in_precision = true;
        d.precision = 0;
        break;
      default:  // a digit
        if (in_precision) {
          add_digit(d.precision, c);
        } else if (c == '0' && !width_started) {
          d.zero = true;
        } else {
          width_started = true;
          add_digit(d.width, c);
        }
    }
  }
  return d;
}

bool is_directive_char(char c) {
  return c == ' ' || c == '#' || c == '+' || c == '-' || c == '.' || c == 'l' || (c >= '0' && c <= '9');
}

// The result as it is built, and the scalar it goes to.
struct Builder {
  ScalarValue* target;
  std::string& text;  // the caller's buffer
  // Refuses a result that would reach the buffer limit, with the size it
  // would need; `more` is what the next piece adds at least.
  void ensure_room(std::int64_t more) {
    std::uint64_t needed = static_cast<std::uint64_t>(text.size()) + static_cast<std::uint64_t>(more) + 1;
    if (needed >= g_width.allocation_limit) scalar_grow(target, needed);
  }
};

// Appends body padded to the width: on the right after "-", with zeros
// after the sign or prefix (the first `prefix` bytes) when asked, else with
// spaces on the left.
void pad_out(Builder& b, std::string_view body, const Directive& d, bool zeros, std::size_t prefix) {
  std::size_t pad = d.width > static_cast<std::int64_t>(body.size()) ? static_cast<std::size_t>(d.width) - body.size() : 0;
  b.ensure_room(static_cast<std::int64_t>(body.size() + pad));
  if (d.left) {
    b.text += body;
    b.text.append(pad, ' ');
  } else if (zeros) {
    b.text += body.substr(0, prefix);
    b.text.append(pad, '0');
    b.text += body.substr(prefix);
  } else {
    b.text.append(pad, ' ');
    b.text += body;
  }
}

// d, o, u, x, X as the C library writes them: the precision is the least
// number of digits (none for a zero value and precision 0), "#" adds a
// leading 0 to octal and 0x/0X to non-zero hex, "+" and " " sign signed
// values, "0" pads with zeros unless "-" or a precision is given.
void put_integer(Builder& b, const Directive& d, char conv, bool negative, std::uint64_t magnitude) {
  const unsigned base = conv == 'o' ? 8 : (conv == 'x' || conv == 'X') ? 16 : 10;
  const char* digit_set = conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  char reversed[24];
  std::size_t count = 0;
  for (std::uint64_t m = magnitude; m; m /= base) reversed[count++] = digit_set[m % base];
  const std::string digits(std::make_reverse_iterator(reversed + count), std::make_reverse_iterator(reversed));
  if (d.precision >= 0) b.ensure_room(d.precision);
  std::string body;
  const char sign = conv != 'd' ? '\0' : negative ? '-' : d.plus ? '+' : d.space ? ' ' : '\0';
  if (sign) body += sign;
  if (d.alternate && base == 16 && magnitude) body += conv == 'X' ? "0X" : "0x";
  const std::size_t prefix = body.size();
  std::int64_t least = d.precision >= 0 ? d.precision : 1;
  if (d.alternate && base == 8 && static_cast<std::int64_t>(digits.size()) >= least && (digits.empty() || digits[0] != '0'))
    least = static_cast<std::int64_t>(digits.size()) + 1;
  if (static_cast<std::int64_t>(digits.size()) < least) body.append(static_cast<std::size_t>(least) - digits.size(), '0');
  body += digits;
  pad_out(b, body, d, d.zero && !d.left && d.precision < 0, prefix);
}

ScalarValue* argument(Count& next, Count last) {
  if (next > last) return &false_scalar;
  ScalarValue* v = stack_get(next);
  next = count_of(std::int64_t{next} + 1);
  return v ? v : &false_scalar;
}

// The argument's text for %s: a glob reads as "*" and its full name,
// built in `glob_text`; any other value is read in place.
std::string_view argument_text(ScalarValue* v, std::string& glob_text) {
  if (Symbol* glob = symbol_of_glob(v)) {
    ScalarValue* name = scalar_new(0);
    symbol_full_name(name, glob);
    const std::string_view full = scalar_view(name);
    glob_text.assign(1, '*');
    glob_text.append(full.data(), full.size());
    scalar_free(name);
    return glob_text;
  }
  return scalar_view(v);
}

void put_string(Builder& b, const Directive& d, bool plain, std::string_view text) {
  if (plain) {  // "%s": the text as it is
    b.ensure_room(static_cast<std::int64_t>(text.size()));
    b.text += text;
    return;
  }
  if (d.precision >= 0 && static_cast<std::uint64_t>(d.precision) < text.size())
    text = text.substr(0, static_cast<std::size_t>(d.precision));
  pad_out(b, text, d, false, 0);
}

void put_float(Builder& b, const Directive& d, char conv, double value) {
  std::string flags;
  if (d.left) flags += '-';
  if (d.plus) flags += '+';
  if (d.space) flags += ' ';
  if (d.alternate) flags += '#';
  if (d.zero) flags += '0';
  std::int64_t precision = d.precision;
  // %g without "#" drops the zeros past the 16th digit again, and beyond
  // the largest exponent a longer precision no longer changes the form
  if ((conv == 'g' || conv == 'G') && !d.alternate && precision > 400) precision = 400;
  b.ensure_room(d.width);
  b.ensure_room(precision + 8);
  format_float(b.text, value, conv, flags, static_cast<std::int32_t>(d.width), static_cast<std::int32_t>(precision));
  b.ensure_room(0);
}


// One piece of a format: the literal text before a directive (conv 0), or a
// directive with its flags read, its raw text [begin, begin + length).
struct Piece {
  char conv = '\0';
  std::uint32_t begin = 0;
  std::uint32_t length = 0;
  std::uint32_t flags_length = 0;  // the characters between "%" and conv
  Directive d;
};

// A format cut into pieces, for the copy of the text it was made from.
struct ParsedFormat {
  std::string text;
  std::vector<Piece> pieces;
};

void add_literal(ParsedFormat& p, std::size_t begin, std::size_t length) {
  if (length == 0) return;  // nothing to add, and no room asked for
  Piece piece;
  piece.begin = static_cast<std::uint32_t>(begin);
  piece.length = static_cast<std::uint32_t>(length);
  p.pieces.push_back(piece);
}

void parse_format(ParsedFormat& p, std::string_view format) {
  p.text.assign(format.data(), format.size());
  p.pieces.clear();
  const std::string& text = p.text;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t percent = text.find('%', i);
    if (percent == std::string::npos) percent = n;
    add_literal(p, i, percent - i);
    if (percent == n) break;
    std::size_t end = percent + 1;
    while (end < n && is_directive_char(text[end])) ++end;
    if (end == n) {  // the format ends inside the directive: as it stands
      add_literal(p, percent, n - percent);
      break;
    }
    Piece piece;
    piece.conv = text[end];
    piece.begin = static_cast<std::uint32_t>(percent);
    piece.length = static_cast<std::uint32_t>(end + 1 - percent);
    piece.flags_length = static_cast<std::uint32_t>(end - percent - 1);
    piece.d = parse_directive(std::string_view(text.data() + percent + 1, piece.flags_length));
    p.pieces.push_back(piece);
    i = end + 1;
  }
}

// Buffers up to this size are kept from call to call.
constexpr std::size_t kKeepBytes = 1 << 16;

// The last format read, kept cut into pieces: a printf per line reads the
// same format every time. A nested call (through a value's fetch) finds it
// taken and reads its format into one of its own.
ParsedFormat g_last_format;
bool g_last_format_taken = false;

struct FormatInUse {
  ParsedFormat own;
  ParsedFormat* format;
  bool took = false;
  explicit FormatInUse(std::string_view text) {
    if (!g_last_format_taken) {
      g_last_format_taken = took = true;
      format = &g_last_format;
      if (text.size() == format->text.size() && std::memcmp(text.data(), format->text.data(), text.size()) == 0) return;
    } else {
      format = &own;
    }
    parse_format(*format, text);
  }
  ~FormatInUse() {
    if (!took) return;
    g_last_format_taken = false;
    // a huge format's copy is not kept for the rest of the run
    if (g_last_format.text.capacity() > kKeepBytes) g_last_format = ParsedFormat{};
  }
  FormatInUse(const FormatInUse&) = delete;
  FormatInUse& operator=(const FormatInUse&) = delete;
};

// The result is built in a buffer kept from the last call, so a printf per
// line allocates nothing; a nested call finds it taken (moved out) and
// starts with an empty one. A huge result's buffer is not kept.
std::string g_spare_text;

}  // namespace

FormattedText::FormattedText() : text(std::move(g_spare_text)) { text.clear(); }

FormattedText::~FormattedText() {
  if (text.capacity() <= kKeepBytes) g_spare_text = std::move(text);
}

void format_stack(FormattedText& out, ScalarValue* target, Count first, Count last) {
  // built aside: the target may be the format or one of the arguments, and
  // the pieces point into their own copy of the format
  Count next = first;
  FormatInUse in_use(scalar_view(argument(next, last)));
  const ParsedFormat& format = *in_use.format;
  const char* text = format.text.data();
  Builder b{target, out.text};
  b.text.clear();
  std::string glob_text;
  for (const Piece& piece : format.pieces) {
    const Directive& d = piece.d;
    switch (piece.conv) {
      case '\0':
        b.ensure_room(piece.length);
        b.text.append(text + piece.begin, piece.length);
        break;
      case 'd':
      case 'D': {
        double value = scalar_number(argument(next, last));
        std::int64_t v = piece.conv == 'D' || d.is_long || width_is_wide() ? std::int64_t{static_cast<std::int32_t>(double_to_u32(value))}
                                                                            : std::int64_t{double_to_i16_wrapped(value)};
        put_integer(b, d, 'd', v < 0, static_cast<std::uint64_t>(v < 0 ? -v : v));
        break;
      }
      case 'o':
      case 'u':
      case 'x':
      case 'O':
      case 'X': {
        double value = scalar_number(argument(next, last));
        bool wide = piece.conv == 'O' || piece.conv == 'X' || d.is_long || width_is_wide();
        std::uint32_t v = double_to_u32(value);
        if (!wide) v &= 0xFFFF;
        put_integer(b, d, piece.conv == 'O' ? 'o' : piece.conv, false, v);
        break;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'E':
      case 'G':
        put_float(b, d, piece.conv, scalar_number(argument(next, last)));
        break;
      case 'c': {
        const char byte = static_cast<char>(double_to_i16_wrapped(scalar_number(argument(next, last))));
        pad_out(b, std::string_view(&byte, 1), d, false, 0);
        break;
      }
      case 's':
        put_string(b, d, piece.flags_length == 0, argument_text(argument(next, last), glob_text));
        break;
      case '%':
        b.ensure_room(1);
        b.text += '%';
        break;
      default:  // no argument, and the directive copied as it stands
        b.ensure_room(piece.length);
        b.text.append(text + piece.begin, piece.length);
    }
  }
}

void sprintf_stack(ScalarValue* target, Count first, Count last) {
  FormattedText out;
  format_stack(out, target, first, last);
  scalar_set_bytes(target, out.text.data(), static_cast<std::uint32_t>(out.text.size()));
  set_magic(target);
}

Count do_sprintf(EvalFrame& f) {
  if (!f.target || scalar_is_shared(f.target)) f.target = node_result(f.node);
  sprintf_stack(f.target, count_of(std::int64_t{f.marks[0]} + 1), f.marks[1]);
  return exit_normal(f);
}
