// regex/regex_internal.h: reading and writing the nodes of the byte program,
// shared by the compiler, the matcher and the dump. Never included outside
// src/regex/.
//
// A node is an op byte, a signed 16-bit little-endian next offset counted
// from the op byte (0 = none) and an operand. Fields are assembled byte by
// byte: they sit at odd offsets, so a cast to a 16-bit pointer would be an
// unaligned access. A next offset beyond 16 bits (a program past 32,767
// bytes, in wide mode) is kept in the program's long-link table, and the
// node's field holds kLongLink, which no 16-bit link uses.
#pragma once

#include <cstdint>

#include "regex/regex.h"

// Releases what the matcher learnt of a program (match.cpp); regex_free
// calls it.
void regex_free_facts(RegexProgram* program);

namespace rx {

constexpr std::int32_t kNodeHeader = 3;     // op byte + next offset
constexpr std::int32_t kContainedNode = 4;  // a contained node starts four bytes after its op

inline std::int16_t read_s16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}
inline std::uint16_t read_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline void write_16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

constexpr std::int16_t kLongLink = -32768;

// The long link of the node at `at` in the program; 0 when it has none.
std::int32_t long_link_of(const RegexProgram* program, std::int32_t at);

inline std::uint8_t node_op(const std::uint8_t* node) { return node[0]; }
inline std::int32_t node_next_offset(const RegexProgram* program, const std::uint8_t* node) {
  const std::int16_t offset = read_s16(node + 1);
  if (offset != kLongLink) return offset;
  return long_link_of(program, static_cast<std::int32_t>(node - program->program));
}
inline const std::uint8_t* node_operand(const std::uint8_t* node) { return node + kNodeHeader; }
inline const std::uint8_t* node_contained(const std::uint8_t* node) { return node + kContainedNode; }

// The node that follows `node` in sequence, or null when its next offset is
// 0 or would leave the program (a corrupted program is then reported by the
// caller as a missing node, never followed).
inline const std::uint8_t* node_next(const RegexProgram* program, const std::uint8_t* node) {
  const std::int32_t offset = node_next_offset(program, node);
  if (offset == 0) return nullptr;
  const std::int64_t at = (node - program->program) + std::int64_t{offset};
  if (at < 1 || at >= program->program_size) return nullptr;
  return program->program + at;
}

// The first node of the program (behind the marker and its filler).
inline const std::uint8_t* program_first_node(const RegexProgram* program) { return program->program + 1; }

}  // namespace rx
