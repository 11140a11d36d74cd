// regex/regex_internal.h: reading and writing the nodes of the byte program,
// shared by the compiler, the matcher and the dump. Never included outside
// src/regex/.
//
// A node is an op byte, a signed 16-bit little-endian next offset counted
// from the op byte (0 = none) and an operand. Fields are assembled byte by
// byte: they sit at odd offsets, so a cast to a 16-bit pointer would be an
// unaligned access.
#pragma once

#include <cstdint>

#include "regex/regex.h"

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

inline std::uint8_t node_op(const std::uint8_t* node) { return node[0]; }
inline std::int16_t node_next_offset(const std::uint8_t* node) { return read_s16(node + 1); }
inline const std::uint8_t* node_operand(const std::uint8_t* node) { return node + kNodeHeader; }
inline const std::uint8_t* node_contained(const std::uint8_t* node) { return node + kContainedNode; }

// The node that follows `node` in sequence, or null when its next offset is
// 0 or would leave the program (a corrupted program is then reported by the
// caller as a missing node, never followed).
inline const std::uint8_t* node_next(const RegexProgram* program, const std::uint8_t* node) {
  const std::int16_t offset = node_next_offset(node);
  if (offset == 0) return nullptr;
  const std::int32_t at = static_cast<std::int32_t>(node - program->program) + offset;
  if (at < 1 || at >= program->program_size) return nullptr;
  return program->program + at;
}

// The first node of the program (behind the marker and its filler).
inline const std::uint8_t* program_first_node(const RegexProgram* program) { return program->program + 1; }

}  // namespace rx
