// lexer/pattern_constant.cpp: the constant of a pattern, the string every
// match must contain that the operator checks with a fast search before it
// runs the matcher: taken from a fixed pattern's text, or chosen from the
// compiled program's start and required literals.
#include <cstring>

#include "chars.h"
#include "lexer/lexer.h"
#include "lexer/scan.h"
#include "regex/regex.h"
#include "values/values.h"

namespace {
// A usefulness count every new pattern constant starts with.
constexpr std::uint32_t kConstantUsefulness = 100;
}  // namespace

// Walks the text from the left, unescaping as it goes, and stops at the first item that is no
// plain character or may be absent; what lies before it becomes the constant. "ab+c" gives "ab",
// "ab*c" gives "a", and "a\.b" gives "a.b" with kAll set.
void scan_extract_constant(PatternOp* pattern, const char* text, std::int32_t length) {
  // an alternation leaves no string every match must hold
  for (std::int32_t i = 0; i < length; ++i) {
    if (scan_pair_at(text, i, length)) {
      ++i;
      continue;
    }
    // Even an escaped or bracketed "|" gives up here: going without a constant is harmless, while
    // a wrong one would reject real matches.
    if (text[i] == '|') return;
  }
  std::int32_t skip = length > 0 && text[0] == '^' ? 1 : 0;
  ScalarValue* constant = scalar_make(text + skip, static_cast<std::uint32_t>(length - skip));
  constant->usefulness = kConstantUsefulness;
  char* d = constant->buffer;
  std::int32_t n = constant->length;
  // may the character ending before `j` be absent?
  auto optional_before = [&](std::int32_t j) {
    // "+" and "{2}" are left out because they still need the character once; "x{0,3}" can match
    // without any x.
    return j < n && (d[j] == '*' || d[j] == '?' || (d[j] == '{' && j + 1 < n && d[j + 1] == '0'));
  };
  std::int32_t k = 0;
  bool stopped = false;
  while (k < n) {
    const int c = static_cast<unsigned char>(d[k]);
    if (scan_pair_at(d, k, n)) {
      if (optional_before(k + 2)) {
        stopped = true;
        break;
      }
      k += 2;
      continue;
    }
    // The zero test is needed because strchr also finds the set's terminator. A "{" with no digit
    // after it is an ordinary character.
    if ((c != 0 && std::strchr(".[$()|+^", c)) || (c == '{' && k + 1 < n && is_digit(d[k + 1]))) {
      stopped = true;
      break;
    }
    if (c == '\\') {
      if (k + 1 >= n || (d[k + 1] != 0 && std::strchr("wWbB0123456789sSdDlLuUExc", d[k + 1]))) {
        stopped = true;
        break;
      }
      // Closing the gap puts the escaped character at k, already past the metacharacter test, so
      // "\." counts as a plain dot.
      std::memmove(d + k, d + k + 1, static_cast<std::size_t>(n - k - 1));
      d[--n] = '\0';
      switch (d[k]) {
        case 'n': d[k] = '\n'; break;
        case 't': d[k] = '\t'; break;
        case 'f': d[k] = '\f'; break;
        case 'r': d[k] = '\r'; break;
        case 'e': d[k] = '\033'; break;
        case 'a': d[k] = '\007'; break;
        default: break;
      }
      if (scan_pair_at(d, k, n)) {
        if (optional_before(k + 2)) {
          stopped = true;
          break;
        }
        k += 2;
        continue;
      }
    }
    if (optional_before(k + 1)) {
      stopped = true;
      break;
    }
    ++k;
  }
  // Nothing was collected, as with ".*x", so the pattern keeps its former constant and flags.
  if (k == 0) {
    scalar_free(constant);
    return;
  }
  const bool whole = !stopped && k == n;
  d[k] = '\0';
  constant->length = static_cast<StrLen>(k);
  scalar_free(pattern->constant);
  pattern->constant = constant;
  // The field is a signed byte, so a length of 200 is stored as 127; constant->length keeps the
  // full value.
  pattern->constant_length = static_cast<std::int8_t>(k > 127 ? 127 : k);
  if (whole) pattern->flags |= pattern_flag::kAll;
  if (!skip) pattern->flags |= pattern_flag::kScanFirst;
}

void scan_fixed_constant(PatternOp* pattern, const char* text, std::int32_t length) {
  scan_drop_constant(pattern);
  // Copied after the drop, so restoring it brings back a null constant and not a freed one.
  const PatternOp before = *pattern;
  scan_extract_constant(pattern, text, length);
  constexpr std::uint16_t kBoth = pattern_flag::kAll | pattern_flag::kScanFirst;
  if ((pattern->flags & kBoth) == kBoth) return;
  // with fold no constant is taken from the text
  if (pattern->flags & pattern_flag::kFold) {
    scalar_free(pattern->constant);
    *pattern = before;
  }
}

void scan_choose_constant(PatternOp* pattern) {
  if (!pattern->regex) return;
  ScalarValue* start = pattern->regex->start_literal;
  ScalarValue** must_slot = &pattern->regex->must_literal;
  ScalarValue* must = *must_slot;
  const bool anchored = (pattern->regex->anchoring & anchoring_flag::kLineStart) != 0;
  if (!pattern->constant && start && (!must || anchored)) {
    if (!anchored)
      pattern->flags |= pattern_flag::kScanFirst;
    else if (pattern->flags & pattern_flag::kFold)
      return;
    // Duplicated because the regex keeps its start literal, whereas the required literal is moved
    // out and its slot cleared, leaving one owner.
    pattern->constant = scalar_duplicate(start);
    return;
  }
  if (!must) return;
  ScalarValue* constant = pattern->constant;
  if (constant && constant->length == must->length &&
      std::memcmp(scalar_string(constant), scalar_string(must), must->length) == 0) {
    // Equal strings need only one copy; clearing the pattern's own here makes the test below take
    // the regex's.
    if (pattern->flags & pattern_flag::kScanFirst) {
      scalar_free(constant);
      pattern->constant = nullptr;
    } else {
      scalar_free(must);
      *must_slot = nullptr;
      return;
    }
  }
  constant = pattern->constant;
  // A constant without kScanFirst, such as one taken after "^", is never replaced, however long
  // the required literal is.
  if (!constant || ((pattern->flags & pattern_flag::kScanFirst) && constant->length < must->length)) {
    scalar_free(constant);
    pattern->constant = must;
    *must_slot = nullptr;
    pattern->flags |= pattern_flag::kScanFirst;
  }
}
