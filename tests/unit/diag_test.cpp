// tests/unit/diag_test.cpp: the message routines, the fatal exit statuses,
// the memory limits and the small conversions.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "io/io.h"
#include "platform/platform.h"
#include "values/values.h"

namespace {

// The position that the message routines will report during a test. The hooks in g_diag are plain
// function pointers that carry no state, so they read it from the global below, which a test fills
// before it formats a message.
struct PositionFixture {
  std::string file;
  LineNumber line;
  std::string handle;
  std::int32_t lines;
};
PositionFixture g_position;

std::string_view fixture_file() { return g_position.file; }
LineNumber fixture_line() { return g_position.line; }
// The position, and the handle last read with its line count ("" names
// the ARGV handle of `<>`).
void set_position(const PositionFixture& position) {
  g_position = position;
  Symbol* handle = symbol_lookup(position.handle.empty() ? "ARGV" : position.handle.c_str(), lookup_flag::kCreate);
  symbol_io(handle)->lines = position.lines;
  g_magic.last_read = handle;
}

struct DiagTest : ::testing::Test {
  DiagState saved = g_diag;
  void SetUp() override {
    symbol_init();
    g_diag.statement_file = fixture_file;
    g_diag.statement_line = fixture_line;
  }
  void TearDown() override {
    g_diag = saved;
    g_magic.last_read = nullptr;
    plat_set_error(0);
  }
};

struct PositionCase {
  const char* text;
  LineNumber line;
  const char* handle;
  std::int32_t lines;
  const char* expected;
};

TEST_F(DiagTest, PositionIsAddedUnlessTheTextEndsInANewline) {
  const PositionCase cases[] = {
      {"Died", 3, "STDIN", 2, "Died at script line 3, <STDIN> line 2.\n"},
      {"x\n", 3, "STDIN", 2, "x\n"},
      {"Died", 0, "STDIN", 0, "Died.\n"},
      {"Died", 7, "", 5, "Died at script line 7, <> line 5.\n"},
      {"Died", 0, "FH", 4, "Died, <FH> line 4.\n"},
      {"", 1, "FH", 0, " at script line 1.\n"},
  };
  for (const PositionCase& c : cases) {
    set_position({"script", c.line, c.handle, c.lines});
    EXPECT_EQ(c.expected, std::string(format_message("%s", c.text))) << c.text;
  }
}

TEST_F(DiagTest, LongMessagesAreNotCut) {
  set_position({"script", 1, "", 0});
  std::string name(5000, 'k');
  std::string m(format_message("Can't open %s", name.c_str()));
  EXPECT_EQ("Can't open " + name + " at script line 1.\n", m);
}

TEST_F(DiagTest, WarningGoesToStandardErrorAndReturns) {
  set_position({"s.qz", 9, "", 0});
  testing::internal::CaptureStderr();
  emit_warning("Possible typo: \"%s\"", "foo");
  emit_warning_text(std::string_view("a\0b", 3));
  std::string expected = "Possible typo: \"foo\" at s.qz line 9.\n";
  expected += std::string("a\0b", 3) + " at s.qz line 9.\n";
  EXPECT_EQ(expected, testing::internal::GetCapturedStderr());
}

struct ExitCase {
  int error_number;
  std::uint32_t child_status;
  int status;
};

[[noreturn]] void die_at_line_zero() {
  set_position({"script", 0, "", 0});
  fatal_error("Died");
}

// A nonzero error number wins, so EISDIR with child status 5 << 8 gives 21, not 5. Error number
// 256 has a zero low byte and child status 7 shifts down to 0, so both fall through to 255.
TEST_F(DiagTest, FatalExitStatusFollowsErrorNumberThenChildStatus) {
  const ExitCase cases[] = {
      {0, 0, 255}, {ENOENT, 0, 2}, {0, 3u << 8, 3}, {EISDIR, 5u << 8, 21}, {256, 0, 255}, {0, 7, 255},
  };
  for (const ExitCase& c : cases) {
    plat_set_error(c.error_number);
    g_diag.child_status = c.child_status;
    // fatal_error shifts the child status right by 8 before choosing.
    EXPECT_EXIT(die_at_line_zero(), ::testing::ExitedWithCode(c.status), "^Died\\.\n$")
        << c.error_number << " " << c.child_status;
  }
}

// The messages print the size in hex: 65536 is 10000 and 70000 is 11170. The slot request reaches
// the same limit, as 16384 * 4 = 65536.
TEST(Memory, OversizedRequestsEndTheProgram) {
  EXPECT_EXIT(mem_alloc(65536), ::testing::ExitedWithCode(1), "^Allocation too large: 10000\n$");
  EXPECT_EXIT(mem_realloc(mem_alloc(8), 70000), ::testing::ExitedWithCode(1), "^Reallocation too large: 11170\n$");
  // Slots count four bytes each, whatever the host's pointer size.
  EXPECT_EXIT(mem_alloc_slots(16384), ::testing::ExitedWithCode(1), "^Allocation too large: 10000\n$");
  // The largest requests that still pass: 16383 slots take 65532 bytes, and 65535 is the limit
  // itself.
  mem_free(mem_alloc_slots(16383));
  mem_free(mem_alloc(65535));
}

[[noreturn]] void realloc_null() {
  // With both status sources cleared, the exit status must be the 255 fallback.
  plat_set_error(0);
  g_diag.child_status = 0;
  mem_realloc(nullptr, 8);
  // If mem_realloc returned, this would end the child by a signal and the expected exit code would
  // not match.
  std::abort();
}

TEST(Memory, NullReallocIsAFatalError) {
  EXPECT_EXIT(realloc_null(), ::testing::ExitedWithCode(255), "^Null realloc\\.\n$");
}

struct ScanCase {
  const char* text;
  std::int32_t max;
  std::uint32_t value;
  std::int32_t used;
};

// An "x" counts as a zero digit wherever it stands, so "1x2" is 0x102 with three characters used.
// Scanning stops at the first foreign character or at max: "0779" in octal stops at the 9, giving
// 63 with three used.
TEST(Conversions, ScanHexAndOctal) {
  const ScanCase hex[] = {
      {"0x1F", 4, 31, 4}, {"ffz", 8, 255, 2}, {"1x2", 8, 0x102, 3}, {"DEADbeef", 8, 0xdeadbeefu, 8},
      {"12345", 2, 0x12, 2}, {"", 4, 0, 0},
  };
  for (const ScanCase& c : hex) {
    // Starts at -1 because 0 is a valid count, so a scan that failed to store one would show.
    std::int32_t used = -1;
    EXPECT_EQ(c.value, scan_hex(c.text, c.max, &used)) << c.text;
    EXPECT_EQ(c.used, used) << c.text;
  }
  const ScanCase octal[] = {{"0779", 4, 63, 3}, {"777", 2, 63, 2}, {"8", 4, 0, 0}, {"0012", 4, 10, 4}};
  for (const ScanCase& c : octal) {
    std::int32_t used = -1;
    EXPECT_EQ(c.value, scan_octal(c.text, c.max, &used)) << c.text;
    EXPECT_EQ(c.used, used) << c.text;
  }
}

TEST(Conversions, RepeatCopyAndByteOrder) {
  char out[16] = "zzzzzzzzzzzzzzz";
  repeat_copy(out, "a", 1, 0);
  EXPECT_EQ('z', out[0]);
  repeat_copy(out, "ab", 2, 3);
  EXPECT_EQ("ababab", std::string(out, 6));
  // Four dashes replace the start of "ababab" and leave its last "ab", which also shows that no
  // terminator is written after the copies.
  repeat_copy(out, "-", 1, 4);
  EXPECT_EQ("----ab", std::string(out, 6));
  EXPECT_EQ(0x3412, swap16(0x1234));
  EXPECT_EQ(0x78563412u, host_to_net32(0x12345678u));
  EXPECT_EQ(0x12345678u, net_to_host32(0x78563412u));
}

// Asks a real shell child, so the test sees the environment that is passed on and not just this
// process's view. The name is pasted into the command and must be a plain shell identifier. An
// unset name reads as an empty string.
std::string child_sees(const char* name) {
  std::string command = std::string("printf '%s' \"$") + name + "\"";
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
  pclose(p);
  return out;
}

TEST(Environment, StoresAndDeletesReachChildren) {
  EXPECT_TRUE(env_set("SKUA_TEST_NAME", "one", 3));
  EXPECT_EQ("one", child_sees("SKUA_TEST_NAME"));
  // All seven bytes are accepted, but an environment string ends at its first zero byte, so the
  // child sees "two".
  EXPECT_TRUE(env_set("SKUA_TEST_NAME", "two\0cut", 7));
  EXPECT_EQ("two", child_sees("SKUA_TEST_NAME"));
  EXPECT_EQ(env_index("SKUA_TEST_NAME"), env_index("SKUA_TEST_NAME"));
  // Names keep their case: a lower-case name is a different entry.
  EXPECT_TRUE(env_set("skua_test_name", "low", 3));
  EXPECT_EQ("two", child_sees("SKUA_TEST_NAME"));
  EXPECT_EQ("low", child_sees("skua_test_name"));
  // A null value deletes the entry; deleting a name that was not set also succeeds, as the last
  // line checks.
  EXPECT_TRUE(env_set("SKUA_TEST_NAME", nullptr, 0));
  EXPECT_TRUE(env_set("skua_test_name", nullptr, 0));
  EXPECT_EQ("", child_sees("SKUA_TEST_NAME"));
  EXPECT_TRUE(env_set("SKUA_ABSENT", nullptr, 0));
}

TEST(Environment, RefusesNamesThatCouldForgeOtherEntries) {
  const char* bad[] = {"", "PATH=/x:", "A\0B"};
  const std::size_t lengths[] = {0, 8, 3};
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(env_set(std::string_view(bad[i], lengths[i]), "v", 1)) << i;
  // Had the name been cut at its zero byte, "A\0B" would have created an entry called A.
  EXPECT_EQ(nullptr, std::getenv("A"));
}

}  // namespace
