// regex/regex.h: the pattern operators' record (PatternOp) and, as they
// land, the regular-expression compiler, matcher and fast substring search.
#pragma once

#include <cstdint>

#include "skua.h"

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

// Services of the compiler and the fast search that the scanners call while
// compiling fixed patterns. Installed by the regex subsystem; while unset,
// fixed patterns are left uncompiled (no regex, no search table).
struct RegexServices {
  RegexProgram* (*compile)(const char* text, std::int32_t length, bool fold) = nullptr;
  // Prepares the fast-search table of a constant (with case folding).
  void (*prepare_search)(ScalarValue* constant, bool fold) = nullptr;
  // The compiled program's hints: start string, must-have string, anchoring.
  ScalarValue* (*start_string)(RegexProgram* program) = nullptr;
  ScalarValue** (*must_string)(RegexProgram* program) = nullptr;  // the program's slot; may be nulled
  bool (*anchored)(RegexProgram* program) = nullptr;
  void (*free_program)(RegexProgram* program) = nullptr;
};
extern RegexServices g_regex_services;
