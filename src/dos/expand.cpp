// dos/expand.cpp: file-name pattern expansion: the word splitter, the
// matcher and the directory walk behind the glob operator. Everything runs
// in-process: no shell and no helper program ever sees a pattern or a
// name, so blanks, quotes and shell characters in names are plain bytes.
//
// The matcher's states are (pattern position, name position); braces keep
// their one choice, so the answer for a state never changes and a table
// of answered states keeps "*"-heavy patterns polynomial.
#include "dos/dos.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "values/values.h"

namespace {

// A pattern with an unclosed "[" or "{": the expansion stops and gives
// nothing, after the message the expansion program of the system wrote.
struct BadPattern {
  const char* message;
};

[[noreturn]] void expansion_failure(const char* message) { throw BadPattern{message}; }

bool valid_second(unsigned char byte) { return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC); }

// The character at i (a lead byte with a valid second byte is one 16-bit
// code) and its width.
std::uint16_t char_at(std::string_view s, std::size_t i, std::size_t* width) {
  auto b = static_cast<unsigned char>(s[i]);
  if (sjis_is_lead(b) && i + 1 < s.size() && valid_second(static_cast<unsigned char>(s[i + 1]))) {
    *width = 2;
    return static_cast<std::uint16_t>((b << 8) | static_cast<unsigned char>(s[i + 1]));
  }
  *width = 1;
  return b;
}

// Where the "]" of a set opening at `open` ("[" itself) is; npos when the
// pattern ends first.
std::size_t set_end(std::string_view p, std::size_t open) {
  std::size_t i = open + 1;
  while (i < p.size()) {
    std::size_t w = 0;
    std::uint16_t c = char_at(p, i, &w);
    if (c == ']') return i;
    i += w;
  }
  return std::string_view::npos;
}

std::size_t brace_end(std::string_view p, std::size_t open) {
  std::size_t i = open + 1;
  while (i < p.size()) {
    std::size_t w = 0;
    if (char_at(p, i, &w) == '}') return i;
    i += w;
  }
  return std::string_view::npos;
}

// An unclosed set or brace is refused before any name is tried, so the
// outcome does not depend on what the directory holds.
void check_pattern(std::string_view p) {
  for (std::size_t i = 0; i < p.size();) {
    std::size_t w = 0;
    std::uint16_t c = char_at(p, i, &w);
    if (c == '[') {
      std::size_t end = set_end(p, i);
      if (end == std::string_view::npos) expansion_failure("Missing ].\r\n");
      i = end + 1;
    } else if (c == '{') {
      std::size_t end = brace_end(p, i);
      if (end == std::string_view::npos) expansion_failure("Missing }.\r\n");
      i = end + 1;
    } else {
      i += w;
    }
  }
}

struct Matcher {
  std::string_view name;
  std::string_view pattern;
  std::vector<std::int8_t> known;  // -1 not yet answered, else 0 or 1

  bool at(std::size_t pi, std::size_t ni) {
    std::int8_t& slot = known[pi * (name.size() + 1) + ni];
    if (slot < 0) slot = step(pi, ni) ? 1 : 0;
    return slot == 1;
  }

  bool step(std::size_t pi, std::size_t ni) {
    if (pi >= pattern.size()) return ni >= name.size();
    std::size_t pw = 0;
    std::uint16_t pc = char_at(pattern, pi, &pw);
    if (pc == '*') {
      for (std::size_t k = ni;;) {
        if (at(pi + pw, k)) return true;
        if (k >= name.size()) return false;
        std::size_t nw = 0;
        char_at(name, k, &nw);
        k += nw;
      }
    }
    if (pc == '{') return alternatives(pi, ni);
    if (ni >= name.size()) return false;
    std::size_t nw = 0;
    std::uint16_t nc = char_at(name, ni, &nw);
    if (pc == '?') return at(pi + pw, ni + nw);
    if (pc == '[') {
      std::size_t end = set_end(pattern, pi);
      return in_set(pi + 1, end, nc) && at(end + 1, ni + nw);
    }
    return pc == nc && at(pi + pw, ni + nw);
  }

  bool in_set(std::size_t i, std::size_t end, std::uint16_t c) {
    bool negated = false;
    std::size_t w = 0;
    if (i < end && char_at(pattern, i, &w) == '^') {
      negated = true;
      i += w;
    }
    bool found = false;
    while (i < end) {
      std::uint16_t low = char_at(pattern, i, &w);
      i += w;
      std::uint16_t high = low;
      std::size_t dash_width = 0;
      // "x-y" is a range; a "-" just before "]" is an ordinary member
      if (i < end && char_at(pattern, i, &dash_width) == '-' && i + dash_width < end) {
        high = char_at(pattern, i + dash_width, &w);
        i += dash_width + w;
      }
      if (c >= low && c <= high) found = true;
    }
    return found != negated;
  }

  // The longest alternative that matches here is kept; matching goes on
  // after "}" from its end, and no shorter one is tried if that fails.
  bool alternatives(std::size_t open, std::size_t ni) {
    if (ni >= name.size()) return false;
    std::size_t end = brace_end(pattern, open);
    std::size_t best = 0;
    bool any = false;
    std::size_t i = open + 1;
    while (i <= end) {
      std::size_t stop = i;
      std::size_t w = 0;
      while (stop < end && char_at(pattern, stop, &w) != ',') stop += w;
      std::string_view alternative = pattern.substr(i, stop - i);
      if (name.substr(ni, alternative.size()) == alternative && (!any || alternative.size() > best)) {
        best = alternative.size();
        any = true;
      }
      i = stop + 1;
    }
    return any && at(end + 1, ni + best);
  }
};

// The last "/" outside double-byte characters, or npos.
std::size_t last_separator(std::string_view w) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i < w.size();) {
    std::size_t width = 0;
    if (char_at(w, i, &width) == '/') found = i;
    i += width;
  }
  return found;
}

}  // namespace

bool expand_match(std::string_view name, std::string_view pattern) {
  try {
    check_pattern(pattern);
  } catch (const BadPattern&) {
    return false;
  }
  Matcher m{name, pattern, std::vector<std::int8_t>((pattern.size() + 1) * (name.size() + 1), -1)};
  return m.at(0, 0);
}

std::vector<ExpandedWord> expand_split_words(std::string_view line) {
  std::size_t end = line.find_first_of(std::string_view("\r\0", 2));
  if (end != std::string_view::npos) line = line.substr(0, end);
  std::vector<ExpandedWord> words;
  std::size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    if (i >= line.size()) break;
    ExpandedWord word;
    char quote = 0;
    while (i < line.size() && (quote || !blank(line[i]))) {
      char c = line[i];
      if (sjis_is_lead(static_cast<unsigned char>(c)) && i + 1 < line.size()) {
        word.text.append(line.substr(i, 2));
        i += 2;
      } else if (quote) {
        if (c == quote) {
          quote = 0;
        } else {
          word.text.push_back(c);
        }
        ++i;
      } else if (c == '\'' || c == '"') {
        quote = c;
        ++i;
      } else if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\'')) {
        word.text.push_back(line[i + 1]);
        i += 2;
      } else {
        if (c == '*' || c == '?' || c == '[' || c == '{') word.pattern = true;
        word.text.push_back(c);
        ++i;
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::vector<std::string> expand_word(const std::string& word) {
  std::size_t cut = last_separator(word);
  std::string prefix = cut == std::string::npos ? std::string() : word.substr(0, cut + 1);
  std::string_view pattern = std::string_view(word).substr(prefix.size());
  check_pattern(pattern);
  std::vector<std::string> found;
  std::vector<PlatDirEntry> entries;
  int saved = plat_error();
  // a directory that cannot be listed simply matches nothing
  if (plat_list_directory(prefix.empty() ? "." : prefix.c_str(), true, &entries)) {
    for (const PlatDirEntry& e : entries) {
      if (!e.regular || e.name.empty() || e.name[0] == '.') continue;
      if (expand_match(e.name, pattern)) found.push_back(prefix + e.name);
    }
  }
  plat_set_error(saved);
  if (found.empty()) return {word};
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::string> expand_line(std::string_view line) {
  std::vector<std::string> result;
  try {
    for (ExpandedWord& w : expand_split_words(line)) {
      if (!w.pattern) {
        result.push_back(std::move(w.text));
        continue;
      }
      for (std::string& name : expand_word(w.text)) result.push_back(std::move(name));
    }
  } catch (const BadPattern& bad) {
    // The script goes on: the glob gives no names, as when the separate
    // expansion program of the system stopped at such a pattern.
    emit_warning_text(std::string("xargs: ") + bad.message);
    result.clear();
  }
  return result;
}
