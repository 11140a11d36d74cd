// magic_test.cpp: the magic variables (stores that change later behaviour,
// fetches that read interpreter state), the element kinds "#", "E", "s" and "v",
// and signals: the table, the %SIG store and delivery at a safe point.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "io/io.h"
#include "platform/platform.h"
#include "values/values.h"
#include "test_support.h"

namespace {

// Copies the bytes out, so a result taken before a later store or fetch keeps its own text.
std::string text_of(ScalarValue* s) { return std::string(scalar_view(s)); }

// Undefined means that neither form is valid. An empty string with kValid set still counts as
// defined, which is how the tests tell "" from no value.
bool is_undefined(const ScalarValue* s) { return !(s->string_flags & string_flag::kValid) && !s->number_valid; }

// Gives each test a fresh symbol table and keeps its changes to the interpreter's global state
// from reaching the next one. Tests write g_diag and g_magic directly, so what they alter has to
// be put back here or by the test itself.
class Magic : public ::testing::Test {
 protected:
  // The copy of g_diag is taken before reset_message_state() runs, so TearDown() brings back the
  // state found on entry and not the reset one.
  void SetUp() override {
    saved_ = g_diag;
    reset_message_state();
    symbol_init();
    g_symbols.all_symbols = true;
  }
  // Undoes what tests commonly leave behind: warnings and child status in g_diag, the settings in
  // g_magic, and the error number that a store to $! sets. The signal state is not touched here,
  // so the signal tests put their own changes back.
  void TearDown() override {
    g_diag = saved_;
    magic_init();
    plat_set_error(0);
  }
  DiagState saved_;
};

// symbol_make_magic() has to come first: the lookup passes no create flag, and callers use the
// result without a null check.
Symbol* magic_variable(const char* name) {
  symbol_make_magic(name);
  return symbol_lookup(name, 0);
}

// Runs the write side for the value now in the scalar. The symbol must already carry magic, so it
// has to come through symbol_make_magic().
void store(Symbol* s) { magic_store(s->scalar_slot->magic, s->scalar_slot); }

// Assignment takes two steps, as a value put in the scalar changes no interpreter state until the
// store runs. Several tests rely on the gap: they set the scalar without a store and check that
// the state stays as it was.
void assign(Symbol* s, std::string_view value) {
  scalar_set_view(s->scalar_slot, value);
  store(s);
}

// Integer arguments such as assign(base, 1) also land here, converted to double.
void assign(Symbol* s, double value) {
  scalar_set_number(s->scalar_slot, value);
  store(s);
}

// Copying from null makes the scalar undefined, so the store can act differently than for "": for
// $/ undefined reads the whole input, while "" splits at blank lines.
void assign_undefined(Symbol* s) {
  scalar_copy(s->scalar_slot, nullptr);
  store(s);
}

// Runs the read side. Tests check the scalar it returns, which reflects interpreter state, and not
// what the slot held before.
ScalarValue* fetch(Symbol* s) { return magic_fetch(s->scalar_slot->magic); }

// Splits the input with whatever separator the last store to $/ set up. The whole input is written
// before anything reads it, so it must fit in the pipe's buffer or write() would block for good.
// The write end is closed before reading, as the last read would otherwise wait for more data
// instead of meeting the end of input.
std::vector<std::string> read_records(const std::string& input) {
  int fds[2];
  EXPECT_EQ(0, ::pipe(fds));
  EXPECT_EQ(static_cast<long>(input.size()), ::write(fds[1], input.data(), input.size()));
  ::close(fds[1]);
  IoStream* stream = io_stream_from_fd(fds[0], true, false);
  ScalarValue* line = scalar_new(0);
  std::vector<std::string> records;
  while (scalar_read_line(line, stream, 0)) records.push_back(text_of(line));
  io_stream_close(stream);
  io_stream_free(stream);
  scalar_free(line);
  return records;
}

// Checks both what a store to $/ leaves in g_values and how the reader then cuts real input.
TEST_F(Magic, RecordSeparatorModes) {
  struct Case {
    bool defined;
    std::string value;
    std::string separator;  // compared when the length is above 1
    StrLen length;
    std::int32_t last;
    std::string input;
    std::vector<std::string> records;
  };
  // With "", two newlines end a record and a third is not swallowed: it opens the next record,
  // giving "\np3". Undefined sets last to 511, which no byte can equal, so the input comes back
  // whole. With "ab", the first "a" of "xaabcab" is followed by another "a" and does not match, so
  // the first record runs on to "xaab".
  const Case cases[] = {
      {true, "", "\n\n", 2, '\n', "p1\n\np2\n\n\np3", {"p1\n\n", "p2\n\n", "\np3"}},
      {false, "", "", 1, 511, "a\nb\n", {"a\nb\n"}},
      {true, "ab", "ab", 2, 'b', "xaabcab", {"xaab", "cab"}},
      {true, "\n", "\n", 1, '\n', "a\nb", {"a\n", "b"}},
  };
  Symbol* rs = magic_variable("/");
  for (const Case& c : cases) {
    if (c.defined) {
      assign(rs, c.value);
    } else {
      assign_undefined(rs);
    }
    EXPECT_EQ(c.length, g_values.separator_length) << c.value;
    EXPECT_EQ(c.last, g_values.separator_last) << c.value;
    if (c.length > 1) EXPECT_EQ(c.separator, std::string(g_values.separator, g_values.separator_length));
    EXPECT_EQ(c.records, read_records(c.input)) << c.value;
  }
  // The separator is a copy: the variable's buffer can change under it.
  assign(rs, "ab");
  scalar_set_string(rs->scalar_slot, "zz");
  EXPECT_EQ("ab", std::string(g_values.separator, g_values.separator_length));
}

TEST_F(Magic, OutputSeparatorsAreCopiedWithTheirLength) {
  struct Case {
    const char* name;
    char** text;
    StrLen* length;
  };
  const Case cases[] = {
      {",", &g_magic.field_separator, &g_magic.field_separator_length},
      {"\\", &g_magic.record_separator, &g_magic.record_separator_length},
  };
  // The explicit 3 is needed: built from the literal alone, the string would stop at the zero byte
  // and hold just "a".
  const std::string value("a\0b", 3);
  for (const Case& c : cases) {
    Symbol* s = magic_variable(c.name);
    assign(s, value);
    EXPECT_EQ(3, *c.length) << c.name;
    EXPECT_EQ(value, std::string(*c.text, *c.length)) << c.name;
    scalar_set_string(s->scalar_slot, "changed");
    EXPECT_EQ(value, std::string(*c.text, *c.length)) << c.name;
    // The slot holds "changed" at this point, so getting the old bytes back shows that the fetch
    // reads the interpreter's copy.
    EXPECT_EQ(value, text_of(fetch(s))) << c.name;
    EXPECT_EQ(3, magic_length(s->scalar_slot->magic)) << c.name;
  }
}

TEST_F(Magic, ArrayBaseShiftsTheLastIndex) {
  Symbol* base = magic_variable("[");
  assign(base, 1);
  EXPECT_EQ(1, g_magic.array_base);
  EXPECT_EQ(1, scalar_number(fetch(base)));
  // With $[ = 1 the indices 1..n are the elements 0..n-1: $#a = 5 keeps
  // five elements; a value at or below the base empties the array, however
  // far below it lies.
  Symbol* a = symbol_array(symbol_lookup("a", lookup_flag::kCreate));
  // $#a is a scalar of its own with its own magic. Storing to it resizes the array, so the loop
  // calls magic_store() on it directly.
  ScalarValue* last = a->array_slot->length_scalar;
  struct Case {
    double value;
    Count last_index;
  };
  // The expected index is the whole part of the value less the base of 1, with -1 as the floor: 5
  // gives 4, 7.9 gives 7 - 1 = 6, 1 gives 0, and -3 gives -1 and not -4. The row with -1e10 lies
  // outside the 32-bit range and must still end at -1.
  const Case cases[] = {{5, 4}, {1, 0}, {0, -1}, {-3, -1}, {-1e10, -1}, {7.9, 6}};
  for (const Case& c : cases) {
    scalar_set_number(last, c.value);
    magic_store(last->magic, last);
    EXPECT_EQ(c.last_index, array_last_index(a->array_slot)) << c.value;
  }
}

// These variables act on the handle in g_magic.default_output, so that is set before the first
// fetch.
TEST_F(Magic, OutputHandleVariables) {
  g_magic.default_output = symbol_lookup("STDOUT", lookup_flag::kCreate);
  Symbol* flush = magic_variable("|");
  // Reading $| gives the handle its record.
  EXPECT_EQ(0, scalar_number(fetch(flush)));
  // ASSERT and not EXPECT, as the checks further down read through this pointer.
  ASSERT_NE(nullptr, g_magic.default_output->io_slot);
  IoHandle* io = g_magic.default_output->io_slot;
  struct Case {
    const char* name;
    double value;
    double reads;
  };
  // $| reads back as a truth value, so 5 and -2 both give 1. $- does not go below zero, so -3
  // gives 0. The other rows come back unchanged.
  const Case cases[] = {{"|", 5, 1}, {"|", 0, 0}, {"|", -2, 1}, {"-", -3, 0}, {"-", 7, 7},
                        {"=", 40, 40}, {"%", 3, 3}};
  for (const Case& c : cases) {
    Symbol* s = magic_variable(c.name);
    assign(s, c.value);
    EXPECT_EQ(c.reads, scalar_number(fetch(s))) << c.name << " = " << c.value;
  }
  // The last row for $| stored -2, which is true, so the flag is still set after the loop.
  EXPECT_TRUE(io->io_flags & io_flag::kFlushEachWrite);
  EXPECT_EQ(40, io->page_length);

  Symbol* top = magic_variable("^");
  Symbol* format = magic_variable("~");
  // Before anything is assigned, both names derive from the handle's own: STDOUT, and STDOUT with
  // _TOP added.
  EXPECT_EQ("STDOUT_TOP", text_of(fetch(top)));
  EXPECT_EQ("STDOUT", text_of(fetch(format)));
  assign(format, "REPORT");
  EXPECT_EQ("REPORT", text_of(fetch(format)));
  // The handle keeps a symbol and not the text, so the assigned name is resolved when it is
  // stored.
  EXPECT_EQ(symbol_lookup("REPORT", 0), io->format_symbol);
  assign(top, "HEAD");
  EXPECT_EQ("HEAD", text_of(fetch(top)));
  EXPECT_EQ(symbol_lookup("HEAD", 0), io->top_symbol);
}

// A usable format has exactly one conversion, of the e, f or g kind, with optional flags, width
// and precision, and "%%" counts as plain text. In "%%%g%%" the outer pairs are literals and %g is
// the single conversion. "%lg" fails on its length modifier and "%5" ends before a conversion
// letter. A printf-style call given one double would go wrong on a format like "%s%n".
TEST_F(Magic, NumberFormatIsValidated) {
  struct Case {
    const char* format;
    bool usable;
  };
  const Case cases[] = {
      {"%.6g", true},  {"%%%g%%", true}, {"x%-+ #010.3e y", true}, {"%G", true}, {"%15.2f", true},
      {"%s%n", false}, {"%g%g", false},  {"plain", false},          {"%d", false}, {"%5", false},
      {"%lg", false},  {"%%", false},    {"", false},
  };
  Symbol* s = magic_variable("#");
  for (const Case& c : cases) {
    assign(s, c.format);
    EXPECT_EQ(c.usable, g_magic.number_format_usable) << c.format;
    // A refused format still reads back as assigned; just the usable flag tells the two apart.
    EXPECT_EQ(c.format, text_of(fetch(s))) << c.format;
  }
  g_diag.warnings = true;
  testing::internal::CaptureStderr();
  assign(s, "%s");
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("%s"));
}

// Covers three variables that mirror state outside their own scalar: the platform's error number,
// the last child's status and the warning switch.
TEST_F(Magic, ErrorNumberChildStatusAndWarnings) {
  Symbol* error = magic_variable("!");
  plat_set_error(2);
  ScalarValue* e = fetch(error);
  // $! carries two values at once: the number 2 and the system's message for it. Both must be
  // valid, so that numeric and string uses each work.
  EXPECT_EQ(2, e->number);
  EXPECT_TRUE(e->number_valid);
  EXPECT_EQ("No such file or directory", text_of(e));
  plat_set_error(0);
  e = fetch(error);
  // With no error the text is empty, not a message for error 0, so $! is false as a string as well
  // as a number.
  EXPECT_EQ("", text_of(e));
  EXPECT_EQ(0, e->number);
  assign(error, 13);
  EXPECT_EQ(13, plat_error());

  Symbol* status = magic_variable("?");
  // The fetch keeps the low 16 bits: 0x10100 loses its top bit and leaves 0x100, which is 256.
  g_diag.child_status = 0x10100;
  EXPECT_EQ(256, scalar_number(fetch(status)));
  assign(status, 512);
  EXPECT_EQ(512u, g_diag.child_status);

  Symbol* warnings = magic_variable("\x17");
  // $^W keeps the low byte of the integer part.
  struct Case {
    double value;
    int stored;
  };
  // 256 is 0x100 with a low byte of 0, so it reads as off; 257 is 0x101 and gives 1.
  const Case cases[] = {{1, 1}, {2, 2}, {256, 0}, {257, 1}, {0, 0}};
  for (const Case& c : cases) {
    assign(warnings, c.value);
    EXPECT_EQ(c.stored, g_diag.warnings) << c.value;
    EXPECT_EQ(c.stored, scalar_number(fetch(warnings)));
  }
}

TEST_F(Magic, InPlaceExtensionAndSmallSettings) {
  Symbol* inplace = magic_variable("\x09");
  assign(inplace, ".bak");
  EXPECT_STREQ(".bak", g_magic.inplace_extension);
  EXPECT_EQ(".bak", text_of(fetch(inplace)));
  assign_undefined(inplace);
  // An undefined value must leave a null pointer and not an empty string, and the fetch turns that
  // null back into undefined.
  EXPECT_EQ(nullptr, g_magic.inplace_extension);
  EXPECT_TRUE(is_undefined(fetch(inplace)));

  struct Case {
    const char* name;
    double value;
    double reads;
  };
  // Fractions are dropped in the store: 9.7 reads back as 9, and 1e9 + 0.5 as 1e9.
  const Case cases[] = {{"\x06", 9.7, 9}, {"\x10", 1, 1}, {"\x14", 1e9 + 0.5, 1e9}};
  for (const Case& c : cases) {
    Symbol* s = magic_variable(c.name);
    assign(s, c.value);
    EXPECT_EQ(c.reads, scalar_number(fetch(s)));
  }
  EXPECT_EQ(9, g_magic.max_system_fd);
  Symbol* multiline = magic_variable("*");
  assign(multiline, 2);
  EXPECT_TRUE(g_magic.multiline);
  Symbol* breaks = magic_variable(":");
  EXPECT_EQ(" \n-", std::string(g_magic.break_chars, g_magic.break_chars_length));
  assign(breaks, " ");
  // The slot is changed without a store, so the break characters must still be the copy made by
  // the assignment above.
  scalar_set_string(breaks->scalar_slot, "changed");
  EXPECT_EQ(" ", std::string(g_magic.break_chars, g_magic.break_chars_length));
}

TEST_F(Magic, Ids) {
  // The ids are written by hand, so the results do not depend on the account that runs the tests.
  g_magic.uid = 1000;
  g_magic.euid = 1000;
  g_magic.gid = 100;
  g_magic.egid = 101;
  Symbol* ruid = magic_variable("<");
  Symbol* euid = magic_variable(">");
  Symbol* rgid = magic_variable("(");
  Symbol* egid = magic_variable(")");
  EXPECT_EQ(1000, scalar_number(fetch(ruid)));
  EXPECT_EQ(1000, scalar_number(fetch(euid)));
  EXPECT_EQ("100", text_of(fetch(rgid)));
  EXPECT_TRUE(fetch(rgid)->string_flags & string_flag::kValid);
  EXPECT_EQ("101", text_of(fetch(egid)));
  // The same id as the other one: nothing to refuse.
  assign(ruid, 1000);
  assign(euid, 1000);
  // Inside a list assignment the stores only record.
  g_magic.delay = 1;
  assign(ruid, 5);
  assign(egid, 7);
  EXPECT_EQ(5, g_magic.uid);
  EXPECT_EQ(7, g_magic.egid);
  EXPECT_EQ(1 | list_delay::kUserIds | list_delay::kGroupIds, g_magic.delay);
  g_magic.delay = 0;
  // Puts the user ids back to a matching pair for the cases below. egid stays at 7, so assigning
  // 100 to $( no longer matches the other group id and is refused, even though 100 is the recorded
  // gid.
  g_magic.uid = 1000;
  struct Case {
    Symbol* variable;
    double value;
    const char* message;
  };
  const Case cases[] = {{ruid, 5, "setruid\\(\\) not implemented"},
                        {euid, 5, "seteuid\\(\\) not implemented"},
                        {rgid, 100, "setrgid\\(\\) not implemented"},
                        {egid, 101, "setegid\\(\\) not implemented"}};
  for (const Case& c : cases) {
    // The block runs in a child process, so the exit and the changed ids do not reach the other
    // cases. The message is a regular expression, hence the escaped parentheses.
    EXPECT_EXIT(
        {
          plat_set_error(0);
          assign(c.variable, c.value);
        },
        ::testing::ExitedWithCode(255), c.message);
  }
}

// Fills in the record of the last match by hand, so the variables are tested without running the
// matcher.
TEST_F(Magic, MatchVariables) {
  Symbol* one = magic_variable("1");
  Symbol* amp = symbol_lookup("&", lookup_flag::kCreate);
  symbol_make_magic("&");
  // No match has succeeded yet: the variables keep what they hold.
  scalar_set_string(one->scalar_slot, "keep");
  EXPECT_EQ("keep", text_of(fetch(one)));
  EXPECT_EQ(0, magic_length(one->scalar_slot->magic));

  // "xabcy" =~ /(a)(q)?bc/: group 1 "a", group 2 took no part.
  char subject[] = "xabcy";
  // Slot 0 is the whole match and slot n is group n, as start and end offsets with the end
  // excluded. Here 1 to 4 is "abc" and 1 to 2 is "a", while -1 marks a group that took no part.
  std::int32_t starts[] = {1, 1, -1};
  std::int32_t ends[] = {4, 2, -1};
  LastMatch& m = g_magic.last_match;
  m.succeeded = true;
  m.text = subject;
  m.text_length = 5;
  m.kept_from = 0;
  m.group_count = 2;
  m.last_group = 1;
  m.starts = starts;
  m.ends = ends;
  struct Case {
    const char* name;
    bool defined;
    const char* text;
  };
  // $` is what comes before start 1, "x", and $' runs from end 4 to the length 5, "y". $+ follows
  // last_group, so it gives group 1. $3 lies above the group count and is undefined, just like the
  // unused group 2.
  const Case cases[] = {{"&", true, "abc"}, {"1", true, "a"},  {"2", false, ""}, {"3", false, ""},
                        {"+", true, "a"},   {"`", true, "x"},  {"'", true, "y"}};
  for (const Case& c : cases) {
    Symbol* s = c.name == std::string("&") ? amp : magic_variable(c.name);
    ScalarValue* v = fetch(s);
    EXPECT_EQ(c.defined, !is_undefined(v)) << c.name;
    if (c.defined) EXPECT_EQ(c.text, text_of(v)) << c.name;
    EXPECT_EQ(std::strlen(c.text), magic_length(s->scalar_slot->magic)) << c.name;
  }
  // A group whose end lies before its start is undefined.
  starts[1] = 3;
  EXPECT_TRUE(is_undefined(fetch(one)));
  // A match that starts before the kept text has nothing before it.
  m.text = subject + 2;
  m.text_length = 3;
  m.kept_from = 2;
  starts[0] = 1;
  EXPECT_EQ("", text_of(fetch(magic_variable("`"))));
  // The record points into this function's local arrays, so it is cleared before they go out of
  // scope.
  m = LastMatch{};
}

// Checks the environment through a real child process, as the point of the store is that programs
// started later inherit the value.
TEST_F(Magic, EnvironmentStoreReachesAChild) {
  Symbol* env = symbol_hash(symbol_lookup("ENV", lookup_flag::kCreate));
  struct Case {
    const char* name;
    const char* value;
  };
  const Case cases[] = {{"SKUA_MAGIC_TEST", "hello world"}, {"skua_lower_case", "kept as given"}};
  for (const Case& c : cases) {
    ScalarValue* element = hash_fetch(env->hash_slot, c.name, static_cast<StrLen>(std::strlen(c.name)), true);
    // The element's magic carries the key name, which tells the store which environment variable
    // to set.
    scalar_attach_magic(element, env, 'E', c.name, static_cast<std::uint32_t>(std::strlen(c.name)));
    scalar_set_string(element, c.value);
    magic_store(element->magic, element);
    // The single quotes keep the shell started by popen() from expanding the variable, so the
    // inner sh does it from the environment it inherited.
    std::string command = std::string("/bin/sh -c 'printf %s \"$") + c.name + "\"'";
    FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(nullptr, child);
    char buffer[128] = {};
    std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, child);
    ::pclose(child);
    EXPECT_EQ(c.value, std::string(buffer, n)) << c.name;
    env_set(c.name, nullptr, 0);
  }
  // A name the environment cannot hold stores nothing and says so under -w.
  g_diag.warnings = true;
  ScalarValue* bad = hash_fetch(env->hash_slot, "A=B", 3, true);
  scalar_attach_magic(bad, env, 'E', "A=B", 3);
  scalar_set_string(bad, "x");
  testing::internal::CaptureStderr();
  magic_store(bad->magic, bad);
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("A=B"));
  // "=" ends the name in an environment entry, so "A=B" taken literally would define A as "B=x".
  // This checks that no such entry appeared.
  EXPECT_EQ(nullptr, std::getenv("A"));
}

TEST_F(Magic, ProgramNameRewritesTheArgumentArea) {
  // "prog", two arguments and one environment string laid end to end, as
  // the kernel lays them out: a 20-byte area.
  char block[] = "prog\0arg1\0arg2\0ENV=1\0";
  // Each pointer is the one before it plus the string's length and its zero: 0, 5, 10, and 15 for
  // the environment string. The area ends after the 5 bytes of "ENV=1", at 20, leaving out the
  // final zero.
  char* argv[] = {block, block + 5, block + 10, nullptr};
  char* environment[] = {block + 15, nullptr};
  g_magic.argv = argv;
  g_magic.argc = 3;
  g_magic.startup_environment = environment;
  Symbol* zero = magic_variable("0");
  assign(zero, "x");
  EXPECT_EQ(20u, g_magic.argument_area_length);
  // The new name is followed by one zero byte, and the rest is blanked: 1 + 1 + 18 = 20. The zeros
  // between the old strings are overwritten too.
  EXPECT_EQ(std::string("x\0", 2) + std::string(18, ' '), std::string(block, 20));
  EXPECT_EQ("x", text_of(fetch(zero)));
  // 25 bytes do not fit in 20, so the name is cut, in the variable as well as in the block. The
  // zero at block[20] must survive, as it ends the string.
  std::string long_name(25, 'L');
  assign(zero, long_name);
  EXPECT_EQ(std::string(20, 'L'), text_of(zero->scalar_slot));
  EXPECT_EQ(std::string(20, 'L'), std::string(block, 20));
  EXPECT_EQ('\0', block[20]);

  // Arguments that do not follow one another stay out of the area.
  char spaced[] = "abc\0Xdef";
  char* first = spaced;
  // "abc" ends with its zero at offset 3, so an adjoining argument would start at 4. This one
  // starts at 5, so the area stops after 3 bytes and "def" must stay untouched.
  char* elsewhere = spaced + 5;
  char* scattered[] = {first, elsewhere, nullptr};
  g_magic.argv = scattered;
  g_magic.argc = 2;
  g_magic.startup_environment = nullptr;
  // The area is measured once and remembered. Clearing the flag makes the next store measure the
  // new layout instead of using the 20 bytes from before.
  g_magic.argument_area_measured = false;
  assign(zero, "z");
  EXPECT_EQ(3u, g_magic.argument_area_length);
  EXPECT_EQ(std::string("z\0 ", 3), std::string(first, 3));
  EXPECT_STREQ("def", elsewhere);
  // The pointers lead to local arrays, so they are dropped before the function returns.
  g_magic.argv = nullptr;
  g_magic.argc = 0;
}

// The target records an offset and length into its source, and the store replaces that stretch
// with the target's own text.
TEST_F(Magic, SubstringTargetStoresIntoItsSource) {
  struct Case {
    const char* source;
    StrLen offset;
    StrLen length;
    const char* assigned;
    const char* result;
  };
  // A length of 0 inserts without removing anything. Offset and length are clamped to the source
  // as it is at the store: for "hello" at 3 the length 9 becomes 2, so "lo" is replaced and the
  // result is "help!".
  const Case cases[] = {
      {"hello world", 6, 5, "there", "hello there"},
      {"hello world", 0, 5, "bye", "bye world"},
      {"hello world", 5, 0, ",", "hello, world"},
      // The source shrank since the target was made: clamped to its end.
      {"hi", 6, 5, "there", "hithere"},
      {"hello", 3, 9, "p!", "help!"},
  };
  for (const Case& c : cases) {
    ScalarValue* source = scalar_make(c.source, 0);
    LvalueString target;
    target.offset = c.offset;
    target.length = c.length;
    scalar_set_string(&target.value, c.assigned);
    lvalue_link(&target.value, source, 's');
    magic_store(target.value.magic, &target.value);
    EXPECT_EQ(c.result, text_of(source)) << c.source << " " << c.assigned;
    // A store uses up the link: the target loses its mark and magic, and the source gets its
    // reference back. The scalar_free() below then really frees the source.
    EXPECT_EQ(0, target.value.rare);
    EXPECT_EQ(0u, source->references);
    EXPECT_EQ(nullptr, target.value.magic);
    scalar_free(source);
  }
}

TEST_F(Magic, VecTargetStoresBitsIntoItsSource) {
  // place: the bit offset below 8 bits, else the byte offset
  struct Case {
    std::string source;
    StrLen place;
    StrLen size;
    double assigned;
    std::string result;
  };
  // Bits count from the low end of a byte: place 3 sets 1 << 3 = 0x08, and 7 << 6 is 0x1c0, of
  // which 0xc0 fits. Place 17 is byte 2, bit 1, hence 0x02 after two zero bytes. Wider fields
  // store the high byte first, so 0x4142 becomes "AB". Results with inner zeros need an explicit
  // length, and "B" is a separate literal so that it is not read as part of the \x00 escape.
  const Case cases[] = {
      {"\x00", 3, 1, 1, "\x08"},
      {"\xff", 4, 4, 0, "\x0f"},
      {"\x00", 6, 3, 7, "\xc0"},  // crosses the byte: only its first part
      {"ab", 1, 8, 90, "aZ"},
      {"abcd", 1, 16, 0x4142, "aABd"},
      {"", 2, 32, 4294967295.0, std::string("\x00\x00\xff\xff\xff\xff", 6)},
      // The source shrank since the target was made: extended to the field.
      {"a", 3, 8, 66, std::string("a\x00\x00" "B", 4)},
      {"", 17, 1, 1, std::string("\x00\x00\x02", 3)},
      // widths without a layout store nothing
      {"abc", 0, 12, 65, "abc"},
      {"abc", 0, 64, 65, "abc"},
      {"abc", -1, 8, 65, "abc"},
  };
  for (const Case& c : cases) {
    ScalarValue* source = scalar_make_view(c.source);
    // Asks for the source's number first, so that a cached number may exist. The store changes the
    // bytes, and a number kept from before would then be stale; the number_valid check below looks
    // for that.
    scalar_number(source);
    LvalueString target;
    target.offset = c.place;
    target.length = c.size;
    scalar_set_number(&target.value, c.assigned);
    lvalue_link(&target.value, source, 'v');
    magic_store(target.value.magic, &target.value);
    EXPECT_EQ(c.result, text_of(source)) << c.place << " " << c.size;
    EXPECT_EQ(0, target.value.rare);
    EXPECT_EQ(0u, source->references);
    EXPECT_EQ(nullptr, target.value.magic);
    if (c.result != c.source) EXPECT_FALSE(source->number_valid);
    scalar_free(source);
  }
}

// Offset and length mean different things for the two targets: 8 is a width in bits for 'v', and 1
// is a count of characters for 's'. The kind must therefore travel with the target and not with
// the shared source.
TEST_F(Magic, TwoLinksToOneSourceEachStore) {
  // the kind is the target's: the first store leaves the second link whole
  ScalarValue* source = scalar_make("abcd", 0);
  LvalueString first;
  LvalueString second;
  first.offset = 0;
  first.length = 8;
  second.offset = 0;
  second.length = 1;
  lvalue_link(&first.value, source, 'v');
  lvalue_link(&second.value, source, 's');
  // Each link holds one reference on the source.
  EXPECT_EQ(2u, source->references);
  scalar_set_number(&first.value, 65);
  magic_store(first.value.magic, &first.value);
  scalar_set_string(&second.value, "XY");
  magic_store(second.value.magic, &second.value);
  // The first store writes 65, "A", giving "Abcd". The second replaces that one character with
  // "XY", so the result is one byte longer.
  EXPECT_EQ("XYbcd", text_of(source));
  EXPECT_EQ(0u, source->references);
  scalar_free(source);
}

TEST_F(Magic, ALinkKeepsAFreedSourceUntilItStores) {
  // the owner lets the source go (a deleted element) between the fetch and
  // the store: the store writes into it, and giving up the link frees it
  ScalarValue* source = scalar_make("abc", 0);
  LvalueString target;
  target.offset = 1;
  target.length = 8;
  lvalue_link(&target.value, source, 'v');
  scalar_free(source);
  // With a link outstanding, scalar_free() gives up the owner's hold but leaves the scalar alive,
  // so the store below has valid memory to write into.
  EXPECT_NE(static_cast<std::uint8_t>(ScalarState::Free), source->state);
  scalar_set_number(&target.value, 90);
  magic_store(target.value.magic, &target.value);
  // Just the target is checked here: the store gave up the last hold on the source, so it must not
  // be read any more.
  EXPECT_EQ(nullptr, target.value.magic);
  // a link given up without a store frees the same way
  ScalarValue* other = scalar_make("xyz", 0);
  lvalue_link(&target.value, other, 's');
  scalar_free(other);
  lvalue_unlink(&target.value);
  EXPECT_EQ(nullptr, target.value.magic);
}

// vec_read() takes a bit offset and a width. Within a byte the low bits come first, so 0x12 gives
// 2 at offset 0 and 1 at offset 4. Wider fields read the high byte first. A field that runs past
// the end, a negative offset and an unsupported width all give 0.
TEST_F(Magic, VecReadsWithoutWrapping) {
  const std::string_view bytes("\x12\x34\x56\x78", 4);
  EXPECT_EQ(0x2u, vec_read(bytes, 0, 4));
  EXPECT_EQ(0x1u, vec_read(bytes, 4, 4));
  EXPECT_EQ(0x3456u, vec_read(bytes, 8, 16));
  EXPECT_EQ(0x12345678u, vec_read(bytes, 0, 32));
  EXPECT_EQ(0u, vec_read(bytes, 8, 32));  // needs 5 bytes
  EXPECT_EQ(0u, vec_read(bytes, -8, 8));
  EXPECT_EQ(0u, vec_read(bytes, 0, 0));
  EXPECT_EQ(0u, vec_read(bytes, 0, 24));
  // 4095 * 8 + 8 bits need 4096 bytes: counted in 64 bits, never negative
  EXPECT_EQ(4096, vec_bytes_needed(32760, 8));
  // 2147483640 + 8 is 2147483648, one more than a signed 32-bit integer holds. Divided by 8 it
  // gives 268435456.
  EXPECT_EQ(268435456, vec_bytes_needed(2147483640, 8));
}

// Signals.

TEST_F(Magic, SignalTableNamesAndHostNumbers) {
  struct Case {
    const char* name;
    int entry;
    int host;
  };
  const Case cases[] = {
      {"HUP", 1, SIGHUP},    {"INT", 2, SIGINT},    {"QUIT", 3, SIGQUIT},  {"ILL", 4, SIGILL},
      {"TRAP", 5, SIGTRAP},  {"IOT", 6, SIGABRT},   {"EMT", 7, 0},         {"FPE", 8, SIGFPE},
      {"KILL", 9, SIGKILL},  {"BUS", 10, SIGBUS},   {"SEGV", 11, SIGSEGV}, {"SYS", 12, SIGSYS},
      {"PIPE", 13, SIGPIPE}, {"ALRM", 14, SIGALRM}, {"TERM", 15, SIGTERM}, {"USR1", 16, SIGUSR1},
      {"USR2", 17, SIGUSR2}, {"TSTP", 18, SIGTSTP}, {"CONT", 19, SIGCONT}, {"USR3", 20, 0},
      {"BREAK", 21, 0},      {"ABRT", 22, SIGABRT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.entry, signal_number(c.name)) << c.name;
    EXPECT_EQ(c.host, signal_host_number(c.entry)) << c.name;
    EXPECT_STREQ(c.name, signal_name(c.entry));
  }
  // Entries start at 1, so 0 can mean "not found". Names must match exactly, including case.
  for (const char* unknown : {"ZERO", "int", "CHLD", "ALARM", ""}) EXPECT_EQ(0, signal_number(unknown)) << unknown;
}

// Builds an element of %SIG as a script's access would: created on demand and given 'S' magic with
// the signal's name, which is how the store knows which signal to change.
ScalarValue* sig_element(const char* name) {
  Symbol* sig = symbol_hash(symbol_lookup("SIG", lookup_flag::kCreate));
  ScalarValue* element = hash_fetch(sig->hash_slot, name, static_cast<StrLen>(std::strlen(name)), true);
  scalar_attach_magic(element, sig, 'S', name, static_cast<std::uint32_t>(std::strlen(name)));
  return element;
}

void sig_assign(ScalarValue* element, const char* value) {
  scalar_set_string(element, value);
  magic_store(element->magic, element);
}

// A null new action makes sigaction() report the current one without changing it.
void (*host_action(int host))(int) {
  struct sigaction action {};
  sigaction(host, nullptr, &action);
  return action.sa_handler;
}

// A store to %SIG does two separate things, checked side by side: it rewrites a bare handler name
// to include its package, and it changes what the process does on the signal.
TEST_F(Magic, SignalStoreInstallsAndQualifies) {
  ScalarValue* element = sig_element("INT");
  struct Case {
    const char* value;
    const char* reads;
    int action;  // 0 default, 1 ignored, 2 recorded for a handler
  };
  // A bare name gets "main'" in front, while one that already has a package is kept. DEFAULT and
  // IGNORE are reserved words and stay as written. An empty value acts as the default.
  const Case cases[] = {{"handler", "main'handler", 2}, {"DEFAULT", "DEFAULT", 0}, {"pkg'h", "pkg'h", 2},
                        {"IGNORE", "IGNORE", 1},        {"", "", 0}};
  for (const Case& c : cases) {
    sig_assign(element, c.value);
    EXPECT_EQ(c.reads, text_of(element)) << c.value;
    void (*action)(int) = host_action(SIGINT);
    // the interrupt's default is the interpreter's: recorded, and it ends
    // the program with status 1
    EXPECT_EQ(c.action != 1, action != SIG_DFL && action != SIG_IGN) << c.value;
    EXPECT_EQ(c.action == 1, action == SIG_IGN) << c.value;
    EXPECT_EQ(c.action == 0, g_platform.ends_program[SIGINT] == 1) << c.value;
    // Indexed by the host's signal number, and holds the table entry: 2 for INT when a handler is
    // set, 0 otherwise.
    EXPECT_EQ(c.action == 2 ? 2 : 0, g_signals.handler_entry[SIGINT]) << c.value;
  }
  // a signal without a default of the interpreter's own goes back to the
  // host's
  ScalarValue* user = sig_element("USR2");
  sig_assign(user, "handler");
  EXPECT_NE(SIG_DFL, host_action(SIGUSR2));
  sig_assign(user, "DEFAULT");
  EXPECT_EQ(SIG_DFL, host_action(SIGUSR2));
  EXPECT_EQ(0, g_platform.ends_program[SIGUSR2]);
  // An unknown name installs nothing; it is reported under -w, and "ALARM"
  // always.
  testing::internal::CaptureStderr();
  sig_assign(sig_element("NOPE"), "h");
  sig_assign(sig_element("ALARM"), "h");
  // Warnings go on after the first NOPE and ALARM stores. That is why the captured text has ALARM
  // first and NOPE once, from the store below.
  g_diag.warnings = true;
  ScalarValue* unknown = sig_element("NOPE");
  sig_assign(unknown, "h");
  EXPECT_EQ("No such signal: SIGALARM.\nNo such signal: SIGNOPE.\n", testing::internal::GetCapturedStderr());
  // The handler name is still qualified, as for any other element.
  EXPECT_EQ("main'h", text_of(unknown));
  // KILL cannot be caught: the store says so under -w and goes on.
  ScalarValue* kill = sig_element("KILL");
  testing::internal::CaptureStderr();
  sig_assign(kill, "h");
  EXPECT_EQ("Can't change the action of SIGKILL.\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ("main'h", text_of(kill));
  // The refused change must leave no handler recorded, or the tables would claim one that the host
  // never installed.
  EXPECT_EQ(0, g_signals.handler_entry[SIGKILL]);
}

struct HandlerCall {
  Symbol* sub = nullptr;
  std::string signal;
  int calls = 0;
};
// Global because call_handler is a plain function pointer and cannot carry a test's local state.
HandlerCall g_handler_call;

// Takes the place of the interpreter's routine that runs a handler, and notes the arguments
// instead. The signal name is copied into a string, so it can be checked after the call returns.
void record_handler_call(Symbol* sub, const char* signal_name) {
  g_handler_call.sub = sub;
  g_handler_call.signal = signal_name;
  ++g_handler_call.calls;
}

TEST_F(Magic, SignalDeliveredAtTheSafePoint) {
  // TearDown() does not restore this hook, so it is saved here and put back at the end of the
  // test.
  auto* installed = g_signals.call_handler;
  g_signals.call_handler = record_handler_call;
  g_handler_call = HandlerCall{};
  ScalarValue* element = sig_element("USR1");
  sig_assign(element, "catch");
  // Uses the package-qualified name, as that is what the store wrote into the element. The symbol
  // exists from here on but has no subroutine, which is the state the first delivery needs.
  Symbol* handler = symbol_lookup("main'catch", lookup_flag::kCreate);

  // No such subroutine yet: a warning under -w, no call.
  g_diag.warnings = true;
  testing::internal::CaptureStderr();
  std::raise(SIGUSR1);
  signal_safe_point();
  EXPECT_EQ("SIGUSR1 handler \"catch\" not defined.\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ(0, g_handler_call.calls);

  // Just the address matters: a non-null sub_slot marks the subroutine as defined, and
  // record_handler_call() never looks inside it.
  static char definition;
  handler->sub_slot = reinterpret_cast<SubroutineDef*>(&definition);
  std::raise(SIGUSR1);
  EXPECT_EQ(0, g_handler_call.calls);  // only recorded so far
  signal_safe_point();
  EXPECT_EQ(1, g_handler_call.calls);
  EXPECT_EQ(handler, g_handler_call.sub);
  EXPECT_EQ("USR1", g_handler_call.signal);
  // The slot must not keep pointing at a plain char, since code that runs a real handler would
  // take it for a definition.
  handler->sub_slot = nullptr;
  sig_assign(element, "DEFAULT");
  g_signals.call_handler = installed;
}

// A signal with a script handler never asks the matcher to stop: it waits
// for the safe point. One without (the interrupt by default, and again
// after "DEFAULT") does, and the poll ends the program.
TEST_F(Magic, OnlySignalsWithoutAHandlerAreUrgent) {
  ScalarValue* element = sig_element("INT");
  sig_assign(element, "catch");
  // Cleared first, so the check below sees the effect of this raise alone.
  g_platform.urgent = 0;
  std::raise(SIGINT);
  EXPECT_EQ(0, g_platform.urgent);
  EXPECT_EQ(0, plat_take_urgent_signal());
  EXPECT_EQ(SIGINT, plat_take_pending_signal());  // still there for the safe point
  sig_assign(element, "DEFAULT");
  // Exit status 7 is reached if the signal was not urgent or if signal_end_if_urgent() returned,
  // so a status of 1 shows that the poll itself ended the program.
  EXPECT_EXIT(
      {
        std::raise(SIGINT);
        if (g_platform.urgent) signal_end_if_urgent();
        std::exit(7);
      },
      ::testing::ExitedWithCode(1), "");
  sig_assign(element, "IGNORE");
  // With the signal ignored the host drops it, so nothing is recorded and the urgent mark stays
  // clear.
  std::raise(SIGINT);
  EXPECT_EQ(0, g_platform.urgent);
  sig_assign(element, "DEFAULT");
}

// Sets up recording directly, without %SIG, with the flag that makes the signal end the program.
// raise() returns, as the signal is merely recorded, and the exit with status 1 comes from
// signal_safe_point(). The interrupt's empty pattern accepts whatever is printed, while the
// arithmetic signal must also print its message.
TEST_F(Magic, SignalWithoutHandlerEndsTheProgram) {
  EXPECT_EXIT(
      {
        plat_record_signal(SIGINT, true);
        std::raise(SIGINT);
        signal_safe_point();
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        plat_record_signal(SIGFPE, true);
        std::raise(SIGFPE);
        signal_safe_point();
      },
      ::testing::ExitedWithCode(1), "floating point exception\\.");
}

}  // namespace
