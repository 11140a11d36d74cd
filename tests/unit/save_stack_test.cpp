// save_stack_test.cpp: the save stack: `local` on scalars, arrays, hashes
// and elements undone newest first across nested scopes, restores that run
// a magic variable's store again ($/, $, and %ENV elements), `local $.`
// through the last-read hook, a localized glob whose old objects are
// released once at scope exit, the plain places (16- and 32-bit integers,
// pointers, texts), call frames, and the two panics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "exec/exec.h"
#include "exec/ops.h"
#include "parser/parser.h"
#include "values/values.h"
#include "test_support.h"

namespace {

using lookup_flag::kCreate;

bool is_defined(const ScalarValue* s) {
  return (s->string_flags & string_flag::kValid) || s->number_valid;
}

std::string text_of(ScalarValue* s) { return is_defined(s) ? std::string(scalar_view(s)) : "undef"; }

void set(ScalarValue* s, const char* value) {
  if (value) {
    scalar_set_string(s, value);
  } else {
    scalar_copy(s, nullptr);
  }
}

// Assignment as the evaluator does it: the value, then the set magic.
void assign(ScalarValue* s, const char* value) {
  set(s, value);
  if (s->magic) magic_store(s->magic, s);
}

std::string array_text(ArrayValue* a) {
  if (!a) return "none";
  std::string out = "(";
  for (Count i = 0; i <= a->fill; ++i) {
    if (i) out += ",";
    out += text_of(array_fetch(a, i, false));
  }
  return out + ")";
}

std::string hash_text(HashTable* t) {
  if (!t) return "none";
  std::vector<std::string> pairs;
  hash_iter_init(t);
  while (HashEntry* e = hash_iter_next(t)) {
    StrLen n = 0;
    const char* key = hash_iter_key(e, &n);
    pairs.push_back(std::string(key, n) + "=" + text_of(hash_iter_value(t, e)));
  }
  std::sort(pairs.begin(), pairs.end());
  std::string out = "{";
  for (std::size_t i = 0; i < pairs.size(); ++i) out += (i ? "," : "") + pairs[i];
  return out + "}";
}

void store_key(HashTable* t, const char* key, const char* value) {
  assign(hash_fetch(t, key, static_cast<StrLen>(std::strlen(key)), true), value);
}

[[noreturn]] void throw_message(const char* message, std::size_t length) {
  throw std::string(message, length);
}

class SaveStack : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_diag;
    reset_message_state();
    symbol_init();
    save_stack_init();
    ASSERT_EQ(-1, save_level());
  }
  void TearDown() override {
    restorelist(-1);
    g_magic.localizing = false;
    g_diag = saved_;
    magic_init();
  }
  DiagState saved_;
};

// ---------------------------------------------------------------------------
// Nested scopes over a scalar, an array, a hash and their elements.

enum class Target { Scalar, Undefined, Array, Hash, ArrayElement, HashElement };

struct Local {
  Target target;
  Count index;        // ArrayElement
  const char* key;    // HashElement
  const char* value;  // the value given inside the scope (Array: elements by ",")
};

struct Scope {
  std::vector<Local> locals;
  const char* state_inside;
};

struct Variables {
  Symbol* x;
  Symbol* w;
  Symbol* y;
  Symbol* z;
  std::string state() const {
    return "x=" + text_of(x->scalar_slot) + " w=" + text_of(w->scalar_slot) + " y=" + array_text(y->array_slot) +
           " z=" + hash_text(z->hash_slot);
  }
};

Variables make_variables() {
  Variables v{symbol_lookup("x", kCreate), symbol_lookup("w", kCreate), symbol_array(symbol_lookup("y", kCreate)),
              symbol_hash(symbol_lookup("z", kCreate))};
  set(v.x->scalar_slot, "outer");
  set(array_fetch(v.y->array_slot, 0, true), "1");
  set(array_fetch(v.y->array_slot, 1, true), "2");
  store_key(v.z->hash_slot, "k", "v");
  return v;
}

void apply(const Variables& v, const Local& l) {
  switch (l.target) {
    case Target::Scalar:
      save_scalar(v.x->scalar_slot);
      assign(v.x->scalar_slot, l.value);
      break;
    case Target::Undefined:
      save_scalar(v.w->scalar_slot);
      assign(v.w->scalar_slot, l.value);
      break;
    case Target::Array: {
      ArrayValue* a = save_array(v.y);
      EXPECT_EQ(a, v.y->array_slot);
      EXPECT_EQ(-1, a->fill);
      std::string items = l.value;
      Count i = 0;
      for (std::size_t start = 0; start <= items.size() && !items.empty();) {
        std::size_t comma = items.find(',', start);
        if (comma == std::string::npos) comma = items.size();
        set(array_fetch(a, i++, true), items.substr(start, comma - start).c_str());
        start = comma + 1;
      }
      break;
    }
    case Target::Hash: {
      HashTable* t = save_hash(v.z);
      EXPECT_EQ(t, v.z->hash_slot);
      if (l.value) store_key(t, "k", l.value);
      break;
    }
    case Target::ArrayElement:
      assign(save_array_element(v.y->array_slot, l.index), l.value);
      break;
    case Target::HashElement:
      assign(save_hash_element(v.z->hash_slot, l.key, static_cast<StrLen>(std::strlen(l.key))), l.value);
      break;
  }
}

const char* const kInitialState = "x=outer w=undef y=(1,2) z={k=v}";
// The element created by a local stays in the hash, undefined.
const char* const kFinalState = "x=outer w=undef y=(1,2) z={k=v,new=undef}";

const std::vector<Scope>& nested_scopes() {
  static const std::vector<Scope> scopes = {
      {{{Target::Scalar, 0, nullptr, "one"}, {Target::ArrayElement, 1, nullptr, "two"}, {Target::Undefined, 0, nullptr, "set"}},
       "x=one w=set y=(1,two) z={k=v}"},
      // The element saved here belongs to the inner array of this scope.
      {{{Target::Array, 0, nullptr, "a,b"},
        {Target::ArrayElement, 0, nullptr, "c"},
        {Target::HashElement, 0, "k", "inner"},
        {Target::HashElement, 0, "new", "made"},
        {Target::Scalar, 0, nullptr, "two"}},
       "x=two w=set y=(c,b) z={k=inner,new=made}"},
      // A scalar saved twice in one scope comes back to the value before both.
      {{{Target::Hash, 0, nullptr, "fresh"},
        {Target::Scalar, 0, nullptr, "three"},
        {Target::Scalar, 0, nullptr, "four"},
        {Target::ArrayElement, 3, nullptr, "far"}},
       "x=four w=set y=(c,b,undef,far) z={k=fresh}"},
  };
  return scopes;
}

struct Unwinding {
  const char* name;
  std::vector<std::size_t> targets;  // scopes whose start level is restored, in order
  // The state expected after each restore.
  std::vector<const char*> states;
};

TEST_F(SaveStack, NestedLocalsAreUndoneNewestFirst) {
  const Unwinding plans[] = {
      {"one scope at a time", {2, 1, 0},
       {// Restoring a created element leaves it undefined; the array keeps its length.
        "x=two w=set y=(c,b,undef,undef) z={k=inner,new=made}",
        // The created hash element stays, undefined.
        "x=one w=set y=(1,two) z={k=v,new=undef}", kFinalState}},
      {"straight to the middle level", {1, 0}, {"x=one w=set y=(1,two) z={k=v,new=undef}", kFinalState}},
      {"everything at once", {0}, {kFinalState}},
  };
  for (const Unwinding& plan : plans) {
    SCOPED_TRACE(plan.name);
    Variables v = make_variables();
    ArrayValue* outer_array = v.y->array_slot;
    HashTable* outer_hash = v.z->hash_slot;
    ASSERT_EQ(kInitialState, v.state());
    std::vector<Count> levels;
    for (const Scope& scope : nested_scopes()) {
      levels.push_back(save_level());
      for (const Local& l : scope.locals) apply(v, l);
      ASSERT_EQ(scope.state_inside, v.state());
    }
    // Restoring to the present level changes nothing.
    Count top = save_level();
    restorelist(top);
    EXPECT_EQ(top, save_level());
    EXPECT_EQ(nested_scopes().back().state_inside, v.state());
    for (std::size_t i = 0; i < plan.targets.size(); ++i) {
      restorelist(levels[plan.targets[i]]);
      EXPECT_EQ(levels[plan.targets[i]], save_level());
      EXPECT_EQ(plan.states[i], v.state());
    }
    // The old aggregates themselves are back, not copies of them.
    EXPECT_EQ(outer_array, v.y->array_slot);
    EXPECT_EQ(outer_hash, v.z->hash_slot);
    EXPECT_EQ(-1, save_level());
    symbol_clear(v.x);
    symbol_clear(v.w);
    symbol_clear(v.y);
    symbol_clear(v.z);
  }
}

TEST_F(SaveStack, SavedScalarKeepsItsIdentityAndOutlivesItsOwner) {
  // `local $h{k}` followed by `delete $h{k}`: the hash frees the element, the
  // save record still holds it, and the restore writes into a live scalar.
  Symbol* h = symbol_hash(symbol_lookup("h", kCreate));
  ScalarValue* element = hash_fetch(h->hash_slot, "k", 1, true);
  set(element, "old");
  Count level = save_level();
  EXPECT_EQ(element, save_hash_element(h->hash_slot, "k", 1));
  set(element, "new");
  scalar_ref(element);  // the test's own hold, to look at it afterwards
  std::int32_t mark = g_values.temporaries_top;
  hash_delete(h->hash_slot, "k", 1);  // frees the element, yields a temporary copy
  scalar_free_temporaries(mark);
  EXPECT_EQ(1u, element->references);
  restorelist(level);
  EXPECT_EQ("old", text_of(element));
  EXPECT_EQ(0u, element->references);  // the record's hold is gone, ours is the last
  EXPECT_EQ("{}", hash_text(h->hash_slot));
  scalar_free(element);
}

TEST_F(SaveStack, AnArrayReplacedInsideTheScopeIsNotFreedByTheRestore) {
  // `local @a; *a = *b;` leaves b's array in a's slot: the restore must not
  // free it, and a gets its old array back.
  Symbol* a = symbol_array(symbol_lookup("a", kCreate));
  Symbol* b = symbol_array(symbol_lookup("b", kCreate));
  set(array_fetch(a->array_slot, 0, true), "mine");
  set(array_fetch(b->array_slot, 0, true), "theirs");
  ArrayValue* old = a->array_slot;
  Count level = save_level();
  ArrayValue* inner = save_array(a);
  a->array_slot = b->array_slot;
  restorelist(level);
  EXPECT_EQ(old, a->array_slot);
  EXPECT_EQ("(theirs)", array_text(b->array_slot));
  array_free(inner);
}

TEST_F(SaveStack, ScalarListSavesFromIndexOneAndResetsCounters) {
  ScalarValue* run[3] = {nullptr, scalar_make_view("first"), scalar_make_view("second")};
  run[1]->usefulness = 5;
  run[2]->usefulness = 7;
  Count level = save_level();
  save_scalar_list(run, 2);
  EXPECT_EQ(level + 2, save_level());
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(0xffffffffu, run[i]->usefulness) << i;
    set(run[i], "changed");
  }
  restorelist(level);
  EXPECT_EQ("first", text_of(run[1]));
  EXPECT_EQ("second", text_of(run[2]));
  EXPECT_EQ(5u, run[1]->usefulness);
  EXPECT_EQ(7u, run[2]->usefulness);
  scalar_free(run[1]);
  scalar_free(run[2]);
}

// ---------------------------------------------------------------------------
// Magic variables: the restore runs the store again.

const char kEnvName[] = "SKUA_SAVE_STACK_TEST";

// Makes the variable magic as start-up does (which creates it).
ScalarValue* magic_scalar(const char* name) {
  bool all = g_symbols.all_symbols;
  g_symbols.all_symbols = true;
  symbol_make_magic(name);
  g_symbols.all_symbols = all;
  return symbol_lookup(name, 0)->scalar_slot;
}

ScalarValue* environment_element() {
  Symbol* env = symbol_hash(symbol_lookup("ENV", kCreate));
  ScalarValue* element = hash_fetch(env->hash_slot, kEnvName, sizeof kEnvName - 1, true);
  if (!element->magic) scalar_attach_magic(element, env, 'E', kEnvName, sizeof kEnvName - 1);
  return element;
}

std::string seen_separator() {
  if (g_values.separator_last == 511) return "undef";
  return std::string(g_values.separator, g_values.separator_length);
}

std::string seen_field_separator() {
  return g_magic.field_separator ? std::string(g_magic.field_separator, g_magic.field_separator_length) : "none";
}

std::string seen_environment() {
  const char* value = std::getenv(kEnvName);
  return value ? value : "unset";
}

struct MagicCase {
  const char* name;
  ScalarValue* (*variable)();
  std::string (*observe)();
  const char* outer;
  const char* inner;  // null: undefined
  const char* seen_outer;
  const char* seen_inner;
};

TEST_F(SaveStack, RestoringAMagicVariableRunsItsStoreAgain) {
  const MagicCase cases[] = {
      {"$/ undefined inside", [] { return magic_scalar("/"); }, seen_separator, "\n", nullptr, "\n", "undef"},
      {"$/ paragraph mode inside", [] { return magic_scalar("/"); }, seen_separator, "ab", "", "ab", "\n\n"},
      {"$,", [] { return magic_scalar(","); }, seen_field_separator, "-", ":", "-", ":"},
      {"%ENV element", environment_element, seen_environment, "outer", "inner", "outer", "inner"},
  };
  for (const MagicCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScalarValue* v = c.variable();
    assign(v, c.outer);
    ASSERT_EQ(c.seen_outer, c.observe());
    Count level = save_level();
    save_scalar(v);
    assign(v, c.inner);
    EXPECT_EQ(c.seen_inner, c.observe());
    restorelist(level);
    EXPECT_EQ(c.seen_outer, c.observe());
    EXPECT_EQ(c.outer, text_of(v));
  }
  env_set(kEnvName, nullptr, 0);
}

TEST_F(SaveStack, LocalLineCountRestoresTheLastReadHandle) {
  ScalarValue* dot = magic_scalar(".");
  Symbol* handles[] = {symbol_lookup("A", kCreate), symbol_lookup("B", kCreate), symbol_lookup("C", kCreate)};
  g_magic.last_read = handles[0];
  std::vector<Count> levels;
  for (int i = 1; i < 3; ++i) {
    levels.push_back(save_level());
    // `local $. = ...`: the save, then the assignment under the localizing switch.
    g_magic.localizing = true;
    save_scalar(dot);
    assign(dot, "7");
    g_magic.localizing = false;
    EXPECT_EQ(levels.back() + 2, save_level());
    g_magic.last_read = handles[i];  // a read inside the scope
  }
  for (int i = 1; i >= 0; --i) {
    restorelist(levels[i]);
    // Restoring $. runs its store with the switch off: nothing new is saved.
    EXPECT_EQ(levels[i], save_level());
    EXPECT_EQ(handles[i], g_magic.last_read) << i;
  }
}

TEST_F(SaveStack, RestoreInsideALocalAssignmentSavesNothingNew) {
  // A die in the middle of `local $. = ...` unwinds with the switch still on.
  ScalarValue* dot = magic_scalar(".");
  Symbol* a = symbol_lookup("A", kCreate);
  g_magic.last_read = a;
  g_magic.localizing = true;
  save_scalar(dot);
  assign(dot, "1");
  g_magic.last_read = nullptr;
  restorelist(-1);
  EXPECT_EQ(-1, save_level());
  EXPECT_EQ(a, g_magic.last_read);
  EXPECT_TRUE(g_magic.localizing);
}

// ---------------------------------------------------------------------------
// Globs.

TEST_F(SaveStack, LocalizedGlobReleasesItsOldObjectsOnceAtScopeExit) {
  Symbol* a = symbol_hash(symbol_array(symbol_lookup("a", kCreate)));
  ScalarValue* old_scalar = a->scalar_slot;
  set(old_scalar, "s");
  ScalarValue* old_element = array_fetch(a->array_slot, 0, true);
  set(old_element, "e");
  ScalarValue* old_value = hash_fetch(a->hash_slot, "k", 1, true);
  set(old_value, "h");
  // The test holds each old scalar once: a release consumes exactly that
  // hold; a second one would free the scalar (and be caught by the sanitizer).
  ScalarValue* watched[] = {old_scalar, old_element, old_value};
  for (ScalarValue* s : watched) scalar_ref(s);

  Count level = save_level();
  // `local(*a) = ""`: the glob's holder is saved, then the empty assignment
  // gives the symbol a fresh body and schedules the old slots' release.
  save_scalar(a->holder);
  set(a->holder, "");
  magic_store(a->holder->magic, a->holder);
  EXPECT_EQ(level + 2, save_level());
  EXPECT_NE(old_scalar, a->scalar_slot);
  EXPECT_EQ(nullptr, a->array_slot);
  EXPECT_EQ(nullptr, a->hash_slot);
  for (ScalarValue* s : watched) EXPECT_EQ(1u, s->references);  // nothing released yet

  restorelist(level);
  for (ScalarValue* s : watched) {
    EXPECT_EQ(0u, s->references);
    EXPECT_NE(static_cast<std::uint8_t>(ScalarState::Free), s->state);
  }
  EXPECT_EQ(a, symbol_of_glob(a->holder));
  EXPECT_EQ(a, symbol_lookup("a", 0));
  for (ScalarValue* s : watched) scalar_free(s);
}

TEST_F(SaveStack, SymbolClearAtScopeExit) {
  Symbol* s = symbol_hash(symbol_array(symbol_lookup("gone", kCreate)));
  set(s->scalar_slot, "x");
  Count level = save_level();
  save_symbol_clear(s);
  EXPECT_NE(nullptr, s->array_slot);
  restorelist(level);
  EXPECT_EQ(nullptr, s->scalar_slot);
  EXPECT_EQ(nullptr, s->array_slot);
  EXPECT_EQ(nullptr, s->hash_slot);
}

// ---------------------------------------------------------------------------
// Plain places.

struct Places {
  std::int16_t small = 7;
  std::int32_t wide = 70000;
  std::uint32_t counter = 3;
  const char* package_name = "main";
  char* name = nullptr;
  char* owned = nullptr;
  ScalarValue* scalar = nullptr;
  HashTable* hash = nullptr;
  ArrayValue* array = nullptr;
  Symbol* symbol = nullptr;
};
Places g_places;

struct PlaceCase {
  const char* name;
  void (*save)();
  void (*change)(int step);  // the value a nested scope gives the place
  std::string (*observe)();
};

ScalarValue g_scalars[3];
HashTable g_hashes[3];
ArrayValue g_arrays[3];
Symbol g_symbol_bodies[3];
const char* const kTexts[] = {"main", "Pkg", "Other'Pkg"};
char g_texts[3][4] = {"a", "b", "c"};

template <typename T>
std::string which(const T* p, const T* table) {
  for (int i = 0; i < 3; ++i)
    if (p == &table[i]) return std::to_string(i);
  return p ? "?" : "null";
}

TEST_F(SaveStack, PlacesComeBackLevelByLevel) {
  const PlaceCase cases[] = {
      {"16-bit", [] { save_int(&g_places.small); },
       [](int step) { g_places.small = static_cast<std::int16_t>(step == 1 ? -300 : 32767); },
       [] { return std::to_string(g_places.small); }},
      {"32-bit", [] { save_long(&g_places.wide); },
       [](int step) { g_places.wide = step == 1 ? -1 : 2147483647; }, [] { return std::to_string(g_places.wide); }},
      {"unsigned 32-bit", [] { save_long(&g_places.counter); },
       [](int step) { g_places.counter = step == 1 ? 0xffffffffu : 0x80000000u; },
       [] { return std::to_string(g_places.counter); }},
      {"text", [] { save_text_ptr(&g_places.package_name); },
       [](int step) { g_places.package_name = kTexts[step]; }, [] { return std::string(g_places.package_name); }},
      {"writable text", [] { save_text_ptr(&g_places.name); },
       [](int step) { g_places.name = g_texts[step]; }, [] { return std::string(g_places.name ? g_places.name : "null"); }},
      {"owned text", [] { save_owned_text(&g_places.owned); },
       [](int step) { g_places.owned = save_text(kTexts[step]); },
       [] { return std::string(g_places.owned ? g_places.owned : "null"); }},
      {"scalar pointer", [] { save_scalar_ptr(&g_places.scalar); },
       [](int step) { g_places.scalar = &g_scalars[step]; }, [] { return which(g_places.scalar, g_scalars); }},
      {"hash pointer", [] { save_hash_ptr(&g_places.hash); }, [](int step) { g_places.hash = &g_hashes[step]; },
       [] { return which(g_places.hash, g_hashes); }},
      {"array pointer", [] { save_array_ptr(&g_places.array); },
       [](int step) { g_places.array = &g_arrays[step]; }, [] { return which(g_places.array, g_arrays); }},
      {"symbol pointer", [] { save_symbol_ptr(&g_places.symbol); },
       [](int step) { g_places.symbol = &g_symbol_bodies[step]; },
       [] { return which(g_places.symbol, g_symbol_bodies); }},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    g_places = Places{};
    g_places.owned = save_text("outer");
    std::vector<std::string> seen{c.observe()};
    std::vector<Count> levels;
    for (int step = 1; step <= 2; ++step) {
      levels.push_back(save_level());
      c.save();
      c.change(step);
      seen.push_back(c.observe());
      EXPECT_NE(seen[step - 1], seen[step]);
    }
    for (int step = 2; step >= 1; --step) {
      restorelist(levels[step - 1]);
      EXPECT_EQ(seen[step - 1], c.observe());
    }
    mem_free(g_places.owned);
  }
}

TEST_F(SaveStack, CurrentPackageAndItsNameComeBackTogether) {
  SymbolTable* main_table = g_symbols.current_package;
  Count level = save_level();
  save_current_package();
  SymbolTable* other = hash_new(0);
  g_symbols.current_package = other;
  g_symbols.current_package_name = "Other";
  restorelist(level);
  EXPECT_EQ(main_table, g_symbols.current_package);
  EXPECT_STREQ("main", g_symbols.current_package_name);
  hash_free(other, false);
}

// ---------------------------------------------------------------------------
// Call frames.

CallFrame* make_frame(SubroutineDef* sub, Command* statement) {
  auto* frame = new (mem_alloc(sizeof(CallFrame))) CallFrame{};
  frame->sub = sub;
  frame->statement = statement;
  frame->outer = call_current();
  frame->depth = sub->depth;
  sub->depth += 1;
  return frame;
}

TEST_F(SaveStack, FramesAreUndoneAfterTheScopesInsideThem) {
  SubroutineDef sub{};
  Command caller_statement{};
  Command inner_statement{};
  Command* statement_before = g_parser.current;
  g_parser.current = &caller_statement;
  Symbol* underscore = symbol_array(symbol_underscore());
  ArrayValue* args_before = underscore->array_slot;
  ScalarValue* v = scalar_make_view("outside");
  ScalarValue* argument = scalar_make_view("arg");

  // An outer call that localizes v, and an inner call with arguments
  // inside it that localizes v again.
  save_frame(make_frame(&sub, &caller_statement));
  save_scalar(v);
  set(v, "in outer");
  Count inside_outer = save_level();
  g_parser.current = &inner_statement;
  CallFrame* inner = make_frame(&sub, &inner_statement);
  inner->has_args = true;
  inner->saved_args = underscore->array_slot;
  inner->args = array_wrap(underscore, 1, &argument);
  underscore->array_slot = inner->args;
  save_frame(inner);
  save_scalar(v);
  set(v, "in inner");
  EXPECT_EQ(2, sub.depth);

  // The inner call ends: its local first, then its frame.
  restorelist(inside_outer);
  EXPECT_EQ("in outer", text_of(v));
  EXPECT_EQ(1, sub.depth);
  EXPECT_EQ(&inner_statement, g_parser.current);
  EXPECT_EQ(args_before, underscore->array_slot);
  EXPECT_EQ("arg", text_of(argument));  // borrowed, never freed by @_

  restorelist(-1);
  EXPECT_EQ("outside", text_of(v));
  EXPECT_EQ(0, sub.depth);
  EXPECT_EQ(&caller_statement, g_parser.current);
  EXPECT_EQ(nullptr, call_current());
  g_parser.current = statement_before;
  scalar_free(argument);
  scalar_free(v);
}

// ---------------------------------------------------------------------------
// Misuse.

TEST_F(SaveStack, MisuseIsAPanic) {
  g_diag.in_eval = 1;
  g_diag.unwind_into_eval = throw_message;
  struct PanicCase {
    const char* name;
    void (*misuse)();
    const char* message;
  };
  const PanicCase cases[] = {
      {"level below -1", [] { restorelist(-2); }, "panic: corrupt saved stack index.\n"},
      {"record that is no save record",
       [] {
         ScalarValue* stray = scalar_new(0);
         mem_free(stray->buffer);
         stray->buffer = nullptr;
         stray->capacity = 0;
         array_push(g_exec.save_stack, stray);
         restorelist(-1);
       },
       "panic: restorelist inconsistency.\n"},
  };
  for (const PanicCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message;
    try {
      c.misuse();
    } catch (const std::string& m) {
      message = m;
    }
    EXPECT_EQ(c.message, message);
    EXPECT_EQ(-1, save_level());
  }
}

}  // namespace
