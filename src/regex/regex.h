// regex/regex.h: the pattern operators' record (PatternOp), the regular
// expression compiler and its byte program (RegexProgram), the backtracking
// matcher, and the fast substring search with its study tables. The
// operators that run patterns (match, split, study, substitution) are
// declared in regex/pattern_ops.h: they evaluate their operands, this
// engine below them does not.
#pragma once

#include <cstdint>
#include <string>

#include "skua.h"
#include "widths.h"


namespace pattern_flag {
constexpr std::uint16_t kUsed = 0x0001;        // a one-shot pattern has matched since reset
constexpr std::uint16_t kOnce = 0x0002;        // ?...?; on a split: fill the array in list context too
constexpr std::uint16_t kScanFirst = 0x0004;   // the constant may stand anywhere
constexpr std::uint16_t kAll = 0x0008;         // the constant is the whole pattern
constexpr std::uint16_t kSkipWhite = 0x0010;   // split skips leading white space
constexpr std::uint16_t kFold = 0x0020;        // /i
constexpr std::uint16_t kConstReplacement = 0x0040;
constexpr std::uint16_t kKeep = 0x0080;        // /o
constexpr std::uint16_t kGlobal = 0x0100;      // /g
}  // namespace pattern_flag

struct PatternOp {
  PatternOp* next = nullptr;          // the next pattern of the same package
  RegexProgram* regex = nullptr;      // compiled expression; null until compiled
  ExprNode* replacement = nullptr;    // substitution: the replacement; split: the array
  ExprNode* runtime = nullptr;        // yields the pattern text at each use
  ScalarValue* constant = nullptr;    // every match contains it; usefulness in its payload
  std::uint16_t flags = 0;
  std::int8_t constant_length = 0;    // bytes compared at the start without scan-first
};

// ---------------------------------------------------------------------------
// The byte program.
//
// Byte 0 is kRegexMarker; nodes follow, each an op byte at an odd offset, a
// signed 16-bit little-endian next offset (from the op byte; 0 = none) and
// an operand. A filler byte pads the program so that every op byte lands on
// an odd offset; a node that contains another node finds it four bytes
// after its own op byte. Multi-byte fields are read and written byte by
// byte, never through a cast pointer.

enum RxOp : std::uint8_t {
  RX_END = 0,
  RX_LINE_START = 1,
  RX_LINE_END = 2,
  RX_ANY_CHAR = 3,
  RX_CHAR_CLASS = 4,
  RX_REPEAT_N_M = 5,     // 16-bit minimum, 16-bit maximum (0 = no limit), filler, node
  RX_ALTERNATIVE = 6,    // filler, first node of this alternative
  RX_LOOP_BACK = 7,
  RX_LITERAL = 8,        // length byte (1..127), the bytes, a zero byte
  RX_EMPTY = 9,
  RX_REPEAT_ANY = 10,    // filler, node
  RX_REPEAT_SOME = 11,   // filler, node
  RX_WORD_CHAR = 12,
  RX_NONWORD_CHAR = 13,
  RX_WORD_BOUNDARY = 14,
  RX_NOT_BOUNDARY = 15,
  RX_SPACE_CHAR = 16,
  RX_NONSPACE_CHAR = 17,
  RX_DIGIT_CHAR = 18,
  RX_NONDIGIT_CHAR = 19,
  RX_BACKREF = 20,       // 16-bit group number
  RX_GROUP_OPEN = 21,    // 16-bit group number
  RX_GROUP_CLOSE = 22,   // 16-bit group number
};

constexpr std::uint8_t kRegexMarker = 156;
constexpr std::uint8_t kRegexFiller = 127;
// A program of more bytes than the mode's limit (g_width.regex_program_limit,
// 32,766 in the default mode) is "regexp too big".

// Class list bytes (the operand of RX_CHAR_CLASS): a first byte, entries, an
// end byte. Codes are two bytes, high byte first; a single-byte character
// has a high byte of 0.
namespace class_byte {
constexpr std::uint8_t kPlain = 0x00;
constexpr std::uint8_t kNegated = 0x83;
constexpr std::uint8_t kSingle = 0x80;  // followed by one code
constexpr std::uint8_t kRange = 0x81;   // followed by two codes, both ends included
constexpr std::uint8_t kEnd = 0x82;
}  // namespace class_byte

namespace anchoring_flag {
constexpr std::uint8_t kLineStart = 0x01;  // a match can only start at the start of a line
constexpr std::uint8_t kSkipRuns = 0x02;   // leading one-or-more repeat: try only the first of a run
constexpr std::uint8_t kImplicit = 0x04;   // the line anchor came from a leading ".*"
}  // namespace anchoring_flag

// A compiled expression: search hints, the positions of the last match, and
// the byte program. One allocation holds the record and the program; the
// group arrays, the pattern copy, the subject copy and the two literals are
// separate blocks it owns.
struct ProgramFacts;

struct RegexProgram {
  // Group 0 is the whole match; a group that took no part has null entries.
  // Both arrays hold group_count + 1 entries.
  const char** group_starts = nullptr;
  const char** group_ends = nullptr;
  ScalarValue* start_literal = nullptr;      // every match begins with it; may be fast-compiled
  const std::uint8_t* start_class = nullptr; // first node, when a class usable to find starts
  ScalarValue* must_literal = nullptr;       // every match contains it; usefulness count in it
  Count must_offset = -1;                    // distance from match start to must_literal; -1 varies
  StrLen min_length = 0;                     // shortest possible match in bytes
  // A lower bound on a match's length that also counts the nodes of
  // varying width (".", a class, a repeat of one of them), each at least
  // one byte: at or above min_length. The substitution rewrites in place
  // when its constant replacement is not longer.
  StrLen shortest_match = 0;
  StrLen pattern_length = 0;
  char* pattern_text = nullptr;              // private, zero-terminated copy for messages
  char* subject_copy = nullptr;              // a copy of the subject owned by the program
  std::uint32_t subject_copy_size = 0;       // bytes of the block at subject_copy
  // Counts the texts written into subject_copy: the block is reused from
  // match to match, so an unchanged address does not say that it still
  // holds the same text, an unchanged count does.
  std::uint32_t copy_serial = 0;
  const char* subject_begin = nullptr;       // the text the group positions point into
  const char* subject_end = nullptr;
  std::uint8_t anchoring = 0;
  std::uint8_t fold_case = 0;
  // Set by each regex_exec: true when this call's success put the positions
  // into a subject_copy it made (or reused because the subject already was
  // that copy); false otherwise, so a stale copy of an earlier call is never
  // mistaken for this match's text.
  bool copy_made = false;
  // Sixteen bits (not eight) so that a pattern of more than 255 groups can
  // neither wrap its group count nor index outside the group arrays.
  std::uint16_t last_group = 0;              // highest group that closed in the last match
  std::uint16_t group_count = 0;
  std::int32_t program_size = 0;             // bytes at program, marker included
  std::uint8_t* program = nullptr;           // points just behind the record
  // The links too long for a node's 16-bit next offset (only a program past
  // 32,767 bytes, which wide mode allows, has any): pairs of the node's
  // offset in the program and its next offset, sorted by node; such a
  // node's own field holds rx::kLongLink.
  std::int32_t* long_links = nullptr;
  std::int32_t long_link_count = 0;
  // What the matcher has learnt of the program (its start filter, class
  // tables, shape): made by the first regex_exec that needs it, owned.
  ProgramFacts* facts = nullptr;
};

// What the compiler and the matcher read of the rest of the interpreter.
// The lexer sets uses_study when the script holds `study`; start-up sets
// ampersand_seen after compilation when the script reads $&, $` or $'.
// Multi-line matching ($*) is read from g_magic.multiline.
struct RegexSettings {
  bool uses_study = false;
  bool ampersand_seen = false;
  // Test aid: compile without the search hints (no start literal or class,
  // no required literal, no anchoring, minimum length 0) and match without
  // the matcher's own short cuts (start filters, the lone-repeat path), so
  // that results can be compared with and without them.
  bool hints_disabled = false;
};
extern RegexSettings g_regex;

// Compiles the pattern bytes [start, end) (not necessarily zero-terminated;
// rewritten while compiling, restored before returning). Errors are fatal
// errors ("/%s/: ..." with the pattern, or the count messages).
RegexProgram* regex_compile(char* start, char* end, bool fold);
void regex_free(RegexProgram* program);

// Runs the program over [search_start, subject_end); "^" and the previous
// byte are judged relative to subject_begin. A match must end at or after
// search_start + minimum_end_offset. `studied` is the subject's scalar when
// it is studied and the search starts at subject_begin, else null. With
// safe_base the caller keeps the subject unchanged while the positions are
// used, so no private copy is made. On success group_starts/ends (and
// subject_begin/end when a copy was made) describe the match.
// `previous_byte`, when 0..255, replaces the byte before the search start
// that "^" and "\b" judge by (an in-place rewrite may already have
// overwritten that byte); -1 reads it from the text as usual.
bool regex_exec(RegexProgram* program, const char* search_start, const char* subject_end,
                const char* subject_begin, std::int32_t minimum_end_offset, ScalarValue* studied,
                bool safe_base, std::int32_t previous_byte = -1);

// Test aid: a readable listing of the program and its hints, one node per
// line, e.g. "1: LITERAL \"abc\" (next 9)".
std::string regex_dump(const RegexProgram* program);

// ---------------------------------------------------------------------------
// Fast substring search.
//
// A compiled search string is a scalar whose buffer holds the needle, its
// zero byte and right behind it a 256-entry skip table of 8-bit entries;
// string flags kFastSearch (compiled), kFastFolded (case-insensitive),
// kFastAnchoredEnd (the needle can only stand at the end of the subject);
// `rare` is the needle's rarest byte and `state` its position in the needle
// (the rarest byte is chosen among positions 0-254, so the position fits
// the 8-bit field and never reads as the freed-record mark 255);
// `usefulness` is the matcher's usefulness count.

// Builds the skip table and picks the rarest byte.
void fast_compile(ScalarValue* needle, bool fold);
// Position of the needle in [begin, end), or null. A needle never matches
// starting on the second byte of a double-byte character.
const char* fast_search(const char* begin, const char* end, ScalarValue* needle);
// Finds the needle in the studied scalar through the study tables.
const char* studied_search(ScalarValue* studied, ScalarValue* needle);
const char* range_search(const char* begin, const char* end, const char* needle, const char* needle_end);
const char* range_search_back(const char* begin, const char* end, const char* needle, const char* needle_end);
const char* text_search(const char* text, const char* needle);
// Copies [source, end) to destination up to an unescaped delimiter ("\d"
// copies d alone, "\\" copies both), zero-terminates it, and returns the
// source position reached; *copied receives the bytes written.
const char* copy_till(char* destination, const char* source, const char* end, int delimiter, std::int32_t* copied);

// The ASCII case swap shared by the compiler, the search and `study`.
unsigned char fold_byte(unsigned char byte);

// The study tables: one subject at a time. The studied scalar is held by
// reference, so it cannot be freed while the tables describe it.
struct StudyTables {
  ScalarValue* subject = nullptr;   // the studied scalar, or null
  std::int16_t first[256] = {};     // position of each byte's first occurrence, -1 absent
  std::int16_t* next = nullptr;     // per position: distance to the next same byte
  std::int32_t capacity = -1;       // entries at next; -1 before the first study
};
extern StudyTables g_study;

// `study`: returns 0 for an empty subject, else 1. The previous subject
// loses its studied flag. A subject longer than 32,767 bytes is left
// unstudied (the 16-bit entries cannot describe it): searches then take the
// ordinary path, with the same results. `fold_seen` adds the other case of
// each letter to the first-occurrence table.
int study_subject(ScalarValue* subject, bool fold_seen);
// Forgets the studied subject (program end, or a test reset).
void study_release();
