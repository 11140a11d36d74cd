// io_ops_test.cpp: the input/output and file-system operators on scripts
// compiled by the real lexer and grammar and run by the executor, in a
// fresh temporary directory per test: printing to a file and reading it
// back with <FH> in both contexts, appending reads, $. and the separator
// modes of $/ (paragraph, whole file, one byte), eof/tell/seek with their
// default handle, select and $| (what reaches the file before a close),
// the results and warnings of print, open and close, the counting rules of
// unlink/chmod/utime and the answers of rename/mkdir/rmdir/chdir/truncate,
// read/sysread/syswrite with offsets and the length checks, getc, fileno,
// binmode, <> over the files of @ARGV, and the closed-filehandle warnings
// that only -w gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/driver.h"
#include "exec/exec.h"
#include "io/io.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "platform/platform.h"
#include "values/values.h"

namespace {

// Drives whole scripts through the lexer, grammar and executor, then compares script variables,
// file bytes and standard error with what is expected. compile feeds the text through a pipe to
// parse_program, run executes the resulting tree and hands back the captured standard error, and
// value then reads a result out of the symbol table. The interpreter's state is global, so SetUp
// puts it into a known state and TearDown closes handles before their directory goes. Scripts run
// within one test share variables and open handles, so a later one sees what an earlier one left.
class IoOps : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied before the warning, eval and exit settings are overwritten further down, so that
    // TearDown can put the earlier ones back in one assignment.
    saved_diag_ = g_diag;
    char here[PATH_MAX];
    ASSERT_NE(nullptr, ::getcwd(here, sizeof here));
    home_ = here;
    // A writable array rather than a pointer to a literal, because mkdtemp replaces the six X
    // characters in place; dir_ is copied from it only afterwards.
    char pattern[] = "/tmp/skua-io-ops-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    dir_ = pattern;
    // The scripts open bare names such as 'out', which resolve against the current directory;
    // without this step they would land where the test program was started.
    ASSERT_EQ(0, ::chdir(dir_.c_str()));

    symbol_init();
    save_stack_init();
    exec_init();
    io_handles_init();
    for (const char* name : {"!", ".", ",", "\\", "/", "|"}) {
      symbol_lookup(name, lookup_flag::kCreate);
      symbol_make_magic(name);
    }
    // The field owns heap text: the old name is freed and a fresh copy put in its place. A plain
    // literal here would reach mem_free in the next SetUp.
    mem_free(g_lex.sub_name);
    g_lex.sub_name = save_text("main");
    // loop_n or loop_p would wrap the script in a while loop, and line_ending and autosplit add
    // statements inside it. All are cleared so that just the given text is compiled.
    g_driver.loop_n = g_driver.loop_p = g_driver.line_ending = g_driver.autosplit = false;
    g_driver.debugger = g_driver.preprocess = false;
    g_driver.script_name = "t.qz";
    g_driver.script_is_stdin = false;
    g_symbols.all_symbols = false;
    g_symbols.current_package_name = "main";
    g_parser.error_count = 0;
    g_parser.compiling.file = symbol_file("t.qz");
    g_parser.compiling.line = 0;
    g_parser.current = &g_parser.compiling;
    g_lex.in_eval = false;
    g_interp.parse_list_hook = parse_program;
    g_diag.warnings = 0;
    g_diag.in_eval = 0;
    g_diag.main_catches_exit = true;
    // Text left by an earlier test's separator assignments is freed, and the length is cleared
    // with the pointer so that the two agree.
    mem_free(g_magic.record_separator);
    g_magic.record_separator = nullptr;
    g_magic.record_separator_length = 0;
    mem_free(g_magic.field_separator);
    g_magic.field_separator = nullptr;
    g_magic.field_separator_length = 0;
    // Points at a string literal, unlike the two heap texts above that go through mem_free. Text,
    // length and last byte describe one separator and have to be changed together.
    g_values.separator = const_cast<char*>("\n");
    g_values.separator_length = 1;
    g_values.separator_last = '\n';
    buffer_ = scalar_new(80);
  }

  void TearDown() override {
    // every handle a script left open is closed before its files go
    for (const char* name : {"F", "G", "H", "ARGV"}) {
      // Flags of 0 look the name up without creating it, so a handle that the test did not mention
      // gives null and is passed over.
      Symbol* s = symbol_lookup(name, 0);
      if (s && s->io_slot && s->io_slot->in_stream) io_close(s, false);
    }
    // The lexer can still hold the stream over compile's pipe when parsing stopped early. Standard
    // input belongs to the interpreter as a whole and is left open.
    if (g_lex.stream && g_lex.stream != g_io.standard_input) {
      io_stream_close(g_lex.stream);
      io_stream_free(g_lex.stream);
    }
    g_lex.stream = nullptr;
    g_diag = saved_diag_;
    g_parser.current = &g_parser.compiling;
    // select and <F> leave these pointing at a handle, and eof, tell, print and close without a
    // handle go by them. Clearing them keeps a later test from starting on a handle of this one.
    g_magic.default_output = nullptr;
    g_magic.last_read = nullptr;
    // The process leaves the temporary directory before it is deleted; otherwise the next test's
    // getcwd would be asked for a directory that no longer exists.
    EXPECT_EQ(0, ::chdir(home_.c_str()));
    std::string remove = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(0, std::system(remove.c_str()));
  }

  // Parses the text as a script read from a stream and returns its root command. The whole text is
  // written to the pipe before anything reads it, so it has to fit the pipe's buffer or the write
  // would block. Closing the write end is what gives the lexer its end of file.
  Command* compile(const std::string& text) {
    int fds[2];
    EXPECT_EQ(0, ::pipe(fds));
    EXPECT_EQ(static_cast<ssize_t>(text.size()), ::write(fds[1], text.data(), text.size()));
    ::close(fds[1]);
    scalar_set_string(buffer_, "");
    g_parser.compiling.line = 0;
    // Cleared first, so that a parse which builds nothing returns null and not the tree of the
    // previous script.
    g_parser.main_root = nullptr;
    lex_start(buffer_, io_stream_from_fd(fds[0], true, false));
    g_parser.error_count = 0;
    EXPECT_EQ(0, parse_program()) << text;
    EXPECT_EQ(0, g_parser.error_count) << text;
    g_parser.current = &g_parser.compiling;
    return g_parser.main_root;
  }

  // Runs a script; returns what it wrote to standard error.
  std::string run(const std::string& text) {
    // Compiled before the capture starts, so what the parser writes to standard error is not part
    // of the returned text.
    Command* root = compile(text);
    ::testing::internal::CaptureStderr();
    try {
      cmd_exec(root, Context::Scalar, 0);
    } catch (const ProgramExit&) {
      // An exit is turned into a test failure instead of travelling on, so the capture that was
      // started above is still ended below.
      ADD_FAILURE() << "the script ended the program: " << text;
    }
    io_flush_all();
    return ::testing::internal::GetCapturedStderr();
  }

  // Reads a script variable as text and keeps three cases apart that would otherwise look alike:
  // no such variable, an undefined value, and a defined empty string such as the "" of a false
  // eof. A value that holds only a number passes through number_valid.
  static std::string value(const char* name) {
    Symbol* s = symbol_lookup(name, 0);
    if (!s || !s->scalar_slot) return "<no variable>";
    ScalarValue* v = s->scalar_slot;
    if (!(v->string_flags & string_flag::kValid) && !v->number_valid) return "<undef>";
    return std::string(scalar_view(v));
  }

  // The stream's destructor flushes and closes the file on return, so a script run afterwards sees
  // all the bytes.
  static void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary);
    out << bytes;
  }

  // A file that cannot be opened gives "", the same as an empty one; use exists where the
  // difference matters.
  static std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

  static bool exists(const std::string& name) {
    struct stat status {};
    return ::stat(name.c_str(), &status) == 0;
  }

  DiagState saved_diag_;
  ScalarValue* buffer_ = nullptr;
  std::string home_;
  std::string dir_;
};

// One script with the variable to look at afterwards; name only labels a failure. Check also
// requires that the script writes nothing to standard error.
struct VariableCase {
  const char* name;
  const char* script;
  const char* variable;
  const char* expected;
};

class IoOpsScripts : public IoOps {
 public:
  // The rows run in order in one interpreter, so variables, $/ and open handles carry over from
  // row to row. A row has to set whatever it depends on, which is why most reopen F.
  void check(const VariableCase* cases, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const VariableCase& c = cases[i];
      EXPECT_EQ("", run(c.script)) << c.name;
      EXPECT_EQ(c.expected, value(c.variable)) << c.name;
    }
  }
};

TEST_F(IoOpsScripts, PrintToAFileAndReadItBack) {
  // The first print passes its text and newline as two arguments and the second passes one, so the
  // file also shows that nothing is put between arguments by default.
  EXPECT_EQ("", run("$r = open(F, '>out'); $p = print F 'one', \"\\n\"; print F \"two\\n\"; print F; "
                    "$c = close(F);"));
  EXPECT_EQ("1", value("r"));
  EXPECT_EQ("1", value("p"));
  EXPECT_EQ("1", value("c"));
  // `print F;` prints $_, undefined here: nothing
  EXPECT_EQ("one\ntwo\n", read_file("out"));

  // The rows read the file written above. For the list read, $first takes "one\n", @rest gets the
  // one record left and counts as 1 in the concatenation, giving "1:two\n". In the last row the
  // inner assignment is a scalar one, so @x holds one element and $y is "one\n", giving "1one\n".
  const VariableCase cases[] = {
      {"scalar reads, then undef at the end",
       "open(F, 'out'); $a = <F>; $b = <F>; $c = <F>; $r = $a . $b . (defined($c) ? 'def' : 'undef');", "r",
       "one\ntwo\nundef"},
      {"$. counts the lines read", "open(F, 'out'); $a = <F>; $b = <F>; $n = $.;", "n", "2"},
      {"a list read takes every remaining record",
       "open(F, 'out'); $first = <F>; @rest = <F>; $r = @rest . ':' . $rest[0];", "r", "1:two\n"},
      {"the whole file as a list", "open(F, 'out'); @all = <F>; $r = join('|', @all);", "r", "one\n|two\n"},
      {"an appending read keeps what the variable held",
       "open(F, 'out'); $x = 'pre:'; $x .= <F>; $x .= <F>;", "x", "pre:one\ntwo\n"},
      {"a read through a variable naming the handle",
       "open(G, 'out'); $h = 'G'; $a = <$h>; $b = <$h>; $r = $a . $b;", "r", "one\ntwo\n"},
      {"a reopen resets $.", "open(F, 'out'); $a = <F>; $a = <F>; open(F, 'out'); $a = <F>; $n = $.;", "n", "1"},
      {"the read in a later slot reads one record whatever the context",
       "open(F, 'out'); @x = ($y = <F>); $r = @x . $y;", "r", "1one\n"},
  };
  check(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(IoOpsScripts, RecordSeparatorModes) {
  // An empty $/ is the two-byte separator "\n\n"; undef reads the rest as
  // one record; any other text ends a record after it.
  write_file("para", "a\nb\n\n\nc\n\nd");
  // Separating on 'x' gives "1x", "2x", "x" and "3", the third being a record of nothing but its
  // separator. Separating on 'xx' skips the lone x and gives "1x2xx" and "3".
  write_file("bytes", "1x2xx3");
  const VariableCase cases[] = {
      {"paragraph mode", "$/ = ''; open(F, 'para'); @r = <F>; $j = join('|', @r);", "j", "a\nb\n\n|\nc\n\n|d"},
      {"whole file", "undef $/; open(F, 'para'); @r = <F>; $j = @r . ':' . $r[0];", "j", "1:a\nb\n\n\nc\n\nd"},
      {"one byte", "$/ = 'x'; open(F, 'bytes'); @r = <F>; $j = join('|', @r);", "j", "1x|2x|x|3"},
      {"several bytes", "$/ = 'xx'; open(F, 'bytes'); @r = <F>; $j = join('|', @r);", "j", "1x2xx|3"},
      {"scalar reads with a byte separator", "$/ = 'x'; open(F, 'bytes'); $a = <F>; $b = <F>; $j = \"$a$b\";", "j",
       "1x2x"},
      {"newline again", "$/ = \"\\n\"; open(F, 'para'); @r = <F>; $j = @r;", "j", "7"},
  };
  check(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(IoOpsScripts, EofTellAndSeek) {
  // Both lines are 4 bytes long, so tell gives 4 and then 8. Seeking -4 from the end lands on
  // "def\n", and 1 from the current position 4 lands on 5, leaving "ef\n".
  write_file("in", "abc\ndef\n");
  const VariableCase cases[] = {
      {"tell after a line", "open(F, 'in'); $l = <F>; $t = tell(F);", "t", "4"},
      {"eof is false with a line left", "open(F, 'in'); $l = <F>; $e = eof(F);", "e", ""},
      {"eof without a handle takes the last one read", "open(F, 'in'); $l = <F>; $l = <F>; $e = eof;", "e", "1"},
      {"tell without a handle too", "open(F, 'in'); $l = <F>; $l = <F>; $t = tell;", "t", "8"},
      {"seek back and read again", "open(F, 'in'); @all = <F>; $s = seek(F, 0, 0); $l = <F>; $r = \"$s:$l\";", "r",
       "1:abc\n"},
      {"seek from the end", "open(F, 'in'); seek(F, -4, 2); $l = <F>;", "l", "def\n"},
      {"seek relative", "open(F, 'in'); $l = <F>; seek(F, 1, 1); $l = <F>;", "l", "ef\n"},
      {"eof of a handle never opened", "$e = eof(NEVER);", "e", "1"},
  };
  check(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(IoOps, SelectAndAutoflush) {
  // Nothing of G is written before its close; F flushes every print once
  // $| is set while it is selected; the old selection comes back by name.
  EXPECT_EQ("", run("open(F, '>f'); open(G, '>g'); $old = select(F); $| = 1; print 'x'; print G 'y'; "
                    "$now = select($old); $back = select;"));
  EXPECT_EQ("main'STDOUT", value("old"));
  EXPECT_EQ("main'F", value("now"));
  EXPECT_EQ("main'STDOUT", value("back"));
  EXPECT_EQ("x", read_file("f"));
  EXPECT_EQ("", read_file("g"));
  // F is no longer selected here, yet 'z' reaches the file before a close: the $| setting stays
  // with the handle it was made on.
  EXPECT_EQ("", run("print F 'z'; close(G);"));
  EXPECT_EQ("xz", read_file("f"));
  EXPECT_EQ("y", read_file("g"));
  // close without a handle closes the selected output handle
  EXPECT_EQ("", run("open(H, '>h'); select(H); print 'w'; $c = close; select(STDOUT); $p = print H 'v';"));
  EXPECT_EQ("1", value("c"));
  EXPECT_EQ("0", value("p"));
  EXPECT_EQ("w", read_file("h"));
}

TEST_F(IoOps, PrintSeparators) {
  EXPECT_EQ("", run("open(F, '>s'); $, = '-'; $\\ = \"!\\n\"; print F 1, 2, 3; print F 'one'; $, = ''; "
                    "$\\ = ''; print F (); close(F);"));
  EXPECT_EQ("1-2-3!\none!\n", read_file("s"));
}

TEST_F(IoOps, ResultsAndWarningsOfPrintOpenClose) {
  write_file("in", "text\n");
  struct Case {
    const char* script;
    const char* variable;
    const char* expected;
    const char* warning;  // under -w; without -w nothing is written
  };
  const Case cases[] = {
      {"open(F, 'in'); $p = print F 'x';", "p", "0", "Filehandle opened only for input at t.qz line 1.\n"},
      {"open(F, '>o'); close(F); $p = print F 'x';", "p", "0", "Print on closed filehandle at t.qz line 1.\n"},
      {"$p = print NEVER 'x';", "p", "0", "Filehandle never opened at t.qz line 1.\n"},
      {"$x = <NEVER>; $r = defined($x) ? 'def' : 'undef';", "r", "undef",
       "Read on closed filehandle <NEVER> at t.qz line 1.\n"},
      {"@x = <NEVER>; $r = @x;", "r", "0", "Read on closed filehandle <NEVER> at t.qz line 1.\n"},
      {"open(F, 'in'); close(F); $x = <F>; $r = defined($x) ? 'def' : 'undef';", "r", "undef",
       "Read on closed filehandle <F> at t.qz line 1.\n"},
      {"$r = open(F, 'missing'); $r = defined($r) ? 'def' : 'undef:' . ($! + 0);", "r", "undef:2", ""},
      {"$r = open(F, 'in');", "r", "1", ""},
      {"$r = close(NOSUCH);", "r", "", "Close on unopened file <NOSUCH> at t.qz line 1.\n"},
  };
  for (const Case& c : cases) {
    // Each script runs once without and once with warnings. The result variable has to be the same
    // both times; only the text on standard error may differ.
    for (int warnings : {0, 1}) {
      g_diag.warnings = static_cast<std::uint8_t>(warnings);
      std::string err = run(c.script);
      EXPECT_EQ(warnings ? c.warning : "", err) << c.script;
      EXPECT_EQ(c.expected, value(c.variable)) << c.script;
      Symbol* s = symbol_lookup("F", 0);
      // F is closed between runs, so a script that expects it closed or unopened does not find the
      // file of the run before.
      if (s && s->io_slot && s->io_slot->in_stream) io_close(s, true);
    }
  }
}

TEST_F(IoOps, FileOperatorCounts) {
  write_file("a", "1");
  write_file("b", "2");
  write_file("f", "3");
  // unlink counts only what it removed: 'a' and 'b' go, the directory 'd' and 'missing' do not,
  // giving 2. That 'd' survives is needed by the first rmdir. chmod and utime count the files
  // after their leading mode or times, so utime(1, 2) names none and gives 0. The bare rmdir takes
  // its name from $_.
  EXPECT_EQ("", run("$m1 = mkdir('d', 0755); $m2 = mkdir('d', 0755); "
                    "$u = unlink('a', 'd', 'b', 'missing'); "
                    "$r1 = rename('nothing', 'x'); $r2 = rename('f', 'g'); "
                    "$c = chmod(0600, 'g', 'missing'); $t0 = utime(1, 2); $t1 = utime(100, 200, 'g', 'gone'); "
                    "$d1 = rmdir('d'); $d2 = rmdir('d'); $_ = 'none'; $d3 = rmdir;"));
  EXPECT_EQ("1", value("m1"));
  EXPECT_EQ("0", value("m2"));
  EXPECT_EQ("2", value("u"));
  EXPECT_EQ("0", value("r1"));
  EXPECT_EQ("1", value("r2"));
  EXPECT_EQ("1", value("c"));
  EXPECT_EQ("0", value("t0"));
  EXPECT_EQ("1", value("t1"));
  EXPECT_EQ("1", value("d1"));
  EXPECT_EQ("0", value("d2"));
  EXPECT_EQ("0", value("d3"));
  EXPECT_FALSE(exists("a"));
  EXPECT_FALSE(exists("b"));
  EXPECT_FALSE(exists("f"));
  EXPECT_FALSE(exists("d"));
  struct stat status {};
  ASSERT_EQ(0, ::stat("g", &status));
  // The mask drops the file type bits that st_mode also holds, leaving the permissions.
  EXPECT_EQ(0600u, status.st_mode & 0777u);
  EXPECT_EQ(200, status.st_mtime);
  EXPECT_EQ(100, status.st_atime);
}

TEST_F(IoOps, ChdirAndTruncate) {
  ASSERT_EQ(0, ::mkdir("sub", 0755));
  write_file("sub/t", "0123456789");
  // The ten bytes are cut to 4 by name and then to 2 through the handle, leaving "01"; '+<' opens
  // for update without emptying the file. A failed chdir gives 0, while truncating a missing file
  // gives undef.
  EXPECT_EQ("", run("$c1 = chdir('sub'); $c2 = chdir('no-such-dir'); $t = truncate('t', 4); "
                    "open(F, '+<t'); $h = truncate(F, 2); close(F); $m = truncate('missing', 1); "
                    "$m = defined($m) ? 'def' : 'undef';"));
  EXPECT_EQ("1", value("c1"));
  EXPECT_EQ("0", value("c2"));
  EXPECT_EQ("1", value("t"));
  EXPECT_EQ("1", value("h"));
  EXPECT_EQ("undef", value("m"));
  // Read by its full path, because the script's chdir moved the whole process into sub.
  EXPECT_EQ("01", read_file(dir_ + "/sub/t"));
  // no directory given: $ENV{HOME}
  EXPECT_EQ("", run("$ENV{'HOME'} = '" + dir_ + "'; $c = chdir;"));
  EXPECT_EQ("1", value("c"));
  char here[PATH_MAX];
  ASSERT_NE(nullptr, ::getcwd(here, sizeof here));
  EXPECT_EQ(dir_, here);
}

// A negative length or offset gives undef and not a count of 0. syswrite cuts a length that is too
// long to what is left: 'abc' with length 10 at offset 1 writes "bc" and returns 2. An offset of
// 3, just at the end of 'abc', writes 0 bytes, while 4 is refused with error 22.
TEST_F(IoOpsScripts, BlockTransfers) {
  write_file("in", "0123456789");
  // In the file each digit equals its own offset. Reading 3 bytes at offset 1 into 'ab' keeps the
  // 'a' and gives "a012". After a seek to 7 only 3 of the 10 bytes asked for are left, so 'hello'
  // grows to 8 characters. Offset 4 into 'ab' fills positions 2 and 3 with zero bytes. A length of
  // 40000 becomes 40000 - 65536 = -25536 and is refused like -1.
  const VariableCase cases[] = {
      {"read a few bytes", "open(F, 'in'); $n = read(F, $b, 3); $r = \"$n:$b\";", "r", "3:012"},
      {"read at an offset keeps the head", "open(F, 'in'); $b = 'ab'; $n = read(F, $b, 3, 1); $r = \"$n:$b\";", "r",
       "3:a012"},
      {"a short remainder", "open(F, 'in'); seek(F, 7, 0); $b = 'hello'; $n = read(F, $b, 10, 5); "
       "$r = $n . ':' . length($b) . ':' . $b;",
       "r", "3:8:hello789"},
      {"an offset past the end is zero filled",
       "open(F, 'in'); $b = 'ab'; $n = read(F, $b, 2, 4); "
       "$r = length($b) . ':' . ord(substr($b, 2, 1)) . ord(substr($b, 3, 1)) . substr($b, 4);",
       "r", "6:0001"},
      {"at the end of the file", "open(F, 'in'); seek(F, 0, 2); $b = 'keep'; $n = read(F, $b, 4); "
       "$r = \"$n:\" . length($b);",
       "r", "0:0"},
      {"a negative length is refused", "open(F, 'in'); $b = 'x'; $n = read(F, $b, -1); "
       "$r = (defined($n) ? 'def' : 'undef') . ':' . ($! + 0) . ':' . $b;",
       "r", "undef:22:x"},
      {"a length past 32767 wraps negative", "open(F, 'in'); $n = read(F, $b, 40000); "
       "$r = (defined($n) ? 'def' : 'undef') . ':' . ($! + 0);",
       "r", "undef:22"},
      {"a negative offset is refused", "open(F, 'in'); $n = read(F, $b, 2, -3); $r = defined($n) ? 'def' : 'undef';",
       "r", "undef"},
      {"read on a closed handle", "$n = read(NEVER, $b, 2); $r = defined($n) ? 'def' : 'undef';", "r", "undef"},
      {"sysread at an offset", "open(F, 'in'); $b = 'xy'; $n = sysread(F, $b, 4, 2); $r = \"$n:$b\";", "r",
       "4:xy0123"},
      {"syswrite part of the data",
       "open(G, '>w'); $a = syswrite(G, 'abcdef', 3, 2); $b = syswrite(G, 'abc', 10, 1); $c = syswrite(G, 'xyz', 2); "
       "close(G); open(F, 'w'); $r = \"$a$b$c:\" . <F>;",
       "r", "322:cdebcxy"},
      {"syswrite with an offset past the data",
       "open(G, '>w'); $a = syswrite(G, 'abc', 1, 4); $r = (defined($a) ? 'def' : 'undef') . ':' . ($! + 0);", "r",
       "undef:22"},
      {"syswrite with the offset at the end writes nothing", "open(G, '>w'); $a = syswrite(G, 'abc', 1, 3);", "a",
       "0"},
      {"syswrite with a negative length", "open(G, '>w'); $a = syswrite(G, 'abc', -2); $r = defined($a) ? 'd' : 'u';",
       "r", "u"},
  };
  check(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(IoOps, TooManyArgumentsWarnEvenWithoutSwitch) {
  write_file("in", "0123456789");
  // The surplus argument is dropped after the warning and the call still goes through, as the
  // count of 2 shows.
  EXPECT_EQ("Too many args on read at t.qz line 1.\n", run("open(F, 'in'); $n = read(F, $b, 2, 1, 9);"));
  EXPECT_EQ("2", value("n"));
  EXPECT_EQ("Too many args on syswrite at t.qz line 1.\n", run("open(G, '>w'); $n = syswrite(G, 'abc', 2, 0, 9);"));
  EXPECT_EQ("2", value("n"));
  // Needed for the closed-handle message below; the two warnings above came with the setting at 0.
  g_diag.warnings = 1;
  EXPECT_EQ("Syswrite on closed filehandle at t.qz line 1.\n", run("$n = syswrite(NEVER, 'abc', 2);"));
}

TEST_F(IoOpsScripts, GetcFilenoBinmode) {
  // Two bytes only, so the third getc meets the end of the file and gives undef.
  write_file("in", "xy");
  const VariableCase cases[] = {
      {"getc byte by byte", "open(F, 'in'); $a = getc(F); $b = getc(F); $c = getc(F); "
       "$r = $a . $b . (defined($c) ? 'def' : 'undef');",
       "r", "xyundef"},
      {"getc of a handle never opened", "$c = getc(NEVER); $r = defined($c) ? 'def' : 'undef';", "r", "undef"},
      {"fileno of standard error", "$n = fileno(STDERR);", "n", "2"},
      {"fileno of an open file is a new descriptor", "open(F, 'in'); $n = fileno(F) > 2;", "n", "1"},
      {"fileno of a closed handle", "$n = fileno(NEVER); $r = defined($n) ? 'def' : 'undef';", "r", "undef"},
      {"binmode of an open handle", "$b = binmode(STDOUT);", "b", "1"},
      {"binmode of an unopened handle", "$b = binmode(NEVER); $r = defined($b) ? 'def' : 'undef';", "r", "undef"},
  };
  check(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(IoOps, ArgumentListReading) {
  write_file("one", "a\nb\n");
  write_file("two", "c\n");
  EXPECT_EQ("", run("@ARGV = ('one', 'two'); $s = ''; while (<>) { $s .= \"$.:$_\"; } $n = $.;"));
  EXPECT_EQ("1:a\n2:b\n3:c\n", value("s"));
  EXPECT_EQ("3", value("n"));
  // Reading takes the names off @ARGV as it goes, so the array counts 0 when it is appended at the
  // end.
  EXPECT_EQ("", run("@ARGV = ('one', 'two'); @all = <>; $r = join('', @all) . @ARGV;"));
  EXPECT_EQ("a\nb\nc\n0", value("r"));
  // an explicit close at the end of each file numbers each one from 1
  EXPECT_EQ("", run("@ARGV = ('one', 'two'); $s = ''; while (<>) { $s .= \"$.:$_\"; close(ARGV) if eof; }"));
  EXPECT_EQ("1:a\n2:b\n1:c\n", value("s"));
  // eof is the end of each file; eof() only the end of the last one
  EXPECT_EQ("", run("@ARGV = ('one', 'two'); $s = ''; while (<>) { $s .= (eof) ? 'E' : '-'; "
                    "$s .= eof() ? 'L' : '.'; }"));
  EXPECT_EQ("-.E.EL", value("s"));
  // a name that cannot be opened is reported and skipped
  EXPECT_EQ("Can't open nothing: No such file or directory\n",
            run("@ARGV = ('nothing', 'two'); $x = <>; $y = <ARGV>; $r = $x . (defined($y) ? 'def' : 'undef');"));
  EXPECT_EQ("c\nundef", value("r"));
}

TEST_F(IoOps, ArgumentListDashIsStandardInput) {
  write_file("in", "from stdin\n");
  // Descriptor 0 is replaced by the file for one run, and this copy is what brings the original
  // back.
  int saved = ::dup(0);
  int fd = ::open("in", O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ::dup2(fd, 0));
  ::close(fd);
  // The result is only checked once descriptor 0 is restored. With @ARGV empty, <> reads standard
  // input.
  std::string err = run("@ARGV = (); $x = <>;");
  ::dup2(saved, 0);
  ::close(saved);
  // The interpreter's stream object outlives the swap of descriptors, so its end mark and buffer
  // positions are cleared to keep them from affecting a later read.
  g_io.standard_input->at_eof = false;
  g_io.standard_input->position = g_io.standard_input->count = 0;
  EXPECT_EQ("", err);
  EXPECT_EQ("from stdin\n", value("x"));
}

}  // namespace
