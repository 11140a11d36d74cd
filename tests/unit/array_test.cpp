// array_test.cpp: growth of ArrayValue blocks (exact max and fill), the
// allocation limit, shift and unshift reusing front room, and who frees
// what in owning and borrowing arrays.
//
// A scalar is "watched" by holding one extra reference: a free by the array
// then only drops that reference, which the test can see and which keeps the
// record alive for the test to dispose of afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "values/values.h"

namespace {

ScalarValue* watched(const char* text) { return scalar_ref(scalar_make(text, 0)); }

bool was_freed(const ScalarValue* s) { return s->references == 0; }

void dispose(ScalarValue* s) {
  while (s->references) scalar_free(s);
  scalar_free(s);
}

// One character a slot 0..fill: the element's first byte, "." for a slot
// that reads as the undefined scalar.
std::string contents(ArrayValue* a) {
  std::string out;
  for (Count i = 0; i <= array_last_index(a); ++i) {
    ScalarValue* s = array_fetch(a, i, false);
    out += s == &undefined_scalar ? '.' : scalar_string(s)[0];
  }
  return out;
}

// "x" for each watched scalar the operation freed, "-" for one it kept.
std::string freed_marks(const std::vector<ScalarValue*>& scalars) {
  std::string out;
  for (const ScalarValue* s : scalars) out += was_freed(s) ? 'x' : '-';
  return out;
}

Count front_room(const ArrayValue* a) { return static_cast<Count>(a->items - a->base); }

class Array : public ::testing::Test {
 protected:
  void SetUp() override { scalar_init(); }
};

TEST_F(Array, GrowthGivesExactMaxAndFill) {
  struct Case {
    const char* what;
    Count first;  // index of a first store, -1 for none
    int shifts;
    Count max_after_shifts;
    Count store;
    Count max;
    Count fill;
  };
  const Case cases[] = {
      // a first block has max(index, 4)
      {"first store at 0", -1, 0, -1, 0, 4, 0},
      {"first store at 1", -1, 0, -1, 1, 4, 1},
      {"first store at 2", -1, 0, -1, 2, 4, 2},
      {"first store at 3", -1, 0, -1, 3, 4, 3},
      {"first store at 4", -1, 0, -1, 4, 4, 4},
      {"first store at 9", -1, 0, -1, 9, 9, 9},
      // no front room: index + max / 5 = 10 + 9 / 5
      {"store at 10 with max 9", 9, 0, 9, 10, 11, 10},
      // compaction gives max 15 + 15 = 30, and 17 <= 30 - 10
      {"max 30 shifted 15, store at 17", 30, 15, 15, 17, 30, 17},
      // compaction gives 30, 25 > 30 - 10: 25 + 30
      {"max 30 shifted 15, store at 25", 30, 15, 15, 25, 55, 25},
      // compaction gives 17 + 3 = 20, 19 > 20 - 10: 19 + 20
      {"max 20 shifted 3, store at 19", 20, 3, 17, 19, 39, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArrayValue* a = array_new(nullptr);
    ScalarValue* kept = nullptr;
    if (c.first >= 0) {
      kept = scalar_make("k", 1);
      array_store(a, c.first, kept);
      for (int i = 0; i < c.shifts; ++i) EXPECT_EQ(nullptr, array_shift(a));
      EXPECT_EQ(c.max_after_shifts, a->max);
      EXPECT_EQ(c.shifts, front_room(a));
    }
    ScalarValue* stored = scalar_make("s", 1);
    array_store(a, c.store, stored);
    EXPECT_EQ(c.max, a->max);
    EXPECT_EQ(c.fill, array_last_index(a));
    EXPECT_EQ(0, front_room(a));
    EXPECT_EQ(stored, array_fetch(a, c.store, false));
    // the earlier element survives compaction and growth at its index
    if (kept) EXPECT_EQ(kept, array_fetch(a, static_cast<Count>(c.first - c.shifts), false));
    if (c.store > 0) EXPECT_EQ(&undefined_scalar, array_fetch(a, 0, false));
    array_free(a);
  }
}

TEST_F(Array, LargestBlockFitsBelowTheLimit) {
  // 16,383 slots of four bytes: 65,532 bytes
  ArrayValue* a = array_new(nullptr);
  array_store(a, 16382, nullptr);
  EXPECT_EQ(16382, a->max);
  EXPECT_EQ(16382, array_last_index(a));
  array_free(a);
}

TEST_F(Array, BlockOfSixtyFourKilobytesEndsTheProgram) {
  struct Case {
    const char* what;
    Count first;  // -1: no block yet
    Count store;
    const char* message;
  };
  const Case cases[] = {
      // max(16383, 4) + 1 = 16,384 slots x 4 = 65,536 = 0x10000 bytes
      {"first block", -1, 16383, "^Allocation too large: 10000\n$"},
      // 16001 + 16000 / 5 = 19201: 19,202 slots x 4 = 76,808 = 0x12c08 bytes
      {"growth", 16000, 16001, "^Reallocation too large: 12c08\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          ArrayValue* a = array_new(nullptr);
          if (c.first >= 0) array_store(a, c.first, nullptr);
          array_store(a, c.store, nullptr);
        },
        ::testing::ExitedWithCode(1), c.message);
  }
}

TEST_F(Array, UnshiftMovesOnceThenReusesFrontRoom) {
  ArrayValue* a = array_new(nullptr);
  for (const char* text : {"a", "b", "c"}) array_push(a, scalar_make(text, 0));
  ASSERT_EQ(4, a->max);
  ScalarValue** block = a->base;

  // no front room: the three move up to 2..4
  array_unshift(a, 2);
  EXPECT_EQ(4, array_last_index(a));
  EXPECT_EQ("..abc", contents(a));
  array_store(a, 0, scalar_make("x", 1));
  array_store(a, 1, scalar_make("y", 1));
  EXPECT_EQ("xyabc", contents(a));

  ScalarValue* x = array_shift(a);
  EXPECT_EQ('x', scalar_string(x)[0]);
  scalar_free(x);
  EXPECT_EQ(3, a->max);
  EXPECT_EQ(3, array_last_index(a));
  EXPECT_EQ(1, front_room(a));
  ScalarValue* y = a->items[0];

  // the freed slot in front is reused: nothing moves
  array_unshift(a, 1);
  EXPECT_EQ(block, a->base);
  EXPECT_EQ(0, front_room(a));
  EXPECT_EQ(y, a->items[1]);
  EXPECT_EQ(4, a->max);
  EXPECT_EQ(".yabc", contents(a));
  array_free(a);
}

TEST_F(Array, OwningFreesBorrowingKeeps) {
  // Each row starts from three watched elements a, b, c, in an owning array
  // (pushed) or a borrowing one (wrapped), and runs one operation.
  struct Case {
    const char* what;
    bool owning;
    bool (*operation)(ArrayValue* a, ScalarValue* spare);
    bool result;
    const char* freed;     // a, b, c, spare
    const char* contents;  // afterwards; null when the array is gone
  };
  const Case cases[] = {
      {"owning store replaces", true, [](ArrayValue* a, ScalarValue* r) { return array_store(a, 1, r); }, true, "-x--",
       "arc"},
      {"borrowing store replaces", false, [](ArrayValue* a, ScalarValue* r) { return array_store(a, 1, r); }, false,
       "----", "arc"},
      {"owning clear", true, [](ArrayValue* a, ScalarValue*) { array_clear(a); return false; }, false, "xxx-", ""},
      {"borrowing clear does nothing", false, [](ArrayValue* a, ScalarValue*) { array_clear(a); return false; }, false,
       "----", "abc"},
      {"owning free", true, [](ArrayValue* a, ScalarValue*) { array_free(a); return false; }, false, "xxx-", nullptr},
      {"borrowing free", false, [](ArrayValue* a, ScalarValue*) { array_free(a); return false; }, false, "----",
       nullptr},
      {"owning pop hands the element over", true,
       [](ArrayValue* a, ScalarValue*) { return array_pop(a) != nullptr; }, true, "----", "ab"},
      {"owning last index lowered and raised", true,
       [](ArrayValue* a, ScalarValue*) {
         array_set_last_index(a, 0);
         array_set_last_index(a, 2);
         return false;
       },
       false, "-xx-", "a.."},
      {"borrowing last index lowered and raised", false,
       [](ArrayValue* a, ScalarValue*) {
         array_set_last_index(a, 0);
         array_set_last_index(a, 2);
         return false;
       },
       false, "----", "a.."},
      {"taking ownership drops the caller's scalars", false,
       [](ArrayValue* a, ScalarValue*) {
         array_take_ownership(a);
         array_clear(a);
         return (a->flags & array_flag::kOwnsElements) != 0;
       },
       true, "----", ""},
      // stores beyond fill belong to the borrowing array
      {"borrowing store beyond fill is owned", false,
       [](ArrayValue* a, ScalarValue* r) {
         array_store(a, 4, r);
         return array_last_index(a) == 4;
       },
       true, "----", "abc.r"},
      {"borrowing array frees what it owns", false,
       [](ArrayValue* a, ScalarValue* r) {
         array_push(a, r);
         array_free(a);
         return false;
       },
       false, "---x", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ScalarValue*> scalars = {watched("a"), watched("b"), watched("c"), watched("r")};
    ArrayValue* a;
    if (c.owning) {
      a = array_new(nullptr);
      for (int i = 0; i < 3; ++i) array_push(a, scalars[static_cast<std::size_t>(i)]);
    } else {
      a = array_wrap(nullptr, 3, scalars.data());
    }
    EXPECT_EQ(c.result, c.operation(a, scalars[3]));
    EXPECT_EQ(c.freed, freed_marks(scalars));
    if (c.contents) {
      EXPECT_EQ(c.contents, contents(a));
      array_free(a);
    }
    for (ScalarValue* s : scalars) dispose(s);
  }
}

TEST_F(Array, StoreFreesLeftoversBetweenFillAndIndex) {
  ArrayValue* a = array_new(nullptr);
  std::vector<ScalarValue*> scalars;
  for (const char* text : {"a", "b", "c", "d", "e", "f", "g"}) {
    scalars.push_back(watched(text));
    array_push(a, scalars.back());
  }
  array_set_last_index(a, 2);
  EXPECT_EQ("-------", freed_marks(scalars));  // lowering frees nothing
  ScalarValue* h = watched("h");
  EXPECT_FALSE(array_store(a, 7, h));
  EXPECT_EQ(7, array_last_index(a));
  EXPECT_EQ("---xxxx", freed_marks(scalars));
  EXPECT_EQ("abc....h", contents(a));
  array_free(a);
  for (ScalarValue* s : scalars) dispose(s);
  dispose(h);
}

TEST_F(Array, RaisedLastIndexShowsClearedSlotsUndefined) {
  struct Case {
    const char* what;
    void (*lower)(ArrayValue* a);
    void (*raise)(ArrayValue* a, ScalarValue* spare);
    const char* contents;
    const char* freed;  // a..e, spare
  };
  const Case cases[] = {
      {"lowered to 1, raised by last index", [](ArrayValue* a) { array_set_last_index(a, 1); },
       [](ArrayValue* a, ScalarValue*) { array_set_last_index(a, 4); }, "ab...", "--xxx-"},
      {"lowered to 1, raised by a store", [](ArrayValue* a) { array_set_last_index(a, 1); },
       [](ArrayValue* a, ScalarValue* r) { array_store(a, 4, r); }, "ab..r", "--xxx-"},
      // a negative last index empties the array
      {"lowered below 0, raised by last index", [](ArrayValue* a) { array_set_last_index(a, -5); },
       [](ArrayValue* a, ScalarValue*) { array_set_last_index(a, 2); }, "...", "xxx---"},
      {"cleared, raised by last index", [](ArrayValue* a) { array_clear(a); },
       [](ArrayValue* a, ScalarValue*) { array_set_last_index(a, 3); }, "....", "xxxxx-"},
      // beyond max 4: a store of null at 10 grows to 10 + 4 / 5 = 10
      {"lowered to 1, raised beyond max", [](ArrayValue* a) { array_set_last_index(a, 1); },
       [](ArrayValue* a, ScalarValue*) { array_set_last_index(a, 10); }, "ab.........", "--xxx-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArrayValue* a = array_new(nullptr);
    std::vector<ScalarValue*> scalars;
    for (const char* text : {"a", "b", "c", "d", "e"}) {
      scalars.push_back(watched(text));
      array_push(a, scalars.back());
    }
    scalars.push_back(watched("r"));
    c.lower(a);
    c.raise(a, scalars.back());
    EXPECT_EQ(c.contents, contents(a));
    EXPECT_EQ(c.freed, freed_marks(scalars));
    array_free(a);
    for (ScalarValue* s : scalars) dispose(s);
  }
}

TEST_F(Array, FetchForAssignment) {
  ArrayValue* a = array_new(nullptr);
  array_store(a, 2, scalar_make("c", 1));
  // a negative index is never counted from the end here
  EXPECT_EQ(&undefined_scalar, array_fetch(a, -1, true));
  ScalarValue* z = scalar_make("z", 1);
  EXPECT_FALSE(array_store(a, -1, z));  // ignored
  scalar_free(z);
  EXPECT_EQ(2, array_last_index(a));
  // a never-created slot inside fill is created on assignment only
  EXPECT_EQ(&undefined_scalar, array_fetch(a, 1, false));
  ScalarValue* b = array_fetch(a, 1, true);
  EXPECT_NE(&undefined_scalar, b);
  EXPECT_EQ(b, array_fetch(a, 1, false));
  // beyond fill the element is created and fill follows it
  ScalarValue* e = array_fetch(a, 6, true);
  EXPECT_NE(&undefined_scalar, e);
  EXPECT_EQ(6, array_last_index(a));
  EXPECT_EQ(e, array_fetch(a, 6, false));
  array_free(a);
}

TEST_F(Array, BorrowingArrayKeepsWhatIsAssignedBeyondItsFill) {
  ScalarValue* caller[2] = {watched("a"), watched("b")};
  caller[1]->string_flags |= string_flag::kTemporary;
  ArrayValue* a = array_wrap(nullptr, 2, caller);
  EXPECT_EQ(0, caller[1]->string_flags & string_flag::kTemporary);  // the sweep must not take it
  EXPECT_EQ(1, array_last_index(a));

  std::int32_t temporaries = g_values.temporaries_top;
  ScalarValue* s = array_fetch(a, 3, true);
  EXPECT_NE(&undefined_scalar, s);
  EXPECT_EQ(temporaries, g_values.temporaries_top);  // not a temporary
  scalar_set_string(s, "d");
  scalar_free_temporaries(temporaries);
  EXPECT_EQ(3, array_last_index(a));
  EXPECT_EQ("ab.d", contents(a));

  // replacing the array's own element frees it; the caller's stay
  scalar_ref(s);
  EXPECT_TRUE(array_store(a, 3, scalar_make("e", 1)));
  EXPECT_TRUE(was_freed(s));
  dispose(s);
  ScalarValue* shifted = array_shift(a);
  EXPECT_EQ(caller[0], shifted);
  EXPECT_EQ("b.e", contents(a));
  array_free(a);
  EXPECT_EQ("--", freed_marks({caller[0], caller[1]}));
  dispose(caller[0]);
  dispose(caller[1]);
}

}  // namespace
