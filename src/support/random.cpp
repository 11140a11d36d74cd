// support/random.cpp: the random-number generator of rand and srand, the
// additive generator of the BSD random(3) family with its 16-bit seed and
// its seeding on first use.
//
// Everything is computed in uint32_t: a wider sum shifted right by one would
// carry bit 32 into the result. The pointers of the original are indices
// into the table here, so a position word read back from an area can be
// checked against the table before it is used.
#include <cstdio>

#include "support/support.h"

RandomGenerator g_random;

namespace {

constexpr std::uint32_t kMultiplier = 1103515245u;
constexpr std::uint32_t kIncrement = 12345u;

struct TypeShape {
  int degree;
  int separation;
};
constexpr TypeShape kShapes[kRandomTypes] = {{0, 0}, {7, 3}, {15, 1}, {31, 3}, {63, 1}};

std::uint32_t* table_of(const RandomGenerator& g) { return g.area + 1; }

// The area's first word: where the rear index stands, so that setstate can
// resume the state.
void record_position(RandomGenerator& g) {
  if (!g.area) return;
  g.area[0] = g.type == 0 ? 0u : static_cast<std::uint32_t>(g.type + kRandomTypes * g.rear);
}

int type_for_size(std::size_t bytes) {
  if (bytes < 32) return 0;
  if (bytes < 64) return 1;
  if (bytes < 128) return 2;
  if (bytes < 256) return 3;
  return 4;
}

void set_type(RandomGenerator& g, int type) {
  g.type = type;
  g.degree = kShapes[type].degree;
  g.separation = kShapes[type].separation;
}

}  // namespace

void random_srandom(RandomGenerator& g, std::uint32_t seed) {
  std::uint32_t* table = table_of(g);
  table[0] = seed;
  if (g.type == 0) return;
  for (int i = 1; i < g.degree; ++i) table[i] = table[i - 1] * kMultiplier + kIncrement;
  g.front = g.separation;
  g.rear = 0;
  for (int i = 0; i < 10 * g.degree; ++i) random_draw(g);
}

std::uint32_t random_draw(RandomGenerator& g) {
  std::uint32_t* table = table_of(g);
  if (g.type == 0) {
    table[0] = (table[0] * kMultiplier + kIncrement) & 0x7FFFFFFFu;
    return table[0];
  }
  table[g.front] += table[g.rear];
  std::uint32_t result = table[g.front] >> 1;
  if (++g.front >= g.degree) g.front = 0;
  if (++g.rear >= g.degree) g.rear = 0;
  return result;
}

std::uint32_t* random_initstate(RandomGenerator& g, std::uint32_t seed, std::uint32_t* area, std::size_t bytes) {
  std::uint32_t* previous = g.area;
  record_position(g);
  if (bytes < 8) {
    std::fprintf(stderr, "initstate: not enough state (%d bytes) with which to do jack; ignored.\n",
                 static_cast<int>(bytes));
    return nullptr;
  }
  set_type(g, type_for_size(bytes));
  g.area = area;
  random_srandom(g, seed);
  record_position(g);
  return previous;
}

std::uint32_t* random_setstate(RandomGenerator& g, std::uint32_t* area) {
  std::uint32_t* previous = g.area;
  record_position(g);
  // The word is a signed 32-bit number, as the position word always was.
  auto word = static_cast<std::int32_t>(area[0]);
  int type = word % kRandomTypes;
  std::int32_t rear = word / kRandomTypes;
  g.area = area;
  if (type < 0) {
    std::fputs("setstate: state info has been munged; not changed.\n", stderr);
    return previous;
  }
  set_type(g, type);
  if (type != 0) {
    // A damaged word cannot point outside the table.
    g.rear = static_cast<int>(rear % g.degree);
    g.front = (g.rear + g.separation) % g.degree;
  }
  return previous;
}

void random_seed(RandomGenerator& g, std::uint32_t seed) {
  if (!g.seeded) {
    random_initstate(g, 1, g.own_area, sizeof g.own_area);
  } else {
    random_setstate(g, g.own_area);
  }
  random_srandom(g, seed & 0xFFFFu);
  g.seeded = true;
}

std::uint32_t random_next(RandomGenerator& g) {
  if (!g.seeded) random_seed(g, 1);
  return random_draw(g);
}
