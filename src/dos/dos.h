// dos/dos.h: the services the interpreter provides where the system it was
// made for had none: here, the expansion of file-name patterns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Argument expansion. A line is split into words (blanks separate them;
// quotes group and are dropped; a backslash before a quote gives the quote),
// and every word with "*", "?", "[" or "{" outside quotes is a pattern:
// it becomes the names of the regular files of its directory that match,
// sorted by unsigned bytes, or stays as it is when none matches. Names
// beginning with "." are never listed. The directory part ends at the last
// "/". Matching is case-sensitive; "[...]" sets ("^" negates, "x-y" ranges)
// and "{a,b}" alternatives (the longest that matches is kept, with no
// second try) are understood, with Shift-JIS characters as units.
//
// A "[" or "{" without its closing bracket stops the expansion of the line:
// "xargs: Missing ].\r\n" or "xargs: Missing }.\r\n" goes to standard
// error and the line gives no names (the script goes on).
struct ExpandedWord {
  std::string text;
  bool pattern = false;
};
std::vector<ExpandedWord> expand_split_words(std::string_view line);
std::vector<std::string> expand_word(const std::string& word);
// Every word of the line, each expanded, in order.
std::vector<std::string> expand_line(std::string_view line);
// Whether the name matches the name pattern (no directory part).
bool expand_match(std::string_view name, std::string_view pattern);
