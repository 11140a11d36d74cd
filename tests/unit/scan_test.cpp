// scan_test.cpp: the number, quote, pattern, substitution and
// transliteration scanners: number forms and the rules for ".", every quote
// form with its delimiters and escapes, the interpolation decision, texts
// and here-documents spanning script lines (and the end of the script),
// input expressions, pattern texts with their flags and extracted
// constants, the better-constant choice against the regex's strings,
// substitution replacements, the translation table layouts, and scans of
// texts that do not stand in the script.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "io/io.h"
#include "lexer/lexer.h"
#include "lexer/lexer_internal.h"
#include "lexer/scan.h"
#include "parser/parser.h"
#include "platform/platform.h"
#include "regex/regex.h"
#include "values/values.h"
#include "test_support.h"

namespace {

using lookup_flag::kCreate;
namespace pf = pattern_flag;

// Copies exactly `length` bytes, so a text with a zero byte inside compares in full. A null scalar
// and an unset buffer both come back as the empty string, which is why tests that care about the
// difference check the pointer first.
std::string view_of(const ScalarValue* s) { return s && s->buffer ? std::string(s->buffer, s->length) : std::string(); }

// Stands in for the unwinding into an eval: the message is copied into a std::string, so it
// outlives the buffer it came from, and fatal_of() catches exactly that type.
[[noreturn]] void throw_message(const char* message, std::size_t length) { throw std::string(message, length); }

using Scanner = std::int32_t (*)(std::int32_t, ExprNode**);

// What the fake regex services saw, and what they answer.
struct FakeRegex {
  // One entry per compile call, in call order; `compiled_fold` runs parallel to it by index, as
  // `prepared_fold` does to `prepared`. Clear both halves of a pair together.
  std::vector<std::string> compiled;
  std::vector<bool> compiled_fold;
  std::vector<std::string> prepared;
  std::vector<bool> prepared_fold;
  // Owned by the test, which also frees it; the scanner is expected to copy it, not to keep the
  // pointer.
  ScalarValue* start = nullptr;
  // fake_must() hands out the address of this field, so the scanner can take the string over by
  // clearing it. A null here after a scan therefore means the string was taken or released.
  ScalarValue* must = nullptr;
  bool anchored = false;
};
FakeRegex g_fake;
// Only its address matters: it serves as a non-null RegexProgram pointer that the fakes accept and
// do not look into.
char g_program_token;

// Records the pattern by its explicit length rather than up to a zero byte, then returns the
// token, so a compiled pattern can be told from an uncompiled one by a null check.
RegexProgram* fake_compile(char* text, std::int32_t length, bool fold) {
  g_fake.compiled.emplace_back(text, static_cast<std::size_t>(length));
  g_fake.compiled_fold.push_back(fold);
  return reinterpret_cast<RegexProgram*>(&g_program_token);
}
// Stores a copy of the text, because the pattern's constant may be replaced by a better one after
// this call.
void fake_prepare(ScalarValue* constant, bool fold) {
  g_fake.prepared.push_back(view_of(constant));
  g_fake.prepared_fold.push_back(fold);
}
ScalarValue* fake_start(RegexProgram*) { return g_fake.start; }
ScalarValue** fake_must(RegexProgram*) { return &g_fake.must; }
bool fake_anchored(RegexProgram*) { return g_fake.anchored; }

// Must run inside a test body: SetUp() empties the service table before each test, and TearDown()
// puts the saved one back. It also forgets earlier records, so counts of calls start at zero.
void install_fake_regex() {
  g_fake = FakeRegex{};
  g_regex_services.compile = fake_compile;
  g_regex_services.prepare_search = fake_prepare;
  g_regex_services.start_string = fake_start;
  g_regex_services.must_string = fake_must;
  g_regex_services.anchored = fake_anchored;
}

// Gives each test a lexer reading from a private buffer, with errors turned into something a test
// can inspect: syntax errors are counted and collected, fatal ones arrive as exceptions. The usual
// path is run(), which loads a text through source(), calls one scanner and keeps the returned
// offset in after_. A test that supplies further script lines more than once must close and clear
// stream_ between the scans, because source() simply overwrites it.
class Scan : public ::testing::Test {
 protected:
  // The three saves come before any change, so that TearDown() restores the state from before the
  // test and not a half-prepared one.
  void SetUp() override {
    saved_diag_ = g_diag;
    saved_lex_ = g_lex;
    saved_services_ = g_regex_services;
    // With an empty service table fixed patterns are scanned but not compiled; tests about
    // compilation call install_fake_regex() themselves.
    g_regex_services = RegexServices{};
    g_diag.statement_line = nullptr;
    g_diag.statement_file = nullptr;
    g_diag.last_read = nullptr;
    // Together with the handler on the next line this routes a fatal error through
    // throw_message(), so a test sees it as an exception.
    g_diag.in_eval = 1;
    g_diag.unwind_into_eval = throw_message;
    plat_set_error(0);
    symbol_init();
    // Double-byte mode is the default for all tests here; the one test that switches it off relies
    // on this line to switch it on again for the next.
    sjis_set_enabled(true);
    g_parser.error_count = 0;
    g_parser.compiling.file = nullptr;
    // Wipes the record of the last quoted text, so the line numbers and delimiters a test reads
    // from g_parser come from its own scan.
    scan_record_string(0, 0, 0, 0);
    lex_set_line(1);
    buffer_ = scalar_new(0);
    g_lex.buffer = buffer_;
    g_lex.stream = nullptr;
    g_lex.pending_line = kNoPendingLine;
    // Cleared so that a test finding it set knows that one of its own patterns had the `i` flag.
    g_lex.fold_seen = false;
  }
  // Closes the stream only if the test left one open; tests that close it themselves set stream_
  // to null to prevent a second close. g_lex still points at buffer_ when that is freed, and the
  // restore right after drops the pointer.
  void TearDown() override {
    if (stream_) {
      io_stream_close(stream_);
      io_stream_free(stream_);
    }
    scalar_free(buffer_);
    g_lex = saved_lex_;
    g_regex_services = saved_services_;
    g_diag = saved_diag_;
    g_fake = FakeRegex{};
  }

  // Points the lexer at `text` (the current line, or a whole eval text),
  // with the following script lines in `more` when given.
  void source(std::string_view text, const char* more = nullptr) {
    // Takes the size from the view, so zero bytes within a test text reach the scanner.
    scalar_set_bytes(buffer_, text.data(), static_cast<std::uint32_t>(text.size()));
    g_lex.position = 0;
    g_lex.previous_start = 0;
    g_lex.start_before_previous = 0;
    g_lex.end = buffer_->length;
    // Without `more` the stream in g_lex stays as it was. A test going from script lines to a
    // plain text must reset g_lex.stream itself, or the scanner would go on reading from the old
    // one.
    if (more) {
      stream_ = test_pipe_stream(more);  // the lines after the current one
      g_lex.stream = stream_;
    }
  }
  ExprNode* run(Scanner scanner, std::string_view text, std::int32_t at = 0, const char* more = nullptr) {
    source(text, more);
    // Starts as null, so a null result shows that the scan delivered no node.
    ExprNode* node = nullptr;
    after_ = scanner(at, &node);
    return node;
  }
  // The fatal error a scan raises, or "" when it returns.
  std::string fatal_of(Scanner scanner, std::string_view text, std::int32_t at = 0, const char* more = nullptr) {
    // Only the std::string thrown by throw_message() is caught; any other exception reaches the
    // test framework and fails the test.
    try {
      run(scanner, text, at, more);
    } catch (const std::string& message) {
      return message;
    }
    // A scan that returns normally gives the empty string, which does not start with the expected
    // message, so the callers' prefix checks fail as they should.
    return "";
  }
  // Syntax errors collect in `$@`, the scalar of the symbol named "@". The text grows over several
  // scans unless something clears it; resetting error_count leaves it alone.
  std::string errors() { return view_of(symbol_lookup("@", kCreate)->scalar_slot); }
  // The cut at g_lex.end limits the result to what the lexer still regards as its text, even if
  // the buffer holds more.
  std::string line_now() { return view_of(g_lex.buffer).substr(0, static_cast<std::size_t>(g_lex.end)); }

  ScalarValue* buffer_ = nullptr;
  // Set only when a test passes further script lines. The fixture owns it until the test closes
  // it.
  IoStream* stream_ = nullptr;
  // Offset returned by the last run(): the first byte the scanner did not consume, counted in the
  // buffer as it stands afterwards, which may be a later script line.
  std::int32_t after_ = 0;
  DiagState saved_diag_;
  LexState saved_lex_;
  RegexServices saved_services_;
};

// Looks at argument 1, where an ITEM node keeps its value. The helpers below read a payload member
// without checking the kind, so each must be given a node of the matching sort.
ArgKind item_kind(ExprNode* node) { return arg_kind(node_arg(node, 1)); }
std::string item_text(ExprNode* node) { return view_of(node_arg(node, 1).payload.scalar); }
// For MATCH and SUBST nodes, which keep their pattern in argument 2.
PatternOp* pattern_of(ExprNode* node) { return node_arg(node, 2).payload.pattern; }
// For TRANS nodes, whose argument 2 holds the translation table in the same place where the others
// hold a pattern.
std::int16_t* table_of(ExprNode* node) { return node_arg(node, 2).payload.table; }

// ---------------------------------------------------------------------------
// Numbers.

TEST_F(Scan, NumbersTakeTheirFormsAndStopWhereTheRulesSay) {
  // `after` shows how much the number took, which settles whether a dot or an exponent letter
  // belongs to it; `errors` counts the digits reported as illegal in an octal number.
  struct Case {
    const char* text;
    double value;
    std::int32_t after;
    int errors;
  };
  // A one with 300 zeros is 301 digits long and equals 1e300. The string must live as long as the
  // table, which keeps only its c_str() pointer.
  const std::string hundreds = "1" + std::string(300, '0');
  // An illegal octal digit is reported but still counted in: "089" goes 0, 8, then 8 * 8 + 9 = 73,
  // with two errors. Underscores are skipped, so "0x1f_0" is 0x1F0 = 496. A dot is taken before a
  // digit, a blank or ";", but left for the operator in "1..3", "1.x" and "5.+1". An exponent
  // letter needs digits after it: "1.e3" is 1000, whereas "1.eq" stops at offset 2 with the dot
  // taken and "eq" left over.
  const Case cases[] = {
      {"0x1F", 31, 4, 0},
      {"0x1f_0", 496, 6, 0},
      {"0x", 0, 2, 0},
      {"0xffffffff", 4294967295.0, 10, 0},
      {"0x100000001", 1, 11, 0},  // accumulated in 32 bits
      {"017", 15, 3, 0},
      {"0", 0, 1, 0},
      {"0;", 0, 1, 0},
      {"09", 9, 2, 1},
      {"089", 73, 3, 2},
      {"1_000", 1000, 5, 0},
      {".5", 0.5, 2, 0},
      {"0.25", 0.25, 4, 0},
      {"5. ", 5, 2, 0},
      {"5.;", 5, 2, 0},
      {"5.\n", 5, 1, 0},
      {"1.x", 1, 1, 0},
      {"1..3", 1, 1, 0},
      {"0..3", 0, 1, 0},
      {"5 .1", 5, 1, 0},
      {"5.+1", 5, 1, 0},
      {"1.e3", 1000, 4, 0},
      {"1.eq", 1, 2, 0},
      {"2E-1;", 0.2, 4, 0},
      {"1e+2", 100, 4, 0},
      {"3e", 3, 1, 0},
      {"3ex", 3, 1, 0},
      {"1.5_5", 1.55, 5, 0},
      {hundreds.c_str(), 1e300, 301, 0},
  };
  for (const Case& c : cases) {
    g_parser.error_count = 0;
    ExprNode* node = run(scan_number_or_quote, c.text);
    ASSERT_NE(nullptr, node) << c.text;
    ScalarValue* value = node_arg(node, 1).payload.scalar;
    EXPECT_EQ(ArgKind::SINGLE, item_kind(node)) << c.text;
    // Compared exactly, not within a tolerance, so "1.5_5" has to give the same double as the
    // literal 1.55.
    EXPECT_EQ(c.value, scalar_number(value)) << c.text;
    // The constant carries a number only; its string form is not marked valid, so the text helpers
    // say nothing about it here.
    EXPECT_FALSE(value->string_flags & string_flag::kValid) << c.text;
    EXPECT_EQ(c.after, after_) << c.text;
    EXPECT_EQ(c.errors, g_parser.error_count) << c.text;
  }
  // Checked once after the loop: the loop resets the count but not the text, so the messages from
  // "09" and "089" are still there.
  EXPECT_NE(std::string::npos, errors().find("Illegal octal digit in file"));
}

// ---------------------------------------------------------------------------
// Quoted texts.

TEST_F(Scan, QuotedTextsFollowTheirKindsDelimitersAndEscapes) {
  // Views instead of C strings, because one expected text contains a zero byte.
  struct Case {
    std::string_view source;
    ArgKind kind;
    std::string_view text;
    std::int32_t after;
  };
  // The kind tells whether anything is left to interpolate. A SINGLE text has all its escapes
  // resolved, while a DOUBLE one keeps the backslash pairs the run time still needs: `a\\b`
  // becomes `a\b`, but `a\\$b` stays as written, and `\$` survives only beside a real variable.
  // Octal escapes take at most three digits, so `\1012` is `\101`, the letter A, followed by "2".
  // Control escapes flip bit 0x40: "[" is 0x5B and gives 0x1B, "?" is 0x3F and gives 0x7F.
  const Case cases[] = {
      {R"('a\'b\\c\d' x)", ArgKind::SINGLE, R"(a'b\c\d)", 11},
      {R"("a\qb")", ArgKind::SINGLE, "aqb", 6},
      {R"("\x41\101\cA")", ArgKind::SINGLE, "AA\x01", 13},
      {R"("\c[\ca\c?")", ArgKind::SINGLE, "\x1b\x01\x7f", 11},
      {R"("a\c")", ArgKind::SINGLE, "ac", 5},  // a trailing \c is "c"
      {R"("\t\n\r\f\b\a\e")", ArgKind::SINGLE, "\t\n\r\f\b\a\x1b", 16},
      {R"("\x4g\0x")", ArgKind::SINGLE, std::string_view("\x04g\0x", 4), 9},
      {R"("\1012")", ArgKind::SINGLE, "A2", 7},
      {R"("a\"b")", ArgKind::SINGLE, "a\"b", 6},
      {R"("abc")", ArgKind::SINGLE, "abc", 5},
      {R"("a$b")", ArgKind::DOUBLE, "a$b", 5},
      {R"("cost: \$5")", ArgKind::SINGLE, "cost: $5", 11},
      {R"("a\Ub")", ArgKind::DOUBLE, R"(a\Ub)", 6},
      {R"("\n$x\q\$")", ArgKind::DOUBLE, "\n$xq\\$", 10},
      {R"("a\\$b")", ArgKind::DOUBLE, R"(a\\$b)", 7},
      {R"("a\\b")", ArgKind::SINGLE, R"(a\b)", 6},
      {R"("$")", ArgKind::SINGLE, "$", 3},
      {R"("a@")", ArgKind::SINGLE, "a@", 4},
      {R"("x@y")", ArgKind::DOUBLE, "x@y", 5},
      {R"("\@x")", ArgKind::SINGLE, "@x", 5},
      {R"("$#a")", ArgKind::DOUBLE, "$#a", 5},
      {"`ls -l`", ArgKind::BACKTICK, "ls -l", 7},
      {"`ls $d`", ArgKind::BACKTICK, "ls $d", 7},
      {"q{a}", ArgKind::SINGLE, "a", 4},
      {"q{a{b}", ArgKind::SINGLE, "a{b", 6},
      {"q(a)", ArgKind::SINGLE, "a", 4},
      {"q[a]", ArgKind::SINGLE, "a", 4},
      {"q<a>", ArgKind::SINGLE, "a", 4},
      {"q)a)", ArgKind::SINGLE, "a", 4},
      {"q/a\\/b/", ArgKind::SINGLE, "a/b", 7},
      {"q a b", ArgKind::SINGLE, "a", 4},  // the blank is the delimiter
      {"q#$x#", ArgKind::SINGLE, "$x", 5},
      {"qq{$a}", ArgKind::DOUBLE, "$a", 6},
      {"qq(a\\tb)", ArgKind::SINGLE, "a\tb", 8},
      {"qx{ls}", ArgKind::BACKTICK, "ls", 6},
      // the second byte of a double-byte character is no backslash
      {"\"\x95\x5cn\"", ArgKind::SINGLE, "\x95\x5cn", 5},
      {"\"\x95\x5c\" x", ArgKind::SINGLE, "\x95\x5c", 4},
      {"'\x95\x5c'", ArgKind::SINGLE, "\x95\x5c", 4},
  };
  for (const Case& c : cases) {
    ExprNode* node = run(scan_number_or_quote, c.source);
    ASSERT_NE(nullptr, node) << c.source;
    EXPECT_EQ(Op::ITEM, node_op(node)) << c.source;
    EXPECT_EQ(c.kind, item_kind(node)) << c.source;
    EXPECT_EQ(c.text, item_text(node)) << c.source;
    EXPECT_EQ(c.after, after_) << c.source;
    // The scanner delivers its node twice, through the out parameter and as the lexer's current
    // value; both must be the same node.
    EXPECT_EQ(node, g_lex.value.node) << c.source;
  }
}

// 0x95 is a Shift-JIS lead byte and 0x5C, the code of the backslash, can be its second byte. With
// the mode on, the "n" stays a plain letter, as the table above shows; with it off, 0x5C starts
// the escape `\n` and the text becomes 0x95 and a newline.
TEST_F(Scan, WithoutShiftJisEveryByteIsACharacter) {
  sjis_set_enabled(false);
  ExprNode* node = run(scan_number_or_quote, "\"\x95\x5cn\"");
  ASSERT_NE(nullptr, node);
  EXPECT_EQ("\x95\n", item_text(node));
}

// The lookups pass no create flag, so a symbol that is found was made by the scan. Names behind
// "$", "$#" and "${" are created, but of the two array references only `@ENV` is; `@beta` leaves
// no symbol behind.
TEST_F(Scan, ReferencesInDoubleTextsCreateTheirSymbols) {
  run(scan_number_or_quote, R"("$alpha @beta @ENV $#gamma ${delta}")");
  EXPECT_NE(nullptr, symbol_lookup("alpha", 0));
  EXPECT_EQ(nullptr, symbol_lookup("beta", 0));
  EXPECT_NE(nullptr, symbol_lookup("ENV", 0));
  EXPECT_NE(nullptr, symbol_lookup("gamma", 0));
  EXPECT_NE(nullptr, symbol_lookup("delta", 0));
}

TEST_F(Scan, QuotedTextsContinueOnTheNextScriptLines) {
  lex_set_line(7);
  ExprNode* node = run(scan_number_or_quote, "print \"ab\n", 6, "cd\r\nef\" . $x;\nlast\n");
  ASSERT_NE(nullptr, node);
  EXPECT_EQ("ab\ncd\nef", item_text(node));
  EXPECT_EQ("ef\" . $x;\n", line_now());
  EXPECT_EQ(3, after_);
  EXPECT_EQ(9, lex_line());
  EXPECT_EQ(7, g_lex.pending_line);
  EXPECT_EQ(7, g_parser.string_start_line);
  EXPECT_EQ(9, g_parser.string_end_line);
  EXPECT_EQ('"', g_parser.string_open);
  EXPECT_EQ('"', g_parser.string_close);
}

TEST_F(Scan, ScriptLinesAreReadOneAtATimeWhateverTheSeparator) {
  const std::int32_t last = g_values.separator_last;
  // If the reader followed this setting, one read would swallow "b}", "c" and "d" together; the
  // buffer holding just "b}" shows that it reads by lines regardless.
  g_values.separator_last = 511;  // undef $/
  ExprNode* node = run(scan_number_or_quote, "q{a\n", 0, "b}\nc\nd\n");
  // Put back before the first assertion, because a failing ASSERT leaves the function at once and
  // would hand the changed separator to later tests.
  g_values.separator_last = last;
  ASSERT_NE(nullptr, node);
  EXPECT_EQ("a\nb", item_text(node));
  EXPECT_EQ("b}\n", line_now());
}

TEST_F(Scan, AnUnclosedTextIsEofInStringAtItsFirstLine) {
  struct Case {
    const char* text;
    const char* more;
  };
  // Both ways of running out are covered: a script file whose stream ends, and a text without a
  // stream whose buffer ends.
  const Case cases[] = {
      {"\"abc\n", "def\n"},   // the script ends
      {"\"abc\ndef\n", nullptr},  // an eval text ends
      {"'abc", nullptr},
      {"q", nullptr},  // no delimiter at all
  };
  for (const Case& c : cases) {
    lex_set_line(3);
    // rfind(text, 0) can only match at offset 0, so comparing with 0 is a "starts with" test. The
    // rest of the message, which names the place, is left unchecked.
    EXPECT_EQ(0u, fatal_of(scan_number_or_quote, c.text, 0, c.more).rfind("EOF in string", 0)) << c.text;
    // Although lines may have been read in the search for the end, the lexer is set back to the
    // line where the text opened, so the error points there.
    EXPECT_EQ(3, lex_line()) << c.text;
    if (stream_) {
      io_stream_close(stream_);
      io_stream_free(stream_);
      stream_ = nullptr;
      // The next cases are eval texts, which the scanner recognises by the missing stream, so the
      // closed one must not stay in g_lex.
      g_lex.stream = nullptr;
    }
  }
}

// ---------------------------------------------------------------------------
// Here-documents.

TEST_F(Scan, HereDocumentsFromTheScriptFile) {
  // `line_after` is the buffer once the document is read and `after` the offset at which scanning
  // goes on in it.
  struct Case {
    const char* marker_line;
    std::int32_t at;
    const char* more;
    ArgKind kind;
    std::string_view text;
    const char* line_after;
    std::int32_t after;
  };
  // The terminator line becomes the current line, with a blank and the unread rest of the marker
  // line appended: "EOT" and ";" give "EOT ;", and scanning resumes at 3 + 1 = 4. For "END OF
  // TEXT" that is 11 + 1 = 12, and for an empty terminator 1. A bare or double-quoted marker
  // resolves escapes and interpolates, a single-quoted or backslashed one keeps the body as
  // written, and backticks make it a command.
  const Case cases[] = {
      {"print <<EOT;\n", 6, "l1\nl2\nEOT\nnext\n", ArgKind::SINGLE, "l1\nl2\n", "EOT ;\n", 4},
      {"print <<EOT;\n", 6, "a\\tb $x\nEOT\n", ArgKind::DOUBLE, "a\tb $x\n", "EOT ;\n", 4},
      {"print <<\"END OF TEXT\";\n", 6, "$x\nEND OF TEXT\n", ArgKind::DOUBLE, "$x\n", "END OF TEXT ;\n", 12},
      {"print <<'EOT';\n", 6, "a\\tb $x\nEOT\n", ArgKind::SINGLE, "a\\tb $x\n", "EOT ;\n", 4},
      {"print <<\\EOT;\n", 6, "a\\tb\nEOT\n", ArgKind::SINGLE, "a\\tb\n", "EOT ;\n", 4},
      {"print <<`EOC`;\n", 6, "ls\nEOC\n", ArgKind::BACKTICK, "ls\n", "EOC ;\n", 4},
      {"print <<;\n", 6, "a\\tb\n\nrest\n", ArgKind::SINGLE, "a\tb\n", " ;\n", 1},  // empty terminator
      {"print <<EOT;\n", 6, "a\r\nEOT\r\n", ArgKind::SINGLE, "a\n", "EOT ;\n", 4},
      {"x(<<E);\n", 2, "E\n", ArgKind::SINGLE, "", "E );\n", 2},
  };
  for (const Case& c : cases) {
    lex_set_line(1);
    ExprNode* node = run(scan_number_or_quote, c.marker_line, c.at, c.more);
    ASSERT_NE(nullptr, node) << c.marker_line;
    EXPECT_EQ(c.kind, item_kind(node)) << c.marker_line;
    EXPECT_EQ(c.text, item_text(node)) << c.marker_line;
    EXPECT_EQ(c.line_after, line_now()) << c.marker_line;
    EXPECT_EQ(c.after, after_) << c.marker_line;
    // Here-documents have no delimiter character of their own, so "<" is recorded for both ends.
    EXPECT_EQ('<', g_parser.string_open);
    EXPECT_EQ('<', g_parser.string_close);
    EXPECT_EQ(1, g_parser.string_start_line);
    // The end line is the terminator's, which is also where the lexer stands now.
    EXPECT_EQ(lex_line(), g_parser.string_end_line);
    io_stream_close(stream_);
    io_stream_free(stream_);
    // Cleared so TearDown() does not close it again. g_lex.stream needs no reset here, since each
    // case supplies lines and source() installs a new stream.
    stream_ = nullptr;
  }
}

// Shows why the rest of the marker line must be carried along: the second marker is found in it,
// at offset 4 of "A , <<B;". Five lines are used up in total: the marker line, a1, A, b1 and B.
TEST_F(Scan, TwoHereDocumentsOnOneLine) {
  ExprNode* first = run(scan_number_or_quote, "print <<A, <<B;\n", 6, "a1\nA\nb1\nB\nnext\n");
  ASSERT_NE(nullptr, first);
  EXPECT_EQ("a1\n", item_text(first));
  EXPECT_EQ("A , <<B;\n", line_now());
  ExprNode* second = nullptr;
  // Called directly, because run() would reload the buffer and lose the line the first document
  // left behind.
  std::int32_t after = scan_number_or_quote(4, &second);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ("b1\n", item_text(second));
  EXPECT_EQ("B ;\n", line_now());
  EXPECT_EQ(2, after);
  EXPECT_EQ(5, lex_line());
}

TEST_F(Scan, HereDocumentsInAnEvalText) {
  struct Case {
    const char* text;
    std::int32_t at;
    std::string_view document;
    const char* rest;
    LineNumber lines;
  };
  const Case cases[] = {
      {"print <<EOT;\nl1\nl2\nEOT\nnext;\n", 6, "l1\nl2\n", ";\nnext;\n", 3},
      {"x <<E . 1;\nE\ny", 2, "", " . 1;\ny", 1},
      {"x <<'E';\n$a\\t\nE\n", 2, "$a\\t\n", ";\n", 2},
  };
  for (const Case& c : cases) {
    lex_set_line(1);
    ExprNode* node = run(scan_number_or_quote, c.text, c.at);
    ASSERT_NE(nullptr, node) << c.text;
    EXPECT_EQ(c.document, item_text(node)) << c.text;
    EXPECT_EQ(c.rest, line_now()) << c.text;
    EXPECT_EQ(0, after_) << c.text;
    EXPECT_EQ(1 + c.lines, lex_line()) << c.text;
  }
}

TEST_F(Scan, AHereDocumentWithoutItsTerminatorIsEofInString) {
  lex_set_line(4);
  EXPECT_EQ(0u, fatal_of(scan_number_or_quote, "print <<EOT;\n", 6, "a\nb\n").rfind("EOF in string", 0));
  EXPECT_EQ(4, lex_line());
  io_stream_close(stream_);
  io_stream_free(stream_);
  stream_ = nullptr;
  g_lex.stream = nullptr;
  // The body ends without a terminator, the terminator lacks its newline, and no line follows the
  // marker at all. The second case shows that a terminator in an eval text counts only as a
  // complete line.
  const char* evals[] = {"print <<EOT;\na\n", "print <<EOT;\na\nEOT", "print <<EOT;"};
  for (const char* text : evals) {
    lex_set_line(4);
    EXPECT_EQ(0u, fatal_of(scan_number_or_quote, text, 6).rfind("EOF in string", 0)) << text;
    EXPECT_EQ(4, lex_line()) << text;
  }
}

// ---------------------------------------------------------------------------
// Input expressions.

TEST_F(Scan, InputExpressions) {
  // Exactly one of `name` and `glob` is set, and it selects the checks made in the loop.
  struct Case {
    const char* text;
    ArgKind kind;
    const char* name;  // READ and INDREAD: the symbol
    const char* glob;  // GLOB: the generated symbol's text
    std::int32_t after;
  };
  // A plain name reads from that handle, "$" and a name reads through the variable, and anything
  // else between the brackets is a file pattern. So `<$fh>` is INDREAD while `<$a b>`, with its
  // blank, is a GLOB. In a file pattern `\>` loses its backslash but a doubled backslash stays
  // doubled. A missing ">" is accepted: "<FH" simply ends at offset 3.
  const Case cases[] = {
      {"<STDIN>;", ArgKind::READ, "STDIN", nullptr, 7},
      {"<>;", ArgKind::READ, "ARGV", nullptr, 2},
      {"<main'x>", ArgKind::READ, "main'x", nullptr, 8},
      {"<$fh>", ArgKind::INDREAD, "fh", nullptr, 5},
      {"<FH", ArgKind::READ, "FH", nullptr, 3},
      {"<*.c>", ArgKind::GLOB, nullptr, "*.c", 5},
      {"<a\\>b>", ArgKind::GLOB, nullptr, "a>b", 6},
      {"<a\\\\b>", ArgKind::GLOB, nullptr, "a\\\\b", 6},
      {"<$a b>", ArgKind::GLOB, nullptr, "$a b", 6},
  };
  for (const Case& c : cases) {
    ExprNode* node = run(scan_number_or_quote, c.text);
    ASSERT_NE(nullptr, node) << c.text;
    EXPECT_EQ(c.kind, item_kind(node)) << c.text;
    EXPECT_EQ(c.after, after_) << c.text;
    Symbol* s = node_arg(node, 1).payload.symbol;
    if (c.name) {
      EXPECT_EQ(symbol_lookup(c.name, 0), s) << c.text;
      // A direct read gives its symbol an I/O slot during the scan; for the indirect form the slot
      // must still be absent, as the handle is known only at run time.
      EXPECT_EQ(c.kind == ArgKind::READ, s->io_slot != nullptr) << c.text;
    } else {
      // A file pattern has no handle name of its own, so the scanner makes a symbol whose name
      // starts with "_GEN_" and keeps the pattern text in its scalar.
      EXPECT_EQ(c.glob, view_of(s->scalar_slot)) << c.text;
      EXPECT_EQ(0u, symbol_name(s).rfind("_GEN_", 0)) << c.text;
      EXPECT_NE(nullptr, s->io_slot) << c.text;
    }
  }
  Symbol* argv = symbol_lookup("ARGV", 0);
  EXPECT_NE(nullptr, argv->array_slot);
  // Set up by the "<>" case. Comparing the whole flag word also proves that no other flag was set.
  EXPECT_EQ(io_flag::kArgvList | io_flag::kArgvStart, argv->io_slot->io_flags);
}

// ---------------------------------------------------------------------------
// Patterns.

TEST_F(Scan, PatternTextsFlagsAndConstants) {
  install_fake_regex();
  // `compiled` doubles as the switch for the checks below: null means that the pattern contains a
  // variable and must not reach the compiler.
  struct Case {
    const char* source;
    const char* compiled;  // the text compiled now; null: interpolated at run time
    std::uint16_t flags;
    const char* constant;  // null: none
    std::int32_t after;
  };
  // kAll says that the constant is the whole pattern, kScanFirst that it may stand anywhere in the
  // text. Thus `/abc/` has both, `/^abc/` only kAll, and `/ab*c/` only kScanFirst with "a", since
  // the "b" may occur zero times. Under `i` a purely literal, unanchored pattern keeps its
  // constant, but `/ab*c/i` gets none. Only a bare "?" as delimiter sets kOnce; `m?x?` does not.
  const Case cases[] = {
      {"/abc/;", "abc", pf::kAll | pf::kScanFirst, "abc", 5},
      {"m|a\\|b|", "a\\|b", 0, nullptr, 7},  // "|" is kept in patterns
      {"/a\\/b/", "a/b", pf::kAll | pf::kScanFirst, "a/b", 6},
      {"/a\\.b/", "a\\.b", pf::kAll | pf::kScanFirst, "a.b", 6},
      {"?x?", "x", pf::kOnce | pf::kAll | pf::kScanFirst, "x", 3},
      {"m?x?", "x", pf::kAll | pf::kScanFirst, "x", 4},
      {"/x/igo;", "x", pf::kFold | pf::kGlobal | pf::kKeep | pf::kAll | pf::kScanFirst, "x", 6},
      {"/ab*c/", "ab*c", pf::kScanFirst, "a", 6},
      {"/ab*c/i", "ab*c", pf::kFold, nullptr, 7},  // with fold the text gives no constant
      {"/^abc/", "^abc", pf::kAll, "abc", 6},
      {"/^abc/i", "^abc", pf::kFold, nullptr, 7},
      {"/a$/", "a$", pf::kScanFirst, "a", 4},
      {"/a$|b/", "a$|b", 0, nullptr, 6},
      {"m'$x'", "$x", 0, nullptr, 5},
      {"m#x#g", "x", pf::kGlobal | pf::kAll | pf::kScanFirst, "x", 5},
      {"/$x/", nullptr, 0, nullptr, 4},
      {"/a$b/o", nullptr, pf::kKeep, nullptr, 6},
      {"/@ARGV/", nullptr, 0, nullptr, 7},
      {"/a\\$b/", "a\\$b", pf::kAll | pf::kScanFirst, "a$b", 6},
  };
  for (const Case& c : cases) {
    // Emptied for each case, as the check below expects exactly one compile call.
    g_fake.compiled.clear();
    g_fake.compiled_fold.clear();
    ExprNode* node = run(scan_pattern, c.source);
    ASSERT_NE(nullptr, node) << c.source;
    EXPECT_EQ(Op::MATCH, node_op(node)) << c.source;
    EXPECT_EQ(symbol_lookup("_", 0), node_arg(node, 1).payload.symbol) << c.source;
    EXPECT_EQ(ArgKind::SPAT, arg_kind(node_arg(node, 2))) << c.source;
    PatternOp* p = pattern_of(node);
    // The pattern just scanned stands at the head of the package's list.
    EXPECT_EQ(p, g_symbols.current_package->pattern_list) << c.source;
    EXPECT_EQ(c.flags, p->flags) << c.source;
    EXPECT_EQ(c.after, after_) << c.source;
    if (c.compiled) {
      ASSERT_EQ(1u, g_fake.compiled.size()) << c.source;
      EXPECT_EQ(c.compiled, g_fake.compiled[0]) << c.source;
      EXPECT_EQ((c.flags & pf::kFold) != 0, g_fake.compiled_fold[0]) << c.source;
      EXPECT_EQ(nullptr, p->runtime) << c.source;
      EXPECT_NE(nullptr, p->regex) << c.source;
    } else {
      EXPECT_TRUE(g_fake.compiled.empty()) << c.source;
      // A pattern to be interpolated keeps its text as a DOUBLE item and has no compiled program
      // yet; a fixed one is the exact opposite.
      ASSERT_NE(nullptr, p->runtime) << c.source;
      EXPECT_EQ(ArgKind::DOUBLE, item_kind(p->runtime)) << c.source;
      EXPECT_EQ(nullptr, p->regex) << c.source;
    }
    if (c.constant) {
      ASSERT_NE(nullptr, p->constant) << c.source;
      EXPECT_EQ(c.constant, view_of(p->constant)) << c.source;
      EXPECT_EQ(static_cast<std::int8_t>(std::strlen(c.constant)), p->constant_length) << c.source;
    } else {
      EXPECT_EQ(nullptr, p->constant) << c.source;
    }
  }
  // The last cases have no `i` flag, so this also shows that later scans do not clear the mark.
  EXPECT_TRUE(g_lex.fold_seen);
}

// The escaped `\$y` and the array `@z` create no symbol, whereas `$x` and `@ENV` do. The final
// `$)` is an end anchor before a parenthesis, not a variable, and all of it stays in the text
// unchanged.
TEST_F(Scan, RunTimePatternsKeepTheirTextAndCreateTheirSymbols) {
  ExprNode* node = run(scan_pattern, "/a$x\\$y@z@ENV$)/");
  ASSERT_NE(nullptr, node);
  EXPECT_EQ("a$x\\$y@z@ENV$)", item_text(pattern_of(node)->runtime));
  EXPECT_NE(nullptr, symbol_lookup("x", 0));
  EXPECT_EQ(nullptr, symbol_lookup("y", 0));
  EXPECT_EQ(nullptr, symbol_lookup("z", 0));
  EXPECT_NE(nullptr, symbol_lookup("ENV", 0));
}

TEST_F(Scan, FixedPatternsPrepareTheirConstantAndCompileWithTheFoldFlag) {
  install_fake_regex();
  run(scan_pattern, "/abc/i");
  // The constant extracted from the text goes to the search preparation together with the fold
  // flag, so that both the pre-check and the regex ignore case in the same way.
  ASSERT_EQ(1u, g_fake.prepared.size());
  EXPECT_EQ("abc", g_fake.prepared[0]);
  EXPECT_TRUE(g_fake.prepared_fold[0]);
  EXPECT_TRUE(g_fake.compiled_fold[0]);
  // the regex's must-have string is the better pre-check here
  g_fake = FakeRegex{};
  // `a*` may match nothing, so the text itself offers no constant and the string from the regex is
  // used.
  g_fake.must = scalar_make_view("bcd");
  ExprNode* node = run(scan_pattern, "/a*bcd/");
  PatternOp* p = pattern_of(node);
  EXPECT_EQ("bcd", view_of(p->constant));
  // The scanner cleared the slot, so the string now belongs to the pattern and the regex must not
  // free it.
  EXPECT_EQ(nullptr, g_fake.must);
  EXPECT_TRUE(p->flags & pf::kScanFirst);
}

// The constant comes from the pattern text alone, so it exists even without a compiler: `b+` needs
// at least one "b", hence "ab".
TEST_F(Scan, WithoutTheRegexServicesFixedPatternsStayUncompiled) {
  ExprNode* node = run(scan_pattern, "/ab+c/");
  PatternOp* p = pattern_of(node);
  EXPECT_EQ(nullptr, p->regex);
  EXPECT_EQ(nullptr, p->runtime);
  EXPECT_EQ("ab", view_of(p->constant));
}

// Unlike a quoted text, an unclosed pattern is a counted syntax error and not a fatal one. The
// scan returns normally, with a null node and the offset at the end of the text, so the parser can
// go on and report more. The lone "m" lacks even its first delimiter.
TEST_F(Scan, AnUnclosedPatternIsASyntaxError) {
  const char* texts[] = {"/abc\n", "/abc", "m", "?a"};
  for (const char* text : texts) {
    g_parser.error_count = 0;
    EXPECT_EQ(nullptr, run(scan_pattern, text)) << text;
    EXPECT_EQ(1, g_parser.error_count) << text;
    EXPECT_EQ(g_lex.end, after_) << text;
    EXPECT_EQ(nullptr, g_lex.value.node) << text;
  }
  EXPECT_EQ(0u, errors().rfind("Search pattern not terminated in file", 0));
}

// Calls the extraction directly on bare pattern texts, with no lexer, delimiters or regex
// involved.
TEST_F(Scan, ConstantExtraction) {
  struct Case {
    std::string_view pattern;
    const char* constant;  // null: none
    std::uint16_t flags;
  };
  constexpr std::uint16_t kBoth = pf::kAll | pf::kScanFirst;
  // The scan collects characters that must occur and stops at the first thing it cannot treat as
  // one. A quantifier that allows zero also takes back the last character: `ab{0,1}` gives "a",
  // while `ab{2}` and `ab+` keep "ab". Escapes count as one unit, so `ab\.*` drops the whole `\.`.
  // A brace that starts no count, as in `a{b`, is plain text. Any alternation discards everything,
  // even inside parentheses, because no single character is then required.
  const Case cases[] = {
      {"abc", "abc", kBoth},
      {"^abc", "abc", pf::kAll},
      {"ab*c", "a", pf::kScanFirst},
      {"ab?c", "a", pf::kScanFirst},
      {"ab{0,1}", "a", pf::kScanFirst},
      {"ab{2}", "ab", pf::kScanFirst},
      {"a{b", "a{b", kBoth},
      {"ab+c", "ab", pf::kScanFirst},
      {"a.c", "a", pf::kScanFirst},
      {"a[bc]", "a", pf::kScanFirst},
      {"a(b)", "a", pf::kScanFirst},
      {"ab)", "ab", pf::kScanFirst},
      {"a^b", "a", pf::kScanFirst},
      {"a|b", nullptr, 0},
      {"(a|b)c", nullptr, 0},
      {"\\d+", nullptr, 0},
      {"x*", nullptr, 0},
      {"^", nullptr, 0},
      {"", nullptr, 0},
      {"a\\.b", "a.b", kBoth},
      {"a\\tb\\n", "a\tb\n", kBoth},
      {"\\e\\a\\f\\r", "\x1b\a\f\r", kBoth},
      {"\\\\x", "\\x", kBoth},
      {"a\\-b", "a-b", kBoth},
      {"a\\wb", "a", pf::kScanFirst},
      {"a\\1", "a", pf::kScanFirst},
      {"a\\x41", "a", pf::kScanFirst},
      {"ab\\.*", "ab", pf::kScanFirst},
      {"a\\", "a", pf::kScanFirst},
      // double-byte characters are units, quantified as a whole
      {"\x82\xa0*", nullptr, 0},
      {"\x82\xa0?b", nullptr, 0},
      {"\x82\xa0{0}", nullptr, 0},
      {"\x82\xa0{2}", "\x82\xa0", pf::kScanFirst},
      {"\x82\xa0+", "\x82\xa0", pf::kScanFirst},
      {"a\x82\xa0*", "a", pf::kScanFirst},
      {"a\x82\xa0" "b", "a\x82\xa0" "b", kBoth},
      {"\x81*b", "\x81*b", kBoth},  // "*" as a second byte
      {"\x81|", "\x81|", kBoth},    // "|" as a second byte
  };
  for (const Case& c : cases) {
    // Zero-initialised, so the flags compared below are exactly those the extraction set.
    PatternOp p{};
    scan_extract_constant(&p, c.pattern.data(), static_cast<std::int32_t>(c.pattern.size()));
    EXPECT_EQ(c.flags, p.flags) << c.pattern;
    if (c.constant) {
      ASSERT_NE(nullptr, p.constant) << c.pattern;
      EXPECT_EQ(c.constant, view_of(p.constant)) << c.pattern;
      EXPECT_EQ(static_cast<std::int8_t>(std::strlen(c.constant)), p.constant_length) << c.pattern;
      // A new constant starts with this score whatever its length or flags.
      EXPECT_EQ(100u, p.constant->usefulness) << c.pattern;
    } else {
      EXPECT_EQ(nullptr, p.constant) << c.pattern;
    }
    // The pattern lives on the stack and is on no package list, so the test has to release the
    // constant.
    scalar_free(p.constant);
  }
  // a constant longer than the signed 8-bit length field compares 127 bytes
  const std::string anchored = "^" + std::string(200, 'a');
  PatternOp p{};
  scan_extract_constant(&p, anchored.data(), static_cast<std::int32_t>(anchored.size()));
  // The scalar keeps all 200 characters and only the length field is capped. A plain cast to a
  // signed byte would give 200 - 256 = -56.
  EXPECT_EQ(200, p.constant->length);
  EXPECT_EQ(127, p.constant_length);
  scalar_free(p.constant);
}

// Feeds the choice directly with made-up regex answers, which reaches combinations that are hard
// to provoke with real patterns.
TEST_F(Scan, TheBetterConstantAfterCompilation) {
  install_fake_regex();
  struct Case {
    const char* name;
    const char* constant;  // before
    bool scan_first;
    bool fold;
    const char* start;
    const char* must;
    bool anchored;
    const char* result;  // the constant after; null: none
    bool result_scan_first;
    bool must_kept;
  };
  // The start string is used first if there is no constant, then the must-have string competes
  // with the result. Beside "ab" the longer "xyz" wins, 3 against 2, and so does an equally long
  // one, while the 2-byte "ab" loses to "abcd" and stays with the regex. A constant without
  // kScanFirst is tied to the start of the text, so a longer must string does not displace it.
  // With fold, an anchored start string is not used at all.
  const Case cases[] = {
      {"start string, no must", nullptr, false, false, "ab", nullptr, false, "ab", true, false},
      {"start string beside a must", nullptr, false, false, "ab", "xyz", false, "xyz", true, false},
      {"anchored start string", nullptr, false, false, "ab", "xyz", true, "ab", false, true},
      {"anchored start string with fold", nullptr, false, true, "ab", nullptr, true, nullptr, false, false},
      {"equal, scan-first", "abc", true, false, nullptr, "abc", false, "abc", true, false},
      {"equal, anchored", "abc", false, false, nullptr, "abc", false, "abc", false, false},
      {"longer must", "ab", true, false, nullptr, "abcd", false, "abcd", true, false},
      {"shorter must", "abcd", true, false, nullptr, "ab", false, "abcd", true, true},
      {"longer must, anchored constant", "ab", false, false, nullptr, "abcd", false, "ab", false, true},
      {"nothing offered", "ab", true, false, nullptr, nullptr, false, "ab", true, false},
  };
  for (const Case& c : cases) {
    PatternOp p{};
    p.regex = reinterpret_cast<RegexProgram*>(&g_program_token);
    if (c.constant) p.constant = scalar_make_view(c.constant);
    if (c.scan_first) p.flags |= pf::kScanFirst;
    if (c.fold) p.flags |= pf::kFold;
    g_fake.start = c.start ? scalar_make_view(c.start) : nullptr;
    g_fake.must = c.must ? scalar_make_view(c.must) : nullptr;
    // Remembered before the call, since the call may clear the slot; the check below then tells
    // "left in place" from "taken".
    ScalarValue* must = g_fake.must;
    g_fake.anchored = c.anchored;
    scan_choose_constant(&p);
    if (c.result) {
      ASSERT_NE(nullptr, p.constant) << c.name;
      EXPECT_EQ(c.result, view_of(p.constant)) << c.name;
      // The start string stays with the regex, so the pattern must hold a copy; otherwise the two
      // frees below would hit the same scalar.
      EXPECT_NE(g_fake.start, p.constant) << c.name;
    } else {
      EXPECT_EQ(nullptr, p.constant) << c.name;
    }
    EXPECT_EQ(c.result_scan_first, (p.flags & pf::kScanFirst) != 0) << c.name;
    EXPECT_EQ(c.must_kept ? must : nullptr, g_fake.must) << c.name;
    scalar_free(p.constant);
    scalar_free(g_fake.start);
    // If the slot is empty, the string was either handed to the pattern, and freed as its
    // constant, or released during the choice.
    if (g_fake.must) scalar_free(g_fake.must);
  }
}

// ---------------------------------------------------------------------------
// Substitutions.

TEST_F(Scan, SubstitutionReplacementsAndFlags) {
  struct Case {
    const char* source;
    // The scan may begin behind the "s" or on it; the last case starts at 0 and ends at the same
    // offset.
    std::int32_t at;
    Op replacement_op;
    ArgKind kind;
    const char* text;
    std::uint16_t flags;
    std::int32_t after;
  };
  constexpr std::uint16_t kConst = pf::kConstReplacement;
  constexpr std::uint16_t kBoth = pf::kAll | pf::kScanFirst;
  // kConstReplacement means that the replacement does not depend on the match. `$y` qualifies
  // although it is interpolated, but `$1`, `${1}` and `$&` do not, nor does any code run with `e`.
  // A backslash and one digit is a group reference, so `\1` turns into `$1`, while `\10` is octal
  // for byte 8. Parentheses are not paired here: in `s(a(b)` the second "(" ends the pattern and
  // the ")" ends the replacement.
  const Case cases[] = {
      {"s/x/y/;", 1, Op::ITEM, ArgKind::SINGLE, "y", kBoth | kConst, 6},
      {"s/x/\\1/", 1, Op::ITEM, ArgKind::DOUBLE, "$1", kBoth, 7},
      {"s/x/\\10/", 1, Op::ITEM, ArgKind::SINGLE, "\x08", kBoth | kConst, 8},
      {"s/x/$1/", 1, Op::ITEM, ArgKind::DOUBLE, "$1", kBoth, 7},
      {"s/x/${1}/", 1, Op::ITEM, ArgKind::DOUBLE, "${1}", kBoth, 9},
      {"s/x/$&/", 1, Op::ITEM, ArgKind::DOUBLE, "$&", kBoth, 7},
      {"s/x/$y/", 1, Op::ITEM, ArgKind::DOUBLE, "$y", kBoth | kConst, 7},
      {"s/x/a$)/", 1, Op::ITEM, ArgKind::SINGLE, "a$)", kBoth | kConst, 8},
      {"s/x/a\\tb/", 1, Op::ITEM, ArgKind::SINGLE, "a\tb", kBoth | kConst, 9},
      {"s'x'$y'", 1, Op::ITEM, ArgKind::SINGLE, "$y", kBoth | kConst, 7},
      {"s(a(b)", 1, Op::ITEM, ArgKind::SINGLE, "b", kBoth | kConst, 6},
      {"s/x/y/e", 1, Op::EVALONCE, ArgKind::SINGLE, "y", kBoth, 7},
      {"s/x/$y/e", 1, Op::EVALONCE, ArgKind::SINGLE, "$y", kBoth, 8},
      {"s/a/b/gio;", 1, Op::ITEM, ArgKind::SINGLE, "b",
       kBoth | kConst | pf::kGlobal | pf::kFold | pf::kKeep, 9},
      {"s/^a/b/i", 1, Op::ITEM, ArgKind::SINGLE, "b", pf::kAll | kConst | pf::kFold, 8},
      {"s/x/y/", 0, Op::ITEM, ArgKind::SINGLE, "y", kBoth | kConst, 6},
  };
  for (const Case& c : cases) {
    ExprNode* node = run(scan_substitution, c.source, c.at);
    ASSERT_NE(nullptr, node) << c.source;
    EXPECT_EQ(Op::SUBST, node_op(node)) << c.source;
    EXPECT_EQ(ArgKind::LVAL, arg_kind(node_arg(node, 1))) << c.source;
    PatternOp* p = pattern_of(node);
    EXPECT_EQ(c.flags, p->flags) << c.source;
    EXPECT_EQ(c.after, after_) << c.source;
    ExprNode* r = p->replacement;
    ASSERT_NE(nullptr, r) << c.source;
    EXPECT_EQ(c.replacement_op, node_op(r)) << c.source;
    EXPECT_EQ(c.kind, item_kind(r)) << c.source;
    EXPECT_EQ(c.text, item_text(r)) << c.source;
  }
  // Scanning the replacements creates their variables, the match group `$1` included.
  EXPECT_NE(nullptr, symbol_lookup("1", 0));
  EXPECT_NE(nullptr, symbol_lookup("y", 0));
  EXPECT_TRUE(g_lex.fold_seen);
}

TEST_F(Scan, SubstitutionPatterns) {
  install_fake_regex();
  ExprNode* fixed = run(scan_substitution, "s(a(b)", 1);
  ASSERT_NE(nullptr, fixed);
  ASSERT_EQ(1u, g_fake.compiled.size());
  EXPECT_EQ("a", g_fake.compiled[0]);
  EXPECT_EQ("a", view_of(pattern_of(fixed)->constant));
  ASSERT_EQ(1u, g_fake.prepared.size());
  // Forgets the calls made for the first substitution; the service functions stay installed.
  g_fake = FakeRegex{};
  // an expression replacement: "e" twice evaluates the result again
  ExprNode* twice = run(scan_substitution, "s/x/$y/ee", 1);
  ExprNode* outer = pattern_of(twice)->replacement;
  EXPECT_EQ(Op::EVAL, node_op(outer));
  // The inner node runs the replacement as code, and the outer one evaluates the string that this
  // yields.
  EXPECT_EQ(Op::EVALONCE, node_op(node_arg(outer, 1).payload.node));
  // a pattern with a variable is left to the run time
  g_fake.compiled.clear();
  ExprNode* runtime = run(scan_substitution, "s/a$v/b/", 1);
  PatternOp* p = pattern_of(runtime);
  EXPECT_TRUE(g_fake.compiled.empty());
  EXPECT_EQ("a$v", item_text(p->runtime));
  // No constant can be taken from the text, because the value of `$v` is unknown until the pattern
  // is used.
  EXPECT_EQ(nullptr, p->constant);
  EXPECT_NE(nullptr, symbol_lookup("v", 0));
}

TEST_F(Scan, SubstitutionEndsAndErrors) {
  // a closed substitution that ends the script text is no error
  ExprNode* node = run(scan_substitution, "s/a/b/", 1);
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(6, after_);
  EXPECT_EQ(0, g_parser.error_count);
  // the replacement may span lines; the pattern may not
  node = run(scan_substitution, "s/a/b\n", 1, "c/g;\n");
  ASSERT_NE(nullptr, node);
  EXPECT_EQ("b\nc", item_text(pattern_of(node)->replacement));
  EXPECT_EQ(3, after_);
  EXPECT_TRUE(pattern_of(node)->flags & pf::kGlobal);
  io_stream_close(stream_);
  io_stream_free(stream_);
  stream_ = nullptr;
  // The following texts have to end where their buffer ends, so no stream may remain.
  g_lex.stream = nullptr;
  EXPECT_EQ(nullptr, run(scan_substitution, "s/a\n", 1));
  EXPECT_EQ(1, g_parser.error_count);
  EXPECT_EQ(0u, errors().rfind("Substitution pattern not terminated in file", 0));
  // An unclosed pattern is a syntax error, but an unclosed replacement is read like a quoted text
  // and so ends in the fatal error.
  EXPECT_EQ(0u, fatal_of(scan_substitution, "s/a/b\n", 1).rfind("EOF in string", 0));
}

// ---------------------------------------------------------------------------
// Transliteration.

// Bytes first..last map to value, or to value, value + 1 ... with `rising`.
struct ByteRun {
  // Both ends are inclusive. `value` may also be one of the marks kDelete or kUnchanged, which
  // must go with `rising` false, or the bytes after the first would get different numbers.
  int first;
  int last;
  std::int16_t value;
  bool rising;
};

TEST_F(Scan, TransliterationByteTables) {
  using namespace trans_table;
  // `length` is the flag word stored beside the table and `header` the value of both leading
  // cells.
  struct Case {
    const char* source;
    std::int16_t header;
    Count length;
    std::int16_t others;  // the entry of every byte not in a run
    std::vector<ByteRun> runs;
  };
  // Table cells are signed 16-bit, and 0x82A0 is 33440, above their limit of 32767, so the code is
  // stored as 33440 - 65536 = -32096.
  const std::int16_t kA = static_cast<std::int16_t>(0x82A0 - 0x10000);  // a double-byte code
  // A short replacement repeats its last character, so a-c with "xy" sends both b and c to y; with
  // `d` the surplus is deleted instead. An empty replacement maps each listed byte to itself,
  // unless `d` is given. For a byte listed twice the first mention counts: in "aba" to "xyz", a
  // becomes x and not z. The flag word is 1 for `s`, 2 for `d` and 3 for both. With `B` each byte
  // of a double-byte character is an entry of its own.
  const Case cases[] = {
      {"tr/a-c/A-C/", 0, 0, kUnchanged, {{'a', 'c', 'A', true}}},
      {"tr/a-z//", 0, 0, kUnchanged, {{'a', 'z', 'a', true}}},
      {"tr/abc/x/d", 0, 2, kUnchanged, {{'a', 'a', 'x', false}, {'b', 'c', kDelete, false}}},
      {"tr/a-c//d", 0, 2, kUnchanged, {{'a', 'c', kDelete, false}}},
      {"tr/a-c/xy/", 0, 0, kUnchanged, {{'a', 'a', 'x', false}, {'b', 'c', 'y', false}}},
      {"tr/aba/xyz/", 0, 0, kUnchanged, {{'a', 'a', 'x', false}, {'b', 'b', 'y', false}}},
      {"tr/a-c//s", 0, 1, kUnchanged, {{'a', 'c', 'a', true}}},
      {"tr/a-c//ds", 0, 3, kUnchanged, {{'a', 'c', kDelete, false}}},
      {"tr/c-a/x/", 0, 0, kUnchanged, {}},
      {"tr/\x82\xa2-\x82\xa0//", 0, 0, kUnchanged, {}},  // a reversed range is empty
      // "\-" loses its backslash when the list is collected: still a range
      {"tr/a\\-c/xyz/", 0, 0, kUnchanged, {{'a', 'c', 'x', true}}},
      {"tr/\\x00-\\xff/x/", 0, 0, 'x', {}},
      {"tr[a-c][A-C]", 0, 0, kUnchanged, {{'a', 'c', 'A', true}}},
      {"y/a/b/", 0, 0, kUnchanged, {{'a', 'a', 'b', false}}},
      {"tr/ab/\x82\xa0/", 0, 0, kUnchanged, {{'a', 'b', kA, false}}},
      {"tr/a-c/A-C/B", kByteModeHeader, 0, kUnchanged, {{'a', 'c', 'A', true}}},
      {"tr/\x82\xa0/xy/B", kByteModeHeader, 0, kUnchanged, {{0x82, 0x82, 'x', false}, {0xA0, 0xA0, 'y', false}}},
      {"tr/ab/\x82\xa0/B", kByteModeHeader, 0, kUnchanged, {{'a', 'a', 0x82, false}, {'b', 'b', 0xA0, false}}},
      // complement: the bytes not listed take the replacement in ascending order
      {"tr/a-z//cd", 0, 2, kDelete, {{'a', 'z', kUnchanged, false}}},
      {"tr/a-y/AB/c", 0, 0, 'B', {{0, 0, 'A', false}, {'a', 'y', kUnchanged, false}}},
      {"tr/a-z/x/cd", 0, 2, kDelete, {{0, 0, 'x', false}, {'a', 'z', kUnchanged, false}}},
  };
  for (const Case& c : cases) {
    // The scan starts at the delimiter, behind either the one letter of `y` or the two of `tr`.
    const std::int32_t at = c.source[0] == 'y' ? 1 : 2;
    ExprNode* node = run(scan_transliteration, c.source, at);
    ASSERT_NE(nullptr, node) << c.source;
    EXPECT_EQ(Op::TRANS, node_op(node)) << c.source;
    EXPECT_EQ(ArgKind::LVAL, arg_kind(node_arg(node, 1))) << c.source;
    EXPECT_EQ(symbol_lookup("_", 0), node_arg(node, 1).payload.symbol) << c.source;
    EXPECT_EQ(ArgKind::A_NULL, arg_kind(node_arg(node, 2))) << c.source;
    // The argument's kind is A_NULL, so its length field is free to carry the flags.
    EXPECT_EQ(c.length, node_arg(node, 2).length) << c.source;
    EXPECT_EQ(static_cast<std::int32_t>(std::strlen(c.source)), after_) << c.source;
    const std::int16_t* t = table_of(node);
    EXPECT_EQ(c.header, t[0]) << c.source;
    EXPECT_EQ(c.header, t[1]) << c.source;
    // Every entry starts with the value for unlisted bytes and the runs then overwrite theirs. For
    // `tr/a-y/AB/c` all 256 are B first, then byte 0 becomes A and a to y become unchanged.
    std::vector<std::int16_t> expected(kByteEntries, c.others);
    for (const ByteRun& r : c.runs)
      for (int b = r.first; b <= r.last; ++b)
        expected[static_cast<std::size_t>(b)] = static_cast<std::int16_t>(r.value + (r.rising ? b - r.first : 0));
    std::vector<std::int16_t> got(t + kHeader, t + kHeader + kByteEntries);
    EXPECT_EQ(expected, got) << c.source;
  }
}

// With an empty replacement the search list a to z is used as the replacement, here for the
// complement.
TEST_F(Scan, ComplementWithTheSearchListAsReplacement) {
  // the bytes that are no lower-case letters take a, b, c ... in ascending
  // order, and every byte after the 26th such byte takes z
  ExprNode* node = run(scan_transliteration, "tr/a-z//c", 2);
  const std::int16_t* e = table_of(node) + trans_table::kHeader;
  // The unlisted bytes in ascending order; the index in this list, not the byte itself, selects
  // the replacement.
  std::vector<int> others;
  for (int b = 0; b < 256; ++b) {
    if (b >= 'a' && b <= 'z') {
      EXPECT_EQ(-1, e[b]) << b;
    } else {
      others.push_back(b);
    }
  }
  // Bytes 0 to 25 are the first 26 entries, so byte 0 takes a and byte 25 takes z; from byte 26 on
  // the last letter repeats.
  for (std::size_t i = 0; i < others.size(); ++i)
    EXPECT_EQ(i < 26 ? 'a' + static_cast<int>(i) : 'z', e[others[i]]) << others[i];
}

// One double-byte character in the search list is enough to replace the byte table by a list of
// pairs, each holding a character and its replacement. Single-byte characters in the same list
// become pairs as well.
TEST_F(Scan, TransliterationPairLists) {
  using namespace trans_table;
  // Builds a code the way the table stores it: lead byte high, second byte low, wrapped to a
  // signed cell.
  auto code = [](int lead, int second) { return static_cast<std::int16_t>(wrap_i16(lead << 8 | second)); };
  struct Case {
    const char* source;
    std::int16_t flags;
    std::vector<std::int16_t> pairs;  // without the end pair
  };
  // Ranges step through valid codes only: after 0x9FFC comes 0xE040, as the lead values between
  // them start no double-byte character. A complement still lists the named characters and leaves
  // it to the flag to invert the meaning.
  const Case cases[] = {
      {"tr/\x82\xa0-\x82\xa2/abc/", 0,
       {code(0x82, 0xA0), 'a', code(0x82, 0xA1), 'b', code(0x82, 0xA2), 'c'}},
      {"tr/\x82\xa0\x82\xa1/x/", 0, {code(0x82, 0xA0), 'x', code(0x82, 0xA1), 'x'}},
      {"tr/a\x82\xa0/\x82\xa1y/", 0, {'a', code(0x82, 0xA1), code(0x82, 0xA0), 'y'}},
      {"tr/\x82\xa0\x82\xa1//d", kDeleteFlag, {code(0x82, 0xA0), -1, code(0x82, 0xA1), -1}},
      {"tr/\x82\xa0//", 0, {code(0x82, 0xA0), code(0x82, 0xA0)}},
      {"tr/\x82\xa0/x/cs", kComplement | kSqueeze, {code(0x82, 0xA0), 'x'}},
      {"tr/\x81\x7e-\x81\x80//", 0,  // 0x817F is no character
       {code(0x81, 0x7E), code(0x81, 0x7E), code(0x81, 0x80), code(0x81, 0x80)}},
      {"tr/\x9f\xfc-\xe0\x40//", 0,
       {code(0x9F, 0xFC), code(0x9F, 0xFC), code(0xE0, 0x40), code(0xE0, 0x40)}},
  };
  for (const Case& c : cases) {
    const std::string source = c.source;
    ExprNode* node = run(scan_transliteration, source, 2);
    ASSERT_NE(nullptr, node) << source;
    const std::int16_t* t = table_of(node);
    EXPECT_EQ(kPairListHeader, t[0]) << source;
    EXPECT_EQ(c.flags, t[1]) << source;
    std::vector<std::int16_t> got;
    const std::int16_t* p = t + kHeader;
    // Both cells must be -1 to end the list, since a pair with -1 only in its second cell is a
    // character to delete.
    for (; !(p[0] == -1 && p[1] == -1); p += 2) {
      got.push_back(p[0]);
      got.push_back(p[1]);
    }
    EXPECT_EQ(c.pairs, got) << source;
  }
}

TEST_F(Scan, TransliterationRangesStopAtTheirCapAndAtUnreachableEnds) {
  using namespace trans_table;
  struct Case {
    const char* source;
    std::size_t characters;
    // Codes are unsigned here, so they can be written in hexadecimal as they stand; a `last` of 0
    // means that the end is not checked.
    std::uint16_t first;
    std::uint16_t last;
  };
  // Lead byte 0x81 has 63 second bytes from 0x40 to 0x7E and 125 from 0x80 to 0xFC, 188 in all. As
  // 0x30 cannot be a second byte, the end of the first range does not exist and the range stops
  // with its lead byte.
  const Case cases[] = {
      // 0x8140 to 0x817E and 0x8180 to 0x81FC; the end 0x8230 is never met
      {"tr/\x81\x40-\x82\x30//", 63 + 125, 0x8140, 0x81FC},
      // 2047 bytes hold 1023 double-byte characters
      {"tr/\x81\x40-\xfc\xfc//", 1023, 0x8140, 0},
  };
  for (const Case& c : cases) {
    ExprNode* node = run(scan_transliteration, c.source, 2);
    ASSERT_NE(nullptr, node) << c.source;
    const std::int16_t* p = table_of(node) + kHeader;
    std::vector<std::uint16_t> codes;
    for (; !(p[0] == -1 && p[1] == -1); p += 2) {
      EXPECT_EQ(p[0], p[1]);
      codes.push_back(static_cast<std::uint16_t>(p[0]));
    }
    ASSERT_EQ(c.characters, codes.size()) << c.source;
    EXPECT_EQ(c.first, codes.front()) << c.source;
    if (c.last) {
      EXPECT_EQ(c.last, codes.back()) << c.source;
    }
    // Compares neighbours with the function that defines the order of codes, which shows that no
    // character is skipped or repeated anywhere in the range.
    for (std::size_t i = 1; i < codes.size(); ++i) EXPECT_EQ(sjis_next_code(codes[i - 1]), codes[i]);
  }
  // in byte mode a list holds at most 256 bytes: the second range is dropped
  ExprNode* node = run(scan_transliteration, "tr/\\x00-\\xff\\x00-\\xff/\\x01-\\xff\\x00/B", 2);
  ASSERT_NE(nullptr, node);
  const std::int16_t* e = table_of(node) + kHeader;
  // The replacement holds 0x01 to 0xFF and then 0x00, 256 bytes, so each byte moves up by one and
  // 0xFF wraps to 0. The loop stops before 0xFF for that reason.
  for (int b = 0; b < 255; ++b) EXPECT_EQ(b + 1, e[b]) << b;
  EXPECT_EQ(0, e[0xFF]);
}

// The line break belongs to the search list, which is therefore a, newline, b. Against "xy" the
// newline takes y, and b takes y again as the repeated last character. Offset 5 lies in the second
// line, behind "b/xy/".
TEST_F(Scan, TransliterationListsSpanLinesAndAnUnclosedListIsEofInString) {
  ExprNode* node = run(scan_transliteration, "tr/a\n", 2, "b/xy/;\n");
  ASSERT_NE(nullptr, node);
  const std::int16_t* e = table_of(node) + trans_table::kHeader;
  EXPECT_EQ('x', e['a']);
  EXPECT_EQ('y', e['\n']);
  EXPECT_EQ('y', e['b']);
  EXPECT_EQ(5, after_);
  io_stream_close(stream_);
  io_stream_free(stream_);
  stream_ = nullptr;
  g_lex.stream = nullptr;
  // Either list may be the unclosed one; both end in the same fatal error.
  EXPECT_EQ(0u, fatal_of(scan_transliteration, "tr/abc", 2).rfind("EOF in string", 0));
  EXPECT_EQ(0u, fatal_of(scan_transliteration, "tr/abc/x", 2).rfind("EOF in string", 0));
}

// ---------------------------------------------------------------------------
// Texts that do not stand in the script.

TEST_F(Scan, DetachedScansLeaveTheLexerAlone) {
  // The positions are set to different values, so a restore that mixed up two fields would show.
  source("split; # rest\n");
  g_lex.position = 5;
  g_lex.previous_start = 4;
  g_lex.start_before_previous = 3;
  g_lex.pending_line = 9;
  lex_set_line(12);
  scan_record_string(2, 3, '"', '"');
  // Plays the part of a token already read ahead. The detached scans build nodes of their own and
  // would overwrite this value if they did not put it back.
  ExprNode* marker = build_item(ArgKind::SINGLE, scalar_make_view("look-ahead"));
  g_lex.value.node = marker;
  ExprNode* pattern = scan_pattern_text("/\\s+/");
  ExprNode* one = scan_constant_text("1");
  ASSERT_NE(nullptr, pattern);
  EXPECT_EQ(Op::MATCH, node_op(pattern));
  ASSERT_NE(nullptr, one);
  EXPECT_EQ(1.0, scalar_number(node_arg(one, 1).payload.scalar));
  // Compares the pointer, not just the text: the lexer must get its own buffer back, not a copy
  // with the same content.
  EXPECT_EQ(buffer_, g_lex.buffer);
  EXPECT_EQ("split; # rest\n", line_now());
  EXPECT_EQ(5, g_lex.position);
  EXPECT_EQ(4, g_lex.previous_start);
  EXPECT_EQ(3, g_lex.start_before_previous);
  EXPECT_EQ(9, g_lex.pending_line);
  EXPECT_EQ(marker, g_lex.value.node);
  // The record of the last quoted text must survive as well, although a scan of a pattern or
  // constant normally goes through the same scanners.
  EXPECT_EQ(2, g_parser.string_start_line);
  EXPECT_EQ(3, g_parser.string_end_line);
}

}  // namespace
