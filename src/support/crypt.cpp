// support/crypt.cpp: the traditional DES-based password hash of crypt: the
// key's first eight bytes, each shifted left by one, as the DES key; the
// twelve salt bits exchanging pairs of bit positions of the expansion; 25
// encryptions of a zero block, each with the initial and final
// permutations; the 64 bits written as eleven characters of ./0-9A-Za-z.
//
// The DES is table-driven on 64-bit integers: bit 1 of a table is the most
// significant bit of its input, as DES numbers them. Salt and key bytes are
// read as unsigned.
#include <cstdint>
#include <utility>

#include "support/support.h"

namespace {

constexpr unsigned char kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,  //
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,  //
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,  //
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr unsigned char kFinalPermutation[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,  //
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,  //
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,  //
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

constexpr unsigned char kExpansion[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,  //
    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,  //
    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr unsigned char kRoundPermutation[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,  //
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr unsigned char kKeyChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,  //
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,  //
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,  //
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr unsigned char kKeyChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,  //
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,   //
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,  //
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr unsigned char kKeyRotations[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Each box by row (bits 1 and 6 of its six) and column (bits 2 to 5).
constexpr unsigned char kBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2, 11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0, 6, 13},
    {15, 1,  8,  14, 6,  11, 3, 4, 9,  7,  2,  13, 12, 0, 5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6, 9, 11, 5,  0,  14, 7,  11, 10, 4, 13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4,  2,  11, 6, 7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0, 6,  9,  10, 1,  2,  8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2, 12, 1,  10, 14, 9,  10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3, 15, 0,  6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6, 8,  5,  3,  15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9, 8,  6,  4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7, 1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0, 13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3, 8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8, 13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2, 15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8, 1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0, 12, 7, 1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1, 9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9, 0,  3,  5,  6,  11}};

constexpr std::uint32_t kLow28 = 0x0FFFFFFFu;

// Picks `out_bits` bits of an `in_bits`-wide value in the order of `table`.
std::uint64_t permute(std::uint64_t in, int in_bits, const unsigned char* table, int out_bits) {
  std::uint64_t out = 0;
  for (int i = 0; i < out_bits; ++i) out = (out << 1) | ((in >> (in_bits - table[i])) & 1u);
  return out;
}

std::uint32_t rotate28(std::uint32_t half, int by) { return ((half << by) | (half >> (28 - by))) & kLow28; }

struct Schedule {
  std::uint64_t round_keys[16];
};

// The first eight key bytes (fewer when a NUL ends the key, the rest zero),
// each shifted left by one: its top bit is lost, its low seven are the key.
Schedule key_schedule(const char* key) {
  std::uint64_t block = 0;
  bool ended = false;
  for (int i = 0; i < 8; ++i) {
    unsigned byte = ended ? 0u : static_cast<unsigned char>(key[i]);
    if (byte == 0) ended = true;
    block = (block << 8) | ((byte << 1) & 0xFFu);
  }
  std::uint64_t chosen = permute(block, 64, kKeyChoice1, 56);
  auto c = static_cast<std::uint32_t>(chosen >> 28) & kLow28;
  auto d = static_cast<std::uint32_t>(chosen) & kLow28;
  Schedule s{};
  for (int round = 0; round < 16; ++round) {
    c = rotate28(c, kKeyRotations[round]);
    d = rotate28(d, kKeyRotations[round]);
    s.round_keys[round] = permute((std::uint64_t{c} << 28) | d, 56, kKeyChoice2, 48);
  }
  return s;
}

// A salt character as its six salt bits: c - 46 below "9" + 1, c - 53 up to
// "Z", c - 59 above; the low six bits of that.
unsigned salt_bits(unsigned char c) {
  int n = c < 58 ? c - 46 : c <= 90 ? c - 53 : c - 59;
  return static_cast<unsigned>(n) & 63u;
}

// The expansion with salt bit j of character i exchanging its positions
// 6i + j and 6i + j + 24.
struct SaltedExpansion {
  unsigned char table[48];
};

SaltedExpansion salted_expansion(unsigned first, unsigned second) {
  SaltedExpansion e{};
  for (int i = 0; i < 48; ++i) e.table[i] = kExpansion[i];
  const unsigned bits[2] = {first, second};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 6; ++j)
      if ((bits[i] >> j) & 1u) std::swap(e.table[6 * i + j], e.table[6 * i + j + 24]);
  return e;
}

std::uint32_t round_function(std::uint32_t right, std::uint64_t round_key, const SaltedExpansion& e) {
  std::uint64_t mixed = permute(right, 32, e.table, 48) ^ round_key;
  std::uint32_t boxed = 0;
  for (int box = 0; box < 8; ++box) {
    auto six = static_cast<unsigned>(mixed >> (42 - 6 * box)) & 63u;
    unsigned row = ((six >> 4) & 2u) | (six & 1u);
    unsigned column = (six >> 1) & 15u;
    boxed = (boxed << 4) | kBoxes[box][row * 16 + column];
  }
  return static_cast<std::uint32_t>(permute(boxed, 32, kRoundPermutation, 32));
}

std::uint64_t encrypt(std::uint64_t block, const Schedule& s, const SaltedExpansion& e) {
  std::uint64_t permuted = permute(block, 64, kInitialPermutation, 64);
  auto left = static_cast<std::uint32_t>(permuted >> 32);
  auto right = static_cast<std::uint32_t>(permuted);
  for (int round = 0; round < 16; ++round) {
    std::uint32_t next = left ^ round_function(right, s.round_keys[round], e);
    left = right;
    right = next;
  }
  // The halves are not exchanged after the last round.
  return permute((std::uint64_t{right} << 32) | left, 64, kFinalPermutation, 64);
}

char hash_character(unsigned v) {
  if (v + 46 <= 57) return static_cast<char>(v + 46);
  if (v + 53 <= 90) return static_cast<char>(v + 53);
  return static_cast<char>(v + 59);
}

}  // namespace

bool crypt_salt_is_short(const char* salt) { return salt[0] == '\0' || salt[1] == '\0'; }

const char* crypt_password(const char* key, const char* salt) {
  static char result[14];
  // A missing salt character is "." in the bits and in the text.
  char first = salt[0] != '\0' ? salt[0] : '.';
  char second = salt[0] != '\0' && salt[1] != '\0' ? salt[1] : '.';
  SaltedExpansion e = salted_expansion(salt_bits(static_cast<unsigned char>(first)),
                                       salt_bits(static_cast<unsigned char>(second)));
  Schedule s = key_schedule(key);
  std::uint64_t block = 0;
  for (int i = 0; i < 25; ++i) block = encrypt(block, s, e);
  result[0] = first;
  result[1] = second;
  // Ten groups of six bits from the top, then the last four and two zeros.
  for (int g = 0; g < 10; ++g) result[2 + g] = hash_character(static_cast<unsigned>(block >> (58 - 6 * g)) & 63u);
  result[12] = hash_character(static_cast<unsigned>(block << 2) & 63u);
  result[13] = '\0';
  return result;
}
