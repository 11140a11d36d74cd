// format_test.cpp: the format reader on texts read as a script file and as
// an eval string: picture lines split into literal text and fields of every
// kind (@< @> @| @# @.## @* and the lone @), ^ fields with "...", ~ and ~~
// turned into blanks and flags, comments, lines without fields, Shift-JIS
// second bytes that look like "@" or "~", the values line kept for
// parse_list (comma form and the older blank-separated form), the syntax
// errors of the reader and where tokenising resumes, the binding of a
// format to its symbol through the grammar, and the parse of a values line
// into field expressions with its fatal errors (after which nothing is
// attached).
#include <gtest/gtest.h>

#include <string>

#include "exec/exec.h"
#include "lexer/format.h"
#include "lexer/interp.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "values/values.h"
#include "test_support.h"

namespace {

std::string g_fatal;

[[noreturn]] void capture_unwind(const char* message, std::size_t length) {
  g_fatal.assign(message, length);
  throw EvalUnwind{0};
}

std::string error_variable() {
  Symbol* at = symbol_lookup("@", 0);
  return at && at->scalar_slot ? std::string(scalar_view(at->scalar_slot)) : std::string();
}

class Format : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_diag_ = g_diag;
    reset_compile_state("test.qz");
    reset_driver_script("test.qz");
    exec_init();
    g_parser.lookahead = '=';  // the parser has just taken the "=" of `format NAME =`
    buffer_ = scalar_new(80);
  }
  void TearDown() override {
    close_lex_stream();
    g_lex.in_eval = false;
    g_diag = saved_diag_;
    g_parser.current = &g_parser.compiling;
  }

  // Tokens up to FORMAT_LINES; its chain, or null when it never came.
  FormatLine* format_of() {
    for (int i = 0; i < 20; ++i) {
      int token = next_token();
      if (token == FORMAT_LINES) return g_lex.value.format;
      if (token == BAREWORD) mem_free(g_lex.value.text);
      if (token == END_OF_INPUT) break;
    }
    ADD_FAILURE() << "no FORMAT_LINES";
    return nullptr;
  }

  // The dump of the format that the script text declares, read as a file;
  // the chain is freed.
  std::string script_dump(const std::string& text) {
    EXPECT_TRUE(lex_start_script(buffer_, text));
    FormatLine* lines = format_of();
    std::string out = format_dump(lines);
    format_free(lines);
    return out;
  }

  ScalarValue* buffer_ = nullptr;
  DiagState saved_diag_;
};

struct DumpCase {
  const char* script;
  const char* dump;
};

TEST_F(Format, PictureLinesBecomeElements) {
  const DumpCase cases[] = {
      {"format X =\nName: @<<<<< Age: @>>\n$name, $age\n.\n",
       "\"Name: \" left 6 values 3 \"($name, $age\\n,$$);\"\n"
       "\" Age: \" right 3\n"
       "\"\\n\" end\n"},
      // centred, numeric with and without a point, a lone @, "@.." is no
      // numeric field
      {"format X =\n@||@##.##@.#@###@x@..\n$a,$b,$c,$d,$e,$f\n.\n",
       "\"\" centre 3 values 3 \"($a,$b,$c,$d,$e,$f\\n,$$);\"\n"
       "\"\" numeric 6.2 /d\n"
       "\"\" numeric 3.1 /d\n"
       "\"\" numeric 4.0\n"
       "\"\" left 1\n"
       "\"x\" left 1\n"
       "\"..\\n\" end\n"},
      // the rest of a line after @* is not printed
      {"format X =\nA: @* tail\n$text\n.\n",
       "\"A: \" lines 2 values 3 \"($text\\n,$$);\"\n"
       "\"\" end\n"},
      // ^ fields, the ellipsis, ~ and ~~ become blanks and mark the line's end
      {"format X =\n^<<<<~\n$t\n~~ ^<<<... ^##.#\n$t $n\n.\n",
       "\"\" left 5 /c values 3 \"($t\\n,$$);\"\n"
       "\" \\n\" end /s\n"
       "\"   \" left 7 /ce values 5 \"($t,$n,$$);\"\n"
       "\" \" numeric 5.1 /cd\n"
       "\"\\n\" end /sr\n"},
      // comments are skipped, also before a values line; a line without
      // fields has no values line
      {"format X =\n# note\nplain ~ text\n@<\n# note\n$x\n\n.\n",
       "\"plain   text\\n\" end /s\n"
       "\"\" left 2 values 6 \"($x\\n,$$);\"\n"
       "\"\\n\" end\n"
       "\"\\n\" end\n"},
      // a "." with blanks after it ends the format; one with text does not
      {"format X =\n.5\n. \t\n",
       "\".5\\n\" end\n"},
      {"format X =\n.\n", ""},
  };
  for (const DumpCase& c : cases) {
    reset_compile_state("test.qz");
    EXPECT_EQ(c.dump, script_dump(c.script)) << c.script;
    EXPECT_EQ(0, g_parser.error_count) << c.script;
  }
}

TEST_F(Format, BlankSeparatedValuesAreJoinedWithCommas) {
  struct Case {
    const char* values;
    const char* text;
    int errors;
  };
  const Case cases[] = {
      {"$a $b\n", "($a,$b,$$);", 0},
      {"  'x y' \"q\\\"r\"$c;$d\n", "('x y',\"q\\\"r\",$c,$d,$$);", 0},
      {"${a}$b\t\n", "(${a},$b,$$);", 0},
      {"$a[1] $b\n", "($a,$b,$$);", 3},  // "[", "1" and "]" each reported
      {"$a + 1 $b\n", "($a,,,$b,$$);", 2},
  };
  for (const Case& c : cases) {
    reset_compile_state("test.qz");
    ::testing::internal::CaptureStderr();
    std::string dump = script_dump(std::string("format X =\n@< @<\n") + c.values + ".\n");
    std::string err = ::testing::internal::GetCapturedStderr();
    std::string expected_text;
    for (const char* p = c.text; *p; ++p) {
      if (*p == '"' || *p == '\\') expected_text += '\\';
      expected_text += *p;
    }
    EXPECT_NE(std::string::npos, dump.find("values 3 \"" + expected_text + "\"")) << c.values << dump;
    EXPECT_EQ(c.errors, g_parser.error_count) << c.values;
    if (c.errors) {
      EXPECT_EQ(0u, err.find("Please use commas to separate fields in file test.qz at line 3, next char =\n"))
          << err;
    }
  }
}

TEST_F(Format, ShiftJisSecondBytesAreNotFieldsOrTildes) {
  bool was = sjis_enabled();
  sjis_set_enabled(true);
  // 0x81 0x40 and 0x81 0x7E carry "@" and "~" as second bytes
  EXPECT_EQ("\"\\x81@ \\x81~\" left 2 values 3 \"($s\\n,$$);\"\n\"\\n\" end\n",
            script_dump("format X =\n\x81@ \x81~@<\n$s\n.\n"));
  sjis_set_enabled(false);
  reset_compile_state("test.qz");
  EXPECT_EQ("\"\\x81\" left 1 values 3 \"($s,$$);\"\n\" \\x81 \" left 2\n\"\\n\" end /s\n",
            script_dump("format X =\n\x81@ \x81~@<\n$s\n.\n"));
  sjis_set_enabled(was);
}

TEST_F(Format, TokenisingResumesBehindTheDot) {
  // a file: the "." line is the buffer; an eval string: the text goes on
  ASSERT_TRUE(lex_start_script(buffer_, "format X =\n@<\n$a\n.\n$b;\n"));
  format_free(format_of());
  EXPECT_EQ(SCALAR_VAR, next_token());
  EXPECT_EQ(5, lex_line());
  lex_start_string(buffer_, "format X =\n@<\n$a\n.\n$b;");
  format_free(format_of());
  EXPECT_EQ(4, lex_line());
  EXPECT_EQ(SCALAR_VAR, next_token());
  EXPECT_EQ(5, lex_line());
}

struct ErrorCase {
  bool eval;
  const char* script;
  const char* message;   // the first message
  const char* dump;      // the chain returned despite the error
  int next;              // the token after FORMAT_LINES
};

TEST_F(Format, ReaderErrors) {
  const ErrorCase cases[] = {
      {false, "format X =\n@<\n$a\n", "Format not terminated in file test.qz at line 4, next char =\n",
       "\"\" left 2 values 3 \"($a\\n,$$);\"\n\"\\n\" end\n", ';'},
      {false, "format X =\n@<\n", "Format not terminated in file test.qz at line 3, next char =\n",
       "\"\" left 2\n\"\\n\" end\n", ';'},
      {false, "format X =\n@< @<\n# c\n.\n$b;\n", "Missing values line in file test.qz at line 4, next char =\n",
       "\"\" left 2\n\" \" left 2\n\"\\n\" end\n", SCALAR_VAR},
      // in an eval string the reading stops at the end of the text for good
      {true, "format X =\n@<\n$a\n", "Format not terminated in file test.qz at line 3, next char =\n",
       "\"\" left 2 values 3 \"($a\\n,$$);\"\n\"\\n\" end\n", END_OF_INPUT},
      {true, "format X =\nabc\n.\n", nullptr, "\"abc\\n\" end\n", END_OF_INPUT},
      {true, "format X =\n@<\n.\n$b;\n", "Missing values line in file test.qz at line 3, next char =\n",
       "\"\" left 2\n\"\\n\" end\n", SCALAR_VAR},
  };
  for (const ErrorCase& c : cases) {
    reset_compile_state("test.qz");
    Symbol* at = symbol_lookup("@", lookup_flag::kCreate);
    scalar_set_string(at->scalar_slot, "");
    ::testing::internal::CaptureStderr();
    if (c.eval) {
      lex_start_string(buffer_, c.script);
    } else {
      ASSERT_TRUE(lex_start_script(buffer_, c.script));
    }
    FormatLine* lines = format_of();
    int next = next_token();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.dump, format_dump(lines)) << c.script;
    format_free(lines);
    EXPECT_EQ(c.message ? 1 : 0, g_parser.error_count) << c.script;
    EXPECT_EQ(c.message ? c.message : "", c.eval ? error_variable() : err) << c.script;
    EXPECT_EQ(c.next, next) << c.script;
    close_lex_stream();
    g_lex.in_eval = false;
  }
}

TEST_F(Format, GrammarBindsAndRedefinesFormats) {
  ASSERT_TRUE(lex_start_script(buffer_,
                               "format STDOUT =\nfirst\n.\nformat =\nsecond @<\n$x\n.\n"
                               "format stderr =\nerr\n.\nformat top =\n.\n$y = 1;\n"));
  ParseResult r = parse_main_text();
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(0, r.errors);
  Symbol* out = symbol_lookup("STDOUT", 0);
  ASSERT_TRUE(out && out->format_slot);
  EXPECT_EQ("\"second \" left 2 values 6 \"($x\\n,$$);\"\n\"\\n\" end\n", format_dump(out->format_slot->lines));
  Symbol* err = symbol_lookup("STDERR", 0);
  ASSERT_TRUE(err && err->format_slot);
  EXPECT_EQ("\"err\\n\" end\n", format_dump(err->format_slot->lines));
  // a format without lines leaves the symbol without a format
  Symbol* top = symbol_lookup("top", 0);
  ASSERT_TRUE(top);
  EXPECT_EQ(nullptr, top->format_slot);
  format_define(out, nullptr);
  EXPECT_EQ(nullptr, out->format_slot);
}

struct PrepareCase {
  const char* script;
  const char* fatal;  // null: the fields get their expressions
};

TEST_F(Format, ValuesLineGivesEachFieldAnExpression) {
  const PrepareCase cases[] = {
      {"format X =\n@< ^<< @##\n$a $b $c\n\n@<\n$d\n.\n", nullptr},
      {"format X =\n^<< ^<<\n$h{1}, $x . $y\n.\n", nullptr},
      {"format X =\n^<< ^<<\n$a[0], $a[$i]\n.\n", nullptr},
      {"format X =\n@<\n$a, $b\n.\n", "Too many field values at test.qz line 3.\n"},
      {"format X =\n@< @<\n$a\n.\n", "Not enough field values at test.qz line 3.\n"},
      {"format X =\n@< ^<\n$a, 'k'\n.\n", "^ field requires scalar lvalue at test.qz line 3.\n"},
      {"format X =\n@< @<\n$a, $b, $c\n.\n", "Too many field values at test.qz line 3.\n"},
      {"format X =\n@<\n$a +\n.\n", "Invalid component in string or format at test.qz line 3.\n"},
  };
  for (const PrepareCase& c : cases) {
    reset_compile_state("test.qz");
    ASSERT_TRUE(lex_start_script(buffer_, c.script));
    FormatLine* lines = format_of();
    close_lex_stream();
    ASSERT_NE(nullptr, lines) << c.script;
    g_parser.compiling.line = 9;
    g_fatal.clear();
    g_diag.in_eval = 1;
    g_diag.unwind_into_eval = capture_unwind;
    try {
      for (FormatLine* e = lines; e; e = e->next) {
        if (e->unparsed) prepare_values(e);
      }
    } catch (const EvalUnwind&) {
    }
    g_diag.in_eval = 0;
    EXPECT_EQ(9, g_parser.compiling.line) << c.script;
    EXPECT_EQ(c.fatal ? c.fatal : "", g_fatal) << c.script;
    if (c.fatal) {
      // nothing is attached: the next write meets the same fault
      EXPECT_NE(nullptr, lines->unparsed) << c.script;
      for (FormatLine* e = lines; e; e = e->next) EXPECT_EQ(nullptr, e->expression) << c.script;
    } else {
      for (FormatLine* e = lines; e; e = e->next) {
        EXPECT_EQ(nullptr, e->unparsed);
        if (e->kind == format_kind::kNone) {
          EXPECT_EQ(nullptr, e->expression);
          continue;
        }
        ASSERT_NE(nullptr, e->expression) << c.script;
        EXPECT_EQ(Op::ITEM, node_op(e->expression));
        ArgKind k = arg_kind(node_arg(e->expression, 1));
        if (e->flags & format_flag::kChop) {
          EXPECT_TRUE(k == ArgKind::LVAL || k == ArgKind::LEXPR || k == ArgKind::LARYSTAB)
              << c.script << arg_kind_name(k);
          // an element reached through an expression is fetched as itself
          if (k == ArgKind::LEXPR) {
            Op sub = node_op(node_arg(e->expression, 1).payload.node);
            EXPECT_TRUE(sub != Op::AELEM && sub != Op::HELEM) << c.script << op_name(sub);
          }
        } else {
          EXPECT_TRUE(k == ArgKind::STAB || k == ArgKind::EXPR) << c.script << arg_kind_name(k);
        }
      }
    }
    format_free(lines);
  }
}

}  // namespace
