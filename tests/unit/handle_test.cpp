// handle_test.cpp: the file-handle layer on a fresh temporary directory per
// test: every open mode (read, write, append, the read-write forms, the
// standard streams, duplicates, the piped forms that fail until commands
// exist, a Shift-JIS name whose last byte is "|"), reopening a descriptor
// at most $^F (no stale input, the descriptor kept, STDOUT staying 1 in a
// child), close-on-exec above $^F, character devices with a stream each,
// writes that fail on /dev/full, <> over several files with $. and eof,
// in-place editing with and without a backup extension and every way it
// can fail without losing a file, the backup names, print with $, $\
// and $#, glob values, the unopened-handle warnings, the last-read handle
// in messages, tell/seek and device control.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "exec/exec.h"
#include "exec/ops.h"
#include "io/io.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "platform/platform.h"
#include "test_support.h"
#include "values/values.h"

namespace {

class Handles : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[PATH_MAX];
    ASSERT_NE(nullptr, ::getcwd(here, sizeof here));
    home_ = here;
    char pattern[] = "/tmp/skua-handles-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    dir_ = pattern;
    ASSERT_EQ(0, ::chdir(dir_.c_str()));
    symbol_init();
    save_stack_init();
    exec_init();
    reset_message_state();
    io_handles_init();  // installs the last-read position of messages
    g_diag.main_catches_exit = true;
    g_diag.in_eval = 0;
    g_magic.last_read = nullptr;
    g_handles.lost_output = 0;
    plat_set_error(0);
  }

  void TearDown() override {
    for (const char* name : {"F", "G", "ARGV", "ARGVOUT"}) {
      Symbol* s = symbol_lookup(name, 0);
      if (s && s->io_slot && s->io_slot->in_stream) io_close(s, false);
    }
    g_magic.inplace_extension = nullptr;
    g_magic.max_system_fd = 2;
    g_magic.default_output = nullptr;
    g_magic.last_read = nullptr;
    EXPECT_EQ(0, ::chdir(home_.c_str()));
    std::string remove = "chmod -R u+rwx '" + dir_ + "' 2>/dev/null; rm -rf '" + dir_ + "'";
    EXPECT_EQ(0, std::system(remove.c_str()));
  }

  static void write_file(const std::string& name, const std::string& text, mode_t mode = 0644) {
    std::ofstream(name, std::ios::binary) << text;
    ::chmod(name.c_str(), mode);
  }

  static std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  static bool exists(const std::string& name) {
    struct stat st;
    return ::lstat(name.c_str(), &st) == 0;
  }

  static Symbol* handle(const char* name) { return symbol_lookup(name, lookup_flag::kCreate); }

  static bool open(const char* name, const std::string& spec) { return io_open(handle(name), spec.data(), spec.size()); }

  // Reads everything left on the handle's input stream.
  static std::string drain(Symbol* s) {
    std::string text;
    IoStream* in = s->io_slot->in_stream;
    for (int c; (c = io_stream_getc(in)) >= 0;) text += static_cast<char>(c);
    return text;
  }

  static void set_argv(const std::vector<std::string>& names) {
    Symbol* argv = symbol_array(handle("ARGV"));
    array_clear(argv->array_slot);
    for (const std::string& n : names) array_push(argv->array_slot, scalar_make_view(n));
    symbol_io(argv)->io_flags |= io_flag::kArgvList | io_flag::kArgvStart;
  }

  // Reads the `<>` list to its end as line input does, counting $.; returns
  // the lines joined with "|" after each "name:" change of $ARGV.
  static std::string read_all_argv(std::int32_t* lines = nullptr) {
    Symbol* argv = handle("ARGV");
    IoHandle* io = argv->io_slot;
    std::string seen;
    std::string current;
    ScalarValue* line = scalar_new(80);
    if (!io->in_stream) io_next_argv(argv);
    while (io->in_stream) {
      if (scalar_read_line(line, io->in_stream, 0)) {
        ++io->lines;
        std::string name(scalar_view(argv->scalar_slot));
        if (name != current) seen += name + ":";
        current = name;
        seen += std::string(scalar_view(line));
        continue;
      }
      if (!io_next_argv(argv)) break;
    }
    if (lines) *lines = io->lines;
    scalar_free(line);
    return seen;
  }

  std::string home_;
  std::string dir_;
};

// ---------------------------------------------------------------------------
// Open modes.

struct ModeCase {
  const char* spec;       // "%" stands for the file's name
  const char* before;     // the file's text before the open; null: no file
  bool opens;
  int error;              // the error number when it does not open
  char type;
  bool has_output;        // an output stream exists
  const char* read;       // what one byte read returns first (empty: nothing read)
  const char* write;      // written after that read (null: nothing)
  const char* after;      // the file's text after close
};

constexpr ModeCase kModes[] = {
    {"<%", "abc", true, 0, '<', false, "a", nullptr, "abc"},
    {"%", "abc", true, 0, '<', false, "a", nullptr, "abc"},
    {"<  %  \t", "abc", true, 0, '<', false, "a", nullptr, "abc"},
    {" <%", "abc", false, ENOENT, 0, false, "", nullptr, "abc"},  // the first byte decides: a name
    {">%", "abc", true, 0, '>', true, "", "X", "X"},
    {"> %", nullptr, true, 0, '>', true, "", "new", "new"},
    {">>%", "abc", true, 0, 'a', true, "", "X", "abcX"},
    {"+<%", "abc", true, 0, '<', true, "a", "X", "aXc"},
    {"+>%", "abc", true, 0, '>', true, "", "XY", "XY"},
    {"+>>%", "abc", true, 0, 'a', true, "", "X", "abcX"},
    {"<%", nullptr, false, ENOENT, 0, false, "", nullptr, "<missing>"},
    {"+<%", nullptr, false, ENOENT, 0, false, "", nullptr, "<missing>"},
    {">%/x", nullptr, false, ENOENT, 0, false, "", nullptr, "<missing>"},
};

TEST_F(Handles, EachOpenModeOnAFile) {
  for (const ModeCase& c : kModes) {
    std::string name = dir_ + "/file";
    ::unlink(name.c_str());
    if (c.before) write_file(name, c.before);
    std::string spec = c.spec;
    spec.replace(spec.find('%'), 1, name);
    Symbol* f = handle("F");
    plat_set_error(0);
    ASSERT_EQ(c.opens, io_open(f, spec.data(), spec.size())) << spec;
    EXPECT_EQ(1, g_handles.opened_process);
    if (!c.opens) {
      EXPECT_EQ(c.error, plat_error()) << spec;
      EXPECT_EQ(nullptr, f->io_slot->in_stream) << spec;
      continue;
    }
    IoHandle* io = f->io_slot;
    EXPECT_EQ(c.type, io->type) << spec;
    EXPECT_EQ(c.has_output, io->out_stream != nullptr) << spec;
    if (*c.read) {
      int byte = io_stream_getc(io->in_stream);
      EXPECT_EQ(c.read[0], byte) << spec;
    }
    if (c.write) EXPECT_TRUE(io_write(io->out_stream, c.write, std::strlen(c.write))) << spec;
    EXPECT_TRUE(io_close(f, true)) << spec;
    EXPECT_EQ(' ', io->type);
    EXPECT_EQ(c.after, read_file(name)) << spec;
  }
}

TEST_F(Handles, ReadWriteModesSeekBetweenWritingAndReading) {
  Symbol* f = handle("F");
  ASSERT_TRUE(open("F", "+>" + dir_ + "/rw"));
  ASSERT_TRUE(io_write(f->io_slot->out_stream, "hello\n", 6));
  EXPECT_EQ(6, io_tell(f));
  ASSERT_TRUE(io_seek(f, 1, SEEK_SET));
  EXPECT_EQ('e', io_stream_getc(f->io_slot->in_stream));
  EXPECT_EQ(2, io_tell(f));
  ASSERT_TRUE(io_seek(f, 1, SEEK_CUR));
  EXPECT_EQ("lo\n", drain(f));
  EXPECT_TRUE(io_close(f, true));
}

struct StandardCase {
  const char* spec;
  char type;
  IoStream* IoState::*stream;
  bool has_output;
};

TEST_F(Handles, DashTakesTheStandardStreamsAndClosingLeavesThemOpen) {
  const StandardCase cases[] = {
      {"-", '-', &IoState::standard_input, false},
      {"<-", '-', &IoState::standard_input, false},
      {"< - ", '-', &IoState::standard_input, false},
      {">-", '-', &IoState::standard_output, true},
      {">> -", '-', &IoState::standard_output, true},
  };
  for (const StandardCase& c : cases) {
    Symbol* f = handle("F");
    ASSERT_TRUE(open("F", c.spec)) << c.spec;
    IoStream* standard = g_io.*(c.stream);
    EXPECT_EQ('-', f->io_slot->type) << c.spec;
    EXPECT_EQ(standard, f->io_slot->in_stream) << c.spec;
    EXPECT_EQ(c.has_output ? standard : nullptr, f->io_slot->out_stream) << c.spec;
    EXPECT_TRUE(io_close(f, true)) << c.spec;
    EXPECT_EQ(nullptr, f->io_slot->in_stream);
    EXPECT_GE(standard->fd, 0) << c.spec;
  }
}

TEST_F(Handles, DuplicatesOfHandlesAndDescriptors) {
  write_file("in", "data");
  ASSERT_TRUE(open("G", "<in"));
  struct Case {
    const char* spec;
    bool opens;
    int error;
    int same_file_as;  // descriptor whose file the duplicate shares; -1 none
  };
  const int g_fd = handle("G")->io_slot->in_stream->fd;
  const Case cases[] = {
      {"<&G", true, 0, g_fd},
      {"< & G", true, 0, g_fd},
      {"<&STDIN", true, 0, 0},
      {">&2", true, 0, 2},
      {">&STDERR", true, 0, 2},
      {"<&NOSUCH", false, EINVAL, -1},
      {"<&=3", false, EINVAL, -1},
      {">&987", false, EBADF, -1},
  };
  for (const Case& c : cases) {
    Symbol* f = handle("F");
    plat_set_error(0);
    ASSERT_EQ(c.opens, open("F", c.spec)) << c.spec;
    if (!c.opens) {
      EXPECT_EQ(c.error, plat_error()) << c.spec;
      continue;
    }
    int fd = f->io_slot->in_stream->fd;
    EXPECT_NE(c.same_file_as, fd) << c.spec;
    struct stat a, b;
    ASSERT_EQ(0, ::fstat(fd, &a));
    ASSERT_EQ(0, ::fstat(c.same_file_as, &b));
    EXPECT_EQ(b.st_ino, a.st_ino) << c.spec;
    EXPECT_TRUE(io_close(f, true)) << c.spec;
  }
  // a handle whose record has no open stream gives descriptor -1
  Symbol* closed = handle("CLOSED");
  symbol_io(closed);
  plat_set_error(0);
  EXPECT_FALSE(open("F", "<&CLOSED"));
  EXPECT_EQ(EBADF, plat_error());
  EXPECT_EQ("data", drain(handle("G")));
}

TEST_F(Handles, PipedOpensAndATooLongCommandPutsTheKeptStreamBack) {
  for (const char* spec : {"|cat >/dev/null", "| cat >/dev/null", "echo x |", "echo x|"}) {
    ASSERT_TRUE(open("F", spec)) << spec;
    EXPECT_EQ('|', handle("F")->io_slot->type) << spec;
    EXPECT_TRUE(io_close(handle("F"), true)) << spec;
  }
  // a handle on a descriptor at most $^F is kept aside and put back
  Symbol* out = symbol_lookup("STDOUT", 0);
  std::string long_command = "|" + std::string(1024, 'x');
  plat_set_error(0);
  EXPECT_FALSE(open("STDOUT", long_command));
  EXPECT_EQ(E2BIG, plat_error());
  EXPECT_EQ(g_io.standard_output, out->io_slot->in_stream);
  EXPECT_EQ(g_io.standard_output, out->io_slot->out_stream);
  EXPECT_EQ('>', out->io_slot->type);
  EXPECT_EQ(1, g_io.standard_output->fd);
}

TEST_F(Handles, ShiftJisSecondByteBarIsPartOfAName) {
  // 0x83 0x7C is one double-byte character: the name opens as a file
  std::string name = "x\x83|";
  write_file(name, "sjis");
  plat_set_error(0);
  ASSERT_TRUE(open("F", name));
  EXPECT_EQ('<', handle("F")->io_slot->type);
  EXPECT_EQ("sjis", drain(handle("F")));
  // a single-byte character before the bar: a pipe
  ASSERT_TRUE(open("F", "true\x7C"));
  EXPECT_EQ('|', handle("F")->io_slot->type);
}

// ---------------------------------------------------------------------------
// Descriptors.

TEST_F(Handles, ReopeningAKeptDescriptorDropsStaleInput) {
  write_file("one", "first\nmore of the first\n");
  write_file("two", "second\n");
  g_magic.max_system_fd = 1000;  // every descriptor is kept on reopen
  Symbol* f = handle("F");
  ASSERT_TRUE(open("F", "<one"));
  IoStream* stream = f->io_slot->in_stream;
  int fd = stream->fd;
  EXPECT_EQ('f', io_stream_getc(stream));  // the rest of "one" is buffered
  ASSERT_TRUE(open("F", "<two"));
  EXPECT_EQ(stream, f->io_slot->in_stream);
  EXPECT_EQ(fd, f->io_slot->in_stream->fd);
  EXPECT_EQ("second\n", drain(f));
  // end of file is cleared as well
  ASSERT_TRUE(open("F", "<one"));
  EXPECT_EQ("first\nmore of the first\n", drain(f));
  // inherited: no close-on-exec at or below $^F
  EXPECT_EQ(0, ::fcntl(fd, F_GETFD) & FD_CLOEXEC);
}

TEST_F(Handles, CloseOnExecAboveTheHighestSystemDescriptor) {
  write_file("in", "x");
  for (int highest : {2, 1000}) {
    g_magic.max_system_fd = static_cast<std::int16_t>(highest);
    ASSERT_TRUE(open("F", "<in"));
    int fd = handle("F")->io_slot->in_stream->fd;
    EXPECT_EQ(fd > highest, (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0) << highest;
    ASSERT_TRUE(open("G", "<&F"));
    int copy = handle("G")->io_slot->in_stream->fd;
    EXPECT_EQ(copy > highest, (::fcntl(copy, F_GETFD) & FD_CLOEXEC) != 0) << highest;
    io_close(handle("F"), true);
    io_close(handle("G"), true);
  }
}

TEST_F(Handles, ReopenedStdoutKeepsDescriptorOneForChildren) {
  std::string name = dir_ + "/out";
  ::fflush(nullptr);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Symbol* out = symbol_lookup("STDOUT", 0);
    bool ok = io_open(out, (">" + name).c_str(), name.size() + 1);
    ok = ok && out->io_slot->in_stream == g_io.standard_output && g_io.standard_output->fd == 1;
    ok = ok && io_write(out->io_slot->out_stream, "handle,", 7) && io_stream_flush(out->io_slot->out_stream);
    // what a command run now would write to its standard output
    ok = ok && ::write(1, "child", 5) == 5;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ("handle,child", read_file(name));
}

TEST_F(Handles, CharacterDeviceWritesThroughItsOwnDescriptor) {
  Symbol* f = handle("F");
  ASSERT_TRUE(open("F", ">/dev/null"));
  IoHandle* io = f->io_slot;
  ASSERT_NE(nullptr, io->out_stream);
  EXPECT_NE(io->in_stream, io->out_stream);
  EXPECT_NE(io->in_stream->fd, io->out_stream->fd);
  EXPECT_TRUE(io_write(io->out_stream, "gone", 4));
  plat_set_error(0);
  EXPECT_TRUE(io_close(f, true));  // each descriptor closed once
  EXPECT_EQ(0, plat_error());
}

TEST_F(Handles, WritesToAFullDeviceFailWithNoSpace) {
  Symbol* f = handle("F");
  // buffered: the failure shows at close
  ASSERT_TRUE(open("F", ">/dev/full"));
  EXPECT_TRUE(io_write(f->io_slot->out_stream, "12345", 5));
  plat_set_error(0);
  EXPECT_FALSE(io_close(f, true));
  EXPECT_EQ(ENOSPC, plat_error());
  EXPECT_STREQ("No space left on device", plat_error_text(plat_error()));
  // more than a buffer: at once
  ASSERT_TRUE(open("F", ">/dev/full"));
  std::string big(kStreamBufferSize + 10, 'x');
  plat_set_error(0);
  EXPECT_FALSE(io_write(f->io_slot->out_stream, big.data(), big.size()));
  EXPECT_EQ(ENOSPC, plat_error());
  EXPECT_FALSE(io_close(f, true));
}

TEST_F(Handles, FailedCloseOnReopenWarns) {
  Symbol* f = handle("F");
  ASSERT_TRUE(open("F", ">/dev/full"));
  io_write(f->io_slot->out_stream, "x", 1);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(open("F", ">/dev/null"));
  EXPECT_EQ("Warning: unable to close filehandle F properly.\n", ::testing::internal::GetCapturedStderr());
}

// ---------------------------------------------------------------------------
// <> over @ARGV.

TEST_F(Handles, ArgvWalksTheFilesKeepingTheLineCount) {
  write_file("a", "a1\na2\n");
  write_file("b", "b1\n");
  write_file("d", "d1\nd2");
  set_argv({"a", "b", "c", "d"});
  ::testing::internal::CaptureStderr();
  std::int32_t lines = 0;
  std::string seen = read_all_argv(&lines);
  EXPECT_EQ("Can't open c: No such file or directory\n", ::testing::internal::GetCapturedStderr());
  EXPECT_EQ("a:a1\na2\nb:b1\nd:d1\nd2", seen);
  // $. counts on across the implicit closes; an explicit close resets it
  EXPECT_EQ(5, lines);
  Symbol* argv = handle("ARGV");
  EXPECT_EQ(-1, argv->array_slot->fill);
  io_close(argv, false);
  EXPECT_EQ(5, argv->io_slot->lines);
  io_close(argv, true);
  EXPECT_EQ(0, argv->io_slot->lines);
}

TEST_F(Handles, DashInArgvIsStandardInputAndNamesAreNeverCommands) {
  // names that would run a command, write, duplicate or strip blanks
  for (const char* name : {"x |", ">important", "&2", " lead"}) write_file(name, std::string("in ") + name + "\n");
  set_argv({"x |", ">important", "&2", " lead", "-"});
  Symbol* argv = handle("ARGV");
  std::string seen;
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(nullptr, io_next_argv(argv)) << i;
    EXPECT_EQ('<', argv->io_slot->type);
    seen += drain(argv);
  }
  EXPECT_EQ("in x |\nin >important\nin &2\nin  lead\n", seen);
  EXPECT_FALSE(exists("important"));
  ASSERT_EQ(g_io.standard_input, io_next_argv(argv));
  EXPECT_EQ('-', argv->io_slot->type);
  EXPECT_EQ(nullptr, io_next_argv(argv));
}

TEST_F(Handles, EofOfOneHandleAndOfTheWholeList) {
  write_file("a", "a");
  write_file("b", "b");
  write_file("empty", "");
  set_argv({"a", "empty", "b"});
  Symbol* argv = handle("ARGV");
  EXPECT_TRUE(io_eof(nullptr));  // nothing opened yet: no stream
  ASSERT_NE(nullptr, io_next_argv(argv));
  EXPECT_FALSE(io_eof(argv));
  EXPECT_FALSE(io_eof(nullptr));
  EXPECT_EQ('a', io_stream_getc(argv->io_slot->in_stream));
  EXPECT_TRUE(io_eof(argv));  // this file is done
  // eof() walks on: past the empty file to "b", which has a byte
  EXPECT_FALSE(io_eof(nullptr));
  EXPECT_EQ("b", std::string(scalar_view(argv->scalar_slot)));
  EXPECT_EQ('b', io_stream_getc(argv->io_slot->in_stream));
  EXPECT_TRUE(io_eof(nullptr));  // the last line of the last file
  EXPECT_TRUE(io_eof(handle("NEVER")));
  // a write-only stream has nothing to read and keeps its output
  Symbol* out = symbol_lookup("STDOUT", 0);
  EXPECT_TRUE(io_eof(out));
}

// The line-reading short-cut: a `while (<>)` reads every file, moving on
// at the end of each, closes the handle after the last and marks it for a
// restart.
TEST_F(Handles, WhileReadingArgvShortCutWalksTheFiles) {
  write_file("a", "1\n2\n");
  write_file("b", "3\n");
  reset_driver_script("t.qz");
  reset_compile_state("t.qz");
  io_handles_init();
  symbol_lookup(".", lookup_flag::kCreate);
  symbol_make_magic(".");
  ScalarValue* buffer = scalar_new(80);
  ASSERT_TRUE(lex_start_script(buffer, "while (<>) { chop; $s .= \"$_=$.,\"; }\n"));
  g_parser.error_count = 0;
  ParseResult parsed = parse_main_text();
  ASSERT_EQ(0, parsed.errors);
  g_parser.current = &g_parser.compiling;
  close_lex_stream();
  Command* loop = parsed.root;
  while (loop && loop->kind != StmtKind::S_WHILE && loop->next != parsed.root) loop = loop->next;
  ASSERT_TRUE(loop && loop->kind == StmtKind::S_WHILE);
  EXPECT_EQ(shortcut::FAST_READ, stmt_shortcut(loop));
  set_argv({"a", "b"});
  Symbol* argv = handle("ARGV");
  // the first file is open already: the short-cut alone reads on
  ASSERT_NE(nullptr, io_next_argv(argv));
  argv->io_slot->io_flags = static_cast<std::uint8_t>(argv->io_slot->io_flags & ~io_flag::kArgvStart);
  cmd_exec(parsed.root, Context::Scalar, 0);
  Symbol* s = symbol_lookup("s", 0);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ("1=1,2=2,3=3,", std::string(scalar_view(s->scalar_slot)));
  EXPECT_EQ(nullptr, argv->io_slot->in_stream);
  EXPECT_TRUE(argv->io_slot->io_flags & io_flag::kArgvStart);
  EXPECT_EQ(3, argv->io_slot->lines);
  scalar_free(buffer);
}

// ---------------------------------------------------------------------------
// In-place editing.

// Runs the in-place walk over the names, writing "edited <line>" for each
// line read to the default output; returns what went to standard error.
std::string edit_in_place(const std::vector<std::string>& names, const char* extension) {
  Symbol* argv = symbol_lookup("ARGV", lookup_flag::kCreate);
  Symbol* argvs = symbol_array(argv);
  array_clear(argvs->array_slot);
  for (const std::string& n : names) array_push(argvs->array_slot, scalar_make_view(n));
  g_magic.inplace_extension = const_cast<char*>(extension);
  ScalarValue* line = scalar_new(80);
  ::testing::internal::CaptureStderr();
  try {
    for (IoStream* in = io_next_argv(argv); in; in = io_next_argv(argv)) {
      while (scalar_read_line(line, argv->io_slot->in_stream, 0)) {
        IoHandle* out = g_magic.default_output->io_slot;
        std::string text = "edited " + std::string(scalar_view(line));
        io_write(out->out_stream, text.data(), text.size());
      }
    }
  } catch (const ProgramExit&) {
  }
  scalar_free(line);
  return ::testing::internal::GetCapturedStderr();
}

TEST_F(Handles, InPlaceWithABackupExtension) {
  write_file("a.txt", "one\n", 0640);
  write_file("b.txt", "two\n", 0600);
  write_file("b.txt.bak", "an old backup\n");
  EXPECT_EQ("", edit_in_place({"a.txt", "b.txt"}, ".bak"));
  EXPECT_EQ("edited one\n", read_file("a.txt"));
  EXPECT_EQ("one\n", read_file("a.txt.bak"));
  EXPECT_EQ("edited two\n", read_file("b.txt"));
  EXPECT_EQ("two\n", read_file("b.txt.bak"));  // the old backup was replaced
  struct stat st;
  ASSERT_EQ(0, ::stat("a.txt", &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);
  ASSERT_EQ(0, ::stat("b.txt", &st));
  EXPECT_EQ(0600u, st.st_mode & 07777);
  // the list is done: ARGVOUT closed, STDOUT the default output again
  EXPECT_EQ(nullptr, symbol_lookup("ARGVOUT", 0)->io_slot->in_stream);
  EXPECT_EQ(symbol_lookup("STDOUT", 0), g_magic.default_output);
}

TEST_F(Handles, InPlaceBackupsStayInTheirDirectory) {
  ASSERT_EQ(0, ::mkdir("d.x", 0755));
  write_file("d.x/f", "in dotted dir\n");
  write_file("a.txt", "a\n");
  write_file("b.txt", "b\n");
  EXPECT_EQ("", edit_in_place({"d.x/f", "./a.txt", "./b.txt"}, ".bak"));
  EXPECT_EQ("in dotted dir\n", read_file("d.x/f.bak"));
  EXPECT_EQ("edited in dotted dir\n", read_file("d.x/f"));
  EXPECT_FALSE(exists("d.bak"));
  EXPECT_FALSE(exists(".bak"));
  EXPECT_FALSE(exists("a.bak"));
  EXPECT_EQ("a\n", read_file("a.txt.bak"));
  EXPECT_EQ("b\n", read_file("b.txt.bak"));
}

TEST_F(Handles, InPlaceWithoutABackupIsFatal) {
  write_file("a.txt", "keep\n");
  EXPECT_EQ("Can't do inplace edit without backup.\n", edit_in_place({"a.txt"}, ""));
  EXPECT_EQ("keep\n", read_file("a.txt"));
}

TEST_F(Handles, InPlaceFailuresLeaveTheInputUntouched) {
  // the backup name is a directory that cannot be replaced
  write_file("a.txt", "a\n");
  ASSERT_EQ(0, ::mkdir("a.txt.bak", 0755));
  write_file("a.txt.bak/inside", "x");
  // a directory does not open; a device is not a regular file
  ASSERT_EQ(0, ::mkdir("sub.txt", 0755));
  write_file("ok.txt", "fine\n");
  std::string err = edit_in_place({"a.txt", "sub.txt", "/dev/null", "missing.txt", "ok.txt"}, ".bak");
  EXPECT_EQ(
      "Can't do inplace edit on a.txt: Is a directory.\n"
      "Can't open sub.txt: Is a directory\n"
      "Can't do inplace edit: /dev/null is not a regular file.\n"
      "Can't open missing.txt: No such file or directory\n",
      err);
  EXPECT_EQ("a\n", read_file("a.txt"));
  EXPECT_EQ("x", read_file("a.txt.bak/inside"));
  EXPECT_EQ("edited fine\n", read_file("ok.txt"));
}

// A backup name that is the input itself (a hard link under that name).
TEST_F(Handles, InPlaceBackupThatIsTheInputItself) {
  write_file("a.txt", "a\n");
  ASSERT_EQ(0, ::link("a.txt", "a.txt.bak"));
  EXPECT_EQ("Can't do inplace edit: a.txt.bak > 14 characters.\n", edit_in_place({"a.txt"}, ".bak"));
  EXPECT_EQ("a\n", read_file("a.txt"));
}

// In a directory the editor may not write to, nothing is renamed or lost.
TEST_F(Handles, InPlaceInAReadOnlyDirectory) {
  ASSERT_EQ(0, ::mkdir("ro", 0755));
  write_file("ro/a.txt", "a\n");
  ASSERT_EQ(0, ::chmod(dir_.c_str(), 0755));
  ASSERT_EQ(0, ::chmod("ro", 0555));
  bool dropped = false;
  if (::geteuid() == 0) {
    // permission bits bind only an ordinary user
    ASSERT_EQ(0, ::seteuid(65534));
    dropped = true;
  }
  std::string err = edit_in_place({"ro/a.txt"}, "~");
  if (dropped) ASSERT_EQ(0, ::seteuid(0));
  EXPECT_EQ("Can't do inplace edit on ro/a.txt: Permission denied.\n", err);
  EXPECT_EQ("a\n", read_file("ro/a.txt"));
  EXPECT_FALSE(exists("ro/a.txt~"));
}

// A target that takes no more data: the original goes back under its name
// (the backup is the original itself), the file is named, and the lost
// output is noted for the exit status.
TEST_F(Handles, InPlaceOutputThatCannotBeWrittenPutsTheOriginalBack) {
  // the limit lets the warning itself be written
  std::string text(300, 'x');
  write_file("big.txt", text + "\n");
  struct rlimit saved;
  ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
  struct rlimit small = saved;
  small.rlim_cur = 100;
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
  std::string err = edit_in_place({"big.txt"}, ".bak");
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &saved));
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ("Can't do inplace edit on big.txt: File too large.\n", err);
  EXPECT_EQ(text + "\n", read_file("big.txt"));
  EXPECT_FALSE(exists("big.txt.bak"));
  EXPECT_EQ(EFBIG, g_handles.lost_output);
  g_handles.lost_output = 0;
}

// ---------------------------------------------------------------------------
// Backup names.

struct BackupCase {
  const char* name;
  const char* extension;
  const char* backup;
};

constexpr BackupCase kBackups[] = {
    {"abc.txt", "~", "abc.txt~"},
    {"a.c", "~", "a.c~"},
    {"abc", "~", "abc~"},
    {"abc.txt", ".bak", "abc.txt.bak"},
    {"abc.csv", ".bak", "abc.csv.bak"},  // files that share a stem keep two backups
    {"abc.bak", ".bak", "abc.bak.bak"},
    {"abc.txt", "bak", "abc.txtbak"},
    {"x.tar.gz", ".bak", "x.tar.gz.bak"},
    {".bashrc", ".bak", ".bashrc.bak"},
    {"d.x/f", ".bak", "d.x/f.bak"},
    {"./a.txt", ".bak", "./a.txt.bak"},
    {"/tmp/x.y/abc.txt", "~", "/tmp/x.y/abc.txt~"},
    {"\x95\x5c.txt", "~", "\x95\x5c.txt~"},  // a Shift-JIS pair ending in 0x5C
};

TEST(BackupName, WholeNameWithTheExtensionAppended) {
  for (const BackupCase& c : kBackups) {
    ScalarValue* name = scalar_make_view(c.name);
    backup_name(name, c.extension);
    EXPECT_EQ(c.backup, std::string(scalar_view(name))) << c.name << " " << c.extension;
    scalar_free(name);
  }
}

TEST_F(Handles, BackupNameOfALongNameIsFatal) {
  ScalarValue* name = scalar_make_view(std::string(1001, 'n'));
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(backup_name(name, "~"), ProgramExit);
  EXPECT_EQ("Cannot do inplace edit on long filename (1001 characters).\n",
            ::testing::internal::GetCapturedStderr());
  scalar_set_view(name, std::string(1000, 'n'));
  backup_name(name, "~");
  EXPECT_EQ(1001u, scalar_view(name).size());
  scalar_free(name);
}

// ---------------------------------------------------------------------------
// Printing.

struct PrintCase {
  const char* field_separator;   // $, (null: unset)
  const char* record_separator;  // $\ (null: unset)
  const char* number_format;     // $# (null: unset)
  std::vector<std::string> items;  // "#n" is the number n
  const char* expected;
};

void set_text(char** place, StrLen* length, const char* text) {
  mem_free(*place);
  *place = text ? save_text(text) : nullptr;
  *length = static_cast<StrLen>(text ? std::strlen(text) : 0);
}

TEST_F(Handles, PrintWithTheSeparatorsAndTheNumberFormat) {
  const PrintCase cases[] = {
      {"-", "\n", nullptr, {"1", "2", "3"}, "1-2-3\n"},
      {"-", "\n", nullptr, {}, "\n"},
      {nullptr, nullptr, nullptr, {"a", "b"}, "ab"},
      {", ", nullptr, nullptr, {"one"}, "one"},
      {"", "!", nullptr, {"", "x", ""}, "x!"},
      {nullptr, nullptr, "%.2f", {"#3", "#0", "abc", " 3 ", "1e1", "0.0"}, "3.000abc3.0010.000.0"},
      {nullptr, nullptr, "%d", {"#3"}, "3"},  // not a format numbers print with
      {"+", nullptr, "<%g>", {"#2.5", "#-1"}, "<2.5>+<-1>"},
  };
  for (const PrintCase& c : cases) {
    set_text(&g_magic.field_separator, &g_magic.field_separator_length, c.field_separator);
    set_text(&g_magic.record_separator, &g_magic.record_separator_length, c.record_separator);
    mem_free(g_magic.number_format);
    g_magic.number_format = c.number_format ? save_text(c.number_format) : nullptr;
    g_magic.number_format_usable =
        c.number_format && magic_number_format_usable(c.number_format, std::strlen(c.number_format));
    ASSERT_TRUE(open("F", ">printed"));
    Count base = 5;
    Count top = base;
    std::vector<ScalarValue*> made;
    for (const std::string& item : c.items) {
      ScalarValue* v = item[0] == '#' ? scalar_make_number(std::atof(item.c_str() + 1)) : scalar_make_view(item);
      made.push_back(v);
      top = stack_push(top, v);
    }
    EXPECT_TRUE(print_list(nullptr, handle("F")->io_slot->out_stream, static_cast<Count>(base + 1), top));
    ASSERT_TRUE(io_close(handle("F"), true));
    EXPECT_EQ(c.expected, read_file("printed")) << c.expected;
    for (ScalarValue* v : made) scalar_free(v);
  }
  set_text(&g_magic.field_separator, &g_magic.field_separator_length, nullptr);
  set_text(&g_magic.record_separator, &g_magic.record_separator_length, nullptr);
  mem_free(g_magic.number_format);
  g_magic.number_format = nullptr;
  g_magic.number_format_usable = false;
}

TEST_F(Handles, GlobValuesPrintAsStarAndFullName) {
  ASSERT_TRUE(open("F", ">printed"));
  Symbol* out = symbol_lookup("STDOUT", 0);
  EXPECT_TRUE(io_print_value(out->holder, handle("F")->io_slot->out_stream));
  EXPECT_TRUE(io_print_value(nullptr, handle("F")->io_slot->out_stream));
  ASSERT_TRUE(io_close(handle("F"), true));
  EXPECT_EQ("*main'STDOUT", read_file("printed"));
}

// ---------------------------------------------------------------------------
// Unopened handles.

struct UnopenedCase {
  const char* what;
  bool warnings;
  const char* message;
};

TEST_F(Handles, UnopenedHandlesWarnOnlyWithWarningsOn) {
  const UnopenedCase cases[] = {
      {"tell", true, "tell() on unopened file.\n"},
      {"seek", true, "seek() on unopened file.\n"},
      {"print", true, "print to unopened file.\n"},
      {"close", true, "Close on unopened file <NOPE>.\n"},
      {"implicit close", true, ""},
      {"tell", false, ""},
      {"seek", false, ""},
      {"print", false, ""},
      {"close", false, ""},
  };
  for (const UnopenedCase& c : cases) {
    Symbol* nope = handle("NOPE");
    g_diag.warnings = c.warnings;
    plat_set_error(0);
    std::string what = c.what;
    ::testing::internal::CaptureStderr();
    if (what == "tell") {
      EXPECT_EQ(-1, io_tell(nope));
    } else if (what == "seek") {
      EXPECT_FALSE(io_seek(nope, 0, SEEK_SET));
    } else if (what == "print") {
      EXPECT_FALSE(io_print_value(&true_scalar, nullptr));
    } else {
      EXPECT_FALSE(io_close(nope, what == "close"));
    }
    EXPECT_EQ(c.message, ::testing::internal::GetCapturedStderr()) << what;
    EXPECT_EQ(EBADF, plat_error()) << what;
  }
}

TEST_F(Handles, MessagesNameTheLastHandleRead) {
  write_file("in", "x\n");
  struct Case {
    const char* handle;
    std::int32_t lines;
    const char* expected;
  };
  const Case cases[] = {
      {"STDIN", 2, "Died, <STDIN> line 2.\n"},
      {"ARGV", 5, "Died, <> line 5.\n"},
      {"FH", 0, "Died.\n"},  // no lines read: no handle shown
      {nullptr, 0, "Died.\n"},
  };
  for (const Case& c : cases) {
    g_magic.last_read = nullptr;
    if (c.handle) {
      g_magic.last_read = handle(c.handle);
      symbol_io(g_magic.last_read)->lines = c.lines;
    }
    EXPECT_EQ(c.expected, std::string(format_message("Died"))) << (c.handle ? c.handle : "none");
  }
}

TEST_F(Handles, StandardHandlesAndTheirAliasesShareOneRecord) {
  struct Case {
    const char* name;
    const char* alias;
    IoStream* stream;
    bool has_output;
  };
  const Case cases[] = {
      {"STDIN", "stdin", g_io.standard_input, false},
      {"STDOUT", "stdout", g_io.standard_output, true},
      {"STDERR", "stderr", g_io.standard_error, true},
  };
  for (const Case& c : cases) {
    Symbol* s = symbol_lookup(c.name, 0);
    Symbol* a = symbol_lookup(c.alias, 0);
    ASSERT_NE(nullptr, s);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(s->io_slot, a->io_slot) << c.name;
    EXPECT_EQ(c.stream, s->io_slot->in_stream) << c.name;
    EXPECT_EQ(c.has_output ? c.stream : nullptr, s->io_slot->out_stream) << c.name;
    EXPECT_EQ(60, s->io_slot->page_length) << c.name;
  }
  EXPECT_EQ(symbol_lookup("STDOUT", 0), g_magic.default_output);
  EXPECT_TRUE(io_binmode(symbol_lookup("STDOUT", 0)));
  EXPECT_FALSE(io_binmode(handle("NOPE")));
}

// ---------------------------------------------------------------------------
// tell, seek and device control.

TEST_F(Handles, TellAndSeekFollowTheReaderNotTheBuffer) {
  write_file("in", "hello\n");
  Symbol* f = handle("F");
  ASSERT_TRUE(open("F", "<in"));
  IoStream* in = f->io_slot->in_stream;
  io_stream_getc(in);
  io_stream_getc(in);
  EXPECT_EQ(2, io_tell(f));
  ASSERT_TRUE(io_seek(f, -1, SEEK_CUR));
  EXPECT_EQ('e', io_stream_getc(in));
  ASSERT_TRUE(io_seek(f, 0, SEEK_SET));
  EXPECT_EQ("hello\n", drain(f));
  EXPECT_EQ(6, io_tell(f));  // at end of file: the end
  EXPECT_FALSE(io_seek(f, 0, 7));
  EXPECT_EQ(EINVAL, plat_error());
  // written but not yet flushed counts
  ASSERT_TRUE(open("G", ">>in"));
  io_write(handle("G")->io_slot->out_stream, "abc", 3);
  EXPECT_EQ(9, io_tell(handle("G")));
}

TEST_F(Handles, DeviceControlAnswersFromTheDescriptor) {
  write_file("in", "x");
  ASSERT_TRUE(open("F", "<in"));
  ASSERT_TRUE(open("G", "</dev/null"));
  ScalarValue* number = scalar_make_number(0);
  ScalarValue* text = scalar_make_view("buf");
  EXPECT_EQ(0, io_control(handle("F"), 0, number));
  EXPECT_EQ(0x80, io_control(handle("G"), 0, text));
  EXPECT_EQ("buf", std::string(scalar_view(text)));  // the buffer keeps its text
  EXPECT_EQ(0xFF, io_control(handle("F"), 6, number));
  plat_set_error(0);
  EXPECT_EQ(-1, io_control(handle("F"), 0x13, number));
  EXPECT_EQ(EINVAL, plat_error());
  EXPECT_EQ(-1, io_control(handle("NOPE"), 0, number));
  EXPECT_EQ(EBADF, plat_error());
  scalar_free(number);
  scalar_free(text);
}

}  // namespace
