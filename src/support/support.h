// support/support.h: the algorithms below every other layer: the
// process-wide random-number generator behind rand and srand, and the
// traditional DES-based password hash behind crypt. Nothing here calls
// another folder.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Random numbers: the additive lagged-Fibonacci generator of the BSD
// random(3) family with its initstate and setstate entry points. Scripts
// rely on the exact sequence, so every step is fixed here, in 32-bit
// unsigned arithmetic whatever the width mode.
//
// A state area is an array of 32-bit words. Word 0 records where a saved
// state stands (type + 5 x rear index; 0 for type 0), so that setstate can
// resume it; the words after it are the table. The size in bytes chooses
// the type: 8-31 type 0 (one linear congruential word), 32-63 type 1
// (degree 7, separation 3), 64-127 type 2 (15, 1), 128-255 type 3 (31, 3),
// 256 and more type 4 (63, 1).

constexpr int kRandomTypes = 5;
constexpr std::size_t kRandomAreaWords = 64;  // the interpreter's 256 bytes

struct RandomGenerator {
  RandomGenerator() = default;
  // The current area may be this record's own: a copy would point into
  // the original.
  RandomGenerator(const RandomGenerator&) = delete;
  RandomGenerator& operator=(const RandomGenerator&) = delete;

  std::uint32_t* area = nullptr;  // the current state area; none before the first initstate
  int type = 0;
  int degree = 0;
  int separation = 0;
  int front = 0;  // indices into the table (the words after the area's first)
  int rear = 0;
  bool seeded = false;  // set by random_seed; until then random_next seeds with 1
  std::uint32_t own_area[kRandomAreaWords] = {};  // the area that rand and srand use
};

// The generator of rand and srand, for the whole run.
extern RandomGenerator g_random;

// srand: seeds the generator with the low 16 bits of `seed`. The first
// call sets the generator up on its own 256-byte area (initstate with seed
// 1), later calls resume that area (setstate); then srandom.
void random_seed(RandomGenerator& g, std::uint32_t seed);
// The source of rand: the next value, 0 .. 2^31 - 1. A generator that was
// never seeded is seeded with 1 first, exactly as random_seed(g, 1).
std::uint32_t random_next(RandomGenerator& g);

// The BSD entry points. random_initstate sets the generator up on `area`
// (`bytes` long) and seeds it; too small an area (below 8 bytes) is
// refused with a message on standard error. random_setstate resumes an area
// whose first word a previous use recorded. Both record the current
// state's position word first and return the previous area (null when there
// was none, or when initstate refused).
std::uint32_t* random_initstate(RandomGenerator& g, std::uint32_t seed, std::uint32_t* area, std::size_t bytes);
std::uint32_t* random_setstate(RandomGenerator& g, std::uint32_t* area);
// srandom: refills the table from `seed` and discards 10 x degree values.
void random_srandom(RandomGenerator& g, std::uint32_t seed);
// random: the next value of a generator that has an area.
std::uint32_t random_draw(RandomGenerator& g);

// ---------------------------------------------------------------------------
// Password hashing: the traditional DES-based crypt(3).
//
// The hash of the first eight bytes of `key` (a NUL ends it) with the salt
// of the first two characters of `salt`: the two salt characters and eleven
// hash characters, 13 in all. A salt character outside the alphabet
// ./0-9A-Za-z is mapped arithmetically; a missing one (a salt shorter than
// two characters) counts as "." and is written so, so that the result never
// equals a short stored entry such as "*". The result lives in a static
// buffer that the next call overwrites: copy it at once.
const char* crypt_password(const char* key, const char* salt);
// Whether `salt` has fewer than two characters (the ones crypt_password
// takes as ".").
bool crypt_salt_is_short(const char* salt);
