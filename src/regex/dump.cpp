// regex/dump.cpp: a readable listing of a compiled program, one node per
// line in program order: "<offset>: <NAME> [operand] (next <offset>)",
// the next offset shown as the absolute offset it leads to (0: none).
// Fillers are not listed. A test aid; it reads the program defensively and
// stops at the first byte that is not a node.
#include <cstdio>
#include <string>

#include "regex/regex.h"
#include "regex/regex_internal.h"

namespace {

const char* const kOpNames[] = {
    "END",          "LINE_START",    "LINE_END",      "ANY_CHAR",     "CHAR_CLASS",   "REPEAT_N_M",
    "ALTERNATIVE",  "LOOP_BACK",     "LITERAL",       "EMPTY",        "REPEAT_ANY",   "REPEAT_SOME",
    "WORD_CHAR",    "NONWORD_CHAR",  "WORD_BOUNDARY", "NOT_BOUNDARY", "SPACE_CHAR",   "NONSPACE_CHAR",
    "DIGIT_CHAR",   "NONDIGIT_CHAR", "BACKREF",       "GROUP_OPEN",   "GROUP_CLOSE",
};
constexpr int kOpCount = static_cast<int>(sizeof kOpNames / sizeof kOpNames[0]);

void append_hex(std::string& out, unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x%0*X", digits, value);
  out += buffer;
}

// A literal byte: printable ASCII as itself (quote and backslash escaped).
void append_literal_byte(std::string& out, unsigned char b) {
  if (b == '"' || b == '\\') {
    out += '\\';
    out += static_cast<char>(b);
  } else if (b >= 0x20 && b < 0x7F) {
    out += static_cast<char>(b);
  } else {
    append_hex(out, b, 2);
  }
}

// A class code: a printable single-byte character as itself, other single
// bytes as \xHH, double-byte codes as \xHHHH.
void append_code(std::string& out, unsigned code) {
  if (code > 0x20 && code < 0x7F && code != '\\' && code != '-' && code != ']')
    out += static_cast<char>(code);
  else
    append_hex(out, code, code > 0xFF ? 4 : 2);
}

unsigned code_at(const std::uint8_t* p) { return static_cast<unsigned>((p[0] << 8) | p[1]); }

// Appends the class list starting at p; returns its size, or -1 when it is
// malformed or runs past `limit`.
std::int32_t append_class(std::string& out, const std::uint8_t* p, const std::uint8_t* limit) {
  const std::uint8_t* q = p;
  if (q >= limit) return -1;
  out += '[';
  if (*q == class_byte::kNegated) out += '^';
  else if (*q != class_byte::kPlain) return -1;
  ++q;
  bool first = true;
  for (;;) {
    if (q >= limit) return -1;
    if (*q == class_byte::kEnd) {
      ++q;
      break;
    }
    if (!first) out += ' ';
    first = false;
    if (*q == class_byte::kSingle && q + 3 <= limit) {
      append_code(out, code_at(q + 1));
      q += 3;
    } else if (*q == class_byte::kRange && q + 5 <= limit) {
      append_code(out, code_at(q + 1));
      out += '-';
      append_code(out, code_at(q + 3));
      q += 5;
    } else {
      return -1;
    }
  }
  out += ']';
  return static_cast<std::int32_t>(q - p);
}

}  // namespace

std::string regex_dump(const RegexProgram* program) {
  std::string out;
  if (!program || !program->program || program->program_size < 1) return out;
  const std::uint8_t* base = program->program;
  const std::uint8_t* limit = base + program->program_size;
  std::int32_t at = 1;
  while (at < program->program_size) {
    const std::uint8_t* node = base + at;
    if (*node == kRegexFiller && (at & 1) == 0) {
      ++at;
      continue;
    }
    out += std::to_string(at);
    out += ": ";
    const std::uint8_t op = *node;
    if (op >= kOpCount || at + rx::kNodeHeader > program->program_size) {
      out += "?? ";
      out += std::to_string(op);
      out += '\n';
      break;
    }
    out += kOpNames[op];
    std::int32_t size = rx::kNodeHeader;
    bool bad = false;
    switch (op) {
      case RX_CHAR_CLASS: {
        out += ' ';
        const std::int32_t n = append_class(out, node + 3, limit);
        if (n < 0) bad = true;
        else size += n;
        break;
      }
      case RX_REPEAT_N_M:
        if (at + 8 > program->program_size) {
          bad = true;
          break;
        }
        out += " {" + std::to_string(rx::read_u16(node + 3)) + "," + std::to_string(rx::read_u16(node + 5)) + "}";
        size = 8;
        break;
      case RX_ALTERNATIVE:
      case RX_REPEAT_ANY:
      case RX_REPEAT_SOME:
        size = rx::kContainedNode;
        break;
      case RX_LITERAL: {
        if (at + 4 > program->program_size) {
          bad = true;
          break;
        }
        const std::int32_t n = node[3];
        if (at + 5 + n > program->program_size) {
          bad = true;
          break;
        }
        out += " \"";
        for (std::int32_t i = 0; i < n; ++i) append_literal_byte(out, node[4 + i]);
        out += '"';
        size = 5 + n;
        break;
      }
      case RX_BACKREF:
      case RX_GROUP_OPEN:
      case RX_GROUP_CLOSE:
        if (at + 5 > program->program_size) {
          bad = true;
          break;
        }
        out += ' ' + std::to_string(rx::read_u16(node + 3));
        size = 5;
        break;
      default:
        break;
    }
    if (bad) {
      out += " ??\n";
      break;
    }
    const std::int32_t next = rx::node_next_offset(program, node);
    out += " (next " + std::to_string(next == 0 ? 0 : at + next) + ")\n";
    at += size;
  }
  return out;
}
