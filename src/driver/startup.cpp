// driver/startup.cpp: the interpreter's start-up, in its fixed order:
// signals, saved arguments and environment, the switches, the library list,
// locating and opening the script, compiling it, the special variables and
// running the main program.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "chars.h"
#include "device/device.h"
#include "driver/driver.h"
#include "exec/exec.h"
#include "io/io.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "platform/platform.h"
#include "regex/regex.h"
#include "values/values.h"

DriverSettings g_driver;

namespace {

constexpr int kPatchLevel = 19;
constexpr const char* kVersionNumber = "4.0";
constexpr const char* kBuildDate = "Jan  1 1993";
constexpr const char* kLibraryDir = SKUA_LIBRARY_DIR;
constexpr const char* kEditorScript = "cpppp.sed";  // the -P editor script

constexpr const char* kUsage1 =
    "\nUsage: %s [-acdnpPsSvw] [-Dnumber] [-i[extension]] [-Idirectory]\n"
    "             [-loctnum] [-0octnum] [-e \"command\"] [-x[directory]]\n"
    "             [filename] [arguments]\n";
constexpr const char* kUsage2 =
    "\n  -a  autosplit mode with -n or -p\n"
    "  -c  syntaxcheck only\n"
    "  -d  run scripts under debugger\n"
    "  -n  assume 'while (<>) { ...script... }' loop arround your script\n"
    "  -p  assume loop like -n but print line also like sed\n"
    "  -P  run script through C preprocessor befor compilation\n"
    "  -s  enable some switch parsing for switches after script name\n"
    "  -S  look for the script using PATH environment variable";
constexpr const char* kUsage3 =
    "\n  -v  print version number and patchlevel of skua\n"
    "  -w  turn warnings on for compilation of your script\n\n"
    "  -l[octal]       enables automatic line-ending processing($\\).\n"
    "  -0[octal]       specifies the record separator($/).\n"
    "  -i[extension]   edit <> files in place (make backup if extension supplied)\n"
    "  -Idirectory     specify include directory in conjunction with -P\n"
    "  -e command      one line of script, multiple -e options are allowed\n"
    "                  [filename] can be ommitted, when -e is used\n"
    "  -x[directory]   strip off text before #!skua line and perhaps cd to directory\n";

// The script's name as messages about opening it show it.
struct CompilingScript {
  std::string file;
};
CompilingScript g_compiling;

char g_script_separator[] = "\n";

bool ends_switch_text(unsigned char c) { return c == ' ' || c == '\t' || c < 0x20; }

void write_out(const std::string& text) { io_stream_write(g_io.standard_output, text.data(), text.size()); }

std::string printf_text(const char* pattern, const char* argument) {
  int n = std::snprintf(nullptr, 0, pattern, argument);
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), pattern, argument);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string program_name() {
  std::string name = g_driver.argc > 0 && g_driver.argv[0] ? g_driver.argv[0] : "skua";
  std::size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

[[noreturn]] void print_version_and_usage() {
  char banner[160];
  std::snprintf(banner, sizeof banner, "\nThis is kiskua, version 4.%03d + 1.3(%s%s) + 1.0(VEXA) %s\n\n", kPatchLevel,
                "MSDOS, ", "SJIS", kBuildDate);
  write_out(banner);
  write_out(g_driver.version_id_text);
  if (width_is_wide()) write_out("Wide mode: 32-bit lengths, counts and indices\n");
  write_out(printf_text(kUsage1, program_name().c_str()));
  write_out(kUsage2);
  write_out(kUsage3);
  exit_program(0);
}

// -0: up to four octal digits read from the "0" itself.
const char* record_separator_switch(const char* s) {
  std::int32_t used = 0;
  std::uint32_t value = scan_octal(s, 4, &used);
  if (value >= 256) {
    // Whole-file reads: no byte ends a record.
    g_driver.pending_separator.clear();
    g_driver.pending_separator_last = 511;
  } else if (value == 0 && used >= 2) {
    g_driver.pending_separator = "\n\n";
    g_driver.pending_separator_last = '\n';
  } else {
    g_driver.pending_separator.assign(1, static_cast<char>(value));
    g_driver.pending_separator_last = static_cast<int>(value);
  }
  return s + used;
}

// -l: an octal character code, or a copy of the pending input separator.
const char* line_ending_switch(const char* s) {
  g_driver.line_ending = true;
  if (is_octal_digit(*s)) {
    std::int32_t used = 0;
    std::uint32_t value = scan_octal(s, *s == '0' ? 4 : 3, &used);
    g_driver.output_separator.assign(1, static_cast<char>(value & 0xff));
    s += used;
  } else {
    g_driver.output_separator = g_driver.pending_separator;
  }
  g_driver.output_separator_set = true;
  return s;
}

// The -e file: created at the first -e in the temporary directory with an
// exclusive, unguessable name and unlinked at once, so no exit path leaves
// it behind; the descriptor is read back as the script. A line that cannot
// be written whole (a full disk) stops here: a script cut short must never
// run.
void write_e_line(const char* text) {
  if (g_driver.e_file < 0) {
    std::string path;
    int fd = plat_make_temp("qz", &path);
    if (fd < 0) fatal_error("Cannot open temporary file");
    plat_unlink_quietly(path.c_str());
    g_driver.e_file = fd;
    g_driver.e_file_path = path;
  }
  if ((text && plat_write(g_driver.e_file, text, std::strlen(text)) < 0) || plat_write(g_driver.e_file, "\n", 1) < 0)
    fatal_error("Cannot open temporary file");
}

void add_include_dir(const char* dir) {
  g_driver.include_dirs.emplace_back(dir);
  g_driver.preprocessor_dirs.emplace_back(dir);
}

// Reads the switches from the command line; returns the index of the first
// argument that is not a switch.
int read_switches(int argc, char** argv) {
  int i = 1;
  for (; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] != '-' || arg[1] == '\0') break;
    if (std::strcmp(arg, "--") == 0) {
      ++i;
      break;
    }
    const char* s = arg + 1;
    while (s && *s) {
      switch (*s) {
        case '0': case 'D': case 'a': case 'c': case 'd': case 'i':
        case 'l': case 'n': case 'p': case 'v': case 'w':
          s = process_switch(s, false);
          break;
        case 'e':
          write_e_line(i + 1 < argc ? argv[i + 1] : nullptr);
          if (i + 1 < argc) ++i;
          s = nullptr;
          break;
        case 'I': {
          const char* dir = s[1] ? s + 1 : (i + 1 < argc ? argv[++i] : nullptr);
          if (!dir) fatal_error("No directory specified for -I");
          add_include_dir(dir);
          s = nullptr;
          break;
        }
        case 'P': g_driver.preprocess = true; ++s; break;
        case 's': g_driver.switch_parsing = true; ++s; break;
        case 'S': g_driver.search_path = true; ++s; break;
        case 'x':
          g_driver.extract = true;
          if (s[1]) {
            g_driver.extract_dir_given = true;
            g_driver.extract_dir = s + 1;
          }
          s = nullptr;
          break;
        case ' ': case '\t':
          // A "#!" line hands "-w -n" over as one argument.
          s = s[1] == '-' ? s + 2 : nullptr;
          break;
        default:
          fatal_error("Unrecognized switch: -%s", s);
      }
    }
  }
  return i;
}

void split_library_path(const char* value) {
  std::string entry;
  for (const char* p = value;; ++p) {
    if (*p == '\0' || *p == ':' || *p == ';') {
      if (!entry.empty()) g_driver.include_dirs.push_back(entry);
      entry.clear();
      if (*p == '\0') break;
    } else if (sjis_is_lead(static_cast<unsigned char>(*p)) && p[1]) {
      entry += *p++;
      entry += *p;
    } else {
      entry += *p;
    }
  }
}

// -S: the first PATH entry holding the name as a file.
void search_path_for_script() {
  const std::string& name = g_driver.script_name;
  if (name.find('/') != std::string::npos) return;
  const char* path = std::getenv("PATH");
  if (!path) return;
  std::string entry;
  for (const char* p = path;; ++p) {
    if (*p != ':' && *p != '\0') {
      entry += *p;
      continue;
    }
    std::string candidate = entry;
    if (!candidate.empty() && candidate.back() != '/') candidate += '/';
    candidate += name;
    struct stat status;
    if (plat_stat(candidate.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
      g_driver.script_name = candidate;
      return;
    }
    entry.clear();
    if (*p == '\0') break;
  }
  fatal_error("Can't execute %s", name.c_str());
}

[[noreturn]] void cannot_open_script() {
  fatal_error("Can't open skua script \"%s\": %s\n", g_compiling.file.c_str(), plat_error_text(plat_error()));
}

// The editor script of -P: the first library directory (@INC order) that
// holds it, else the bare name for the editor to look up itself.
std::string editor_script() {
  for (const std::string& dir : g_driver.include_dirs) {
    std::string path = dir;
    if (!path.empty() && path.back() != '/') path += '/';
    path += kEditorScript;
    struct stat status;
    if (plat_stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return path;
  }
  return kEditorScript;
}

// -P: the script is what "sed [-e 1,/^#/d] -f cpppp.sed SCRIPT | cpp -DMSDOS
// -Idir... -I<library>" writes. The programs get their arguments as they
// are, without a command interpreter, so a script name with blanks, quotes
// or redirections stays one file name.
void open_preprocessed_script() {
  // standard input and the -e file (which has no name left) reach the
  // editor as its standard input
  bool from_input = g_driver.script_is_stdin || g_driver.e_file >= 0;
  std::string name = from_input ? "-" : g_driver.script_name;
  if (g_driver.e_file >= 0 && plat_seek(g_driver.e_file, 0, SEEK_SET) < 0) cannot_open_script();
  if (!from_input) {
    // a missing script is reported as such, not as an empty program
    int fd = plat_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0) cannot_open_script();
    struct stat status;
    bool directory = plat_fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    plat_close(fd);
    if (directory) {
      plat_set_error(EISDIR);
      cannot_open_script();
    }
  }
  std::vector<std::string> editor = {"sed"};
  if (g_driver.extract) editor.insert(editor.end(), {"-e", "1,/^#/d"});
  editor.insert(editor.end(), {"-f", editor_script(), name});
  std::vector<std::string> preprocessor = {"cpp", "-DMSDOS"};
  for (const std::string& dir : g_driver.preprocessor_dirs) preprocessor.push_back("-I" + dir);
  preprocessor.push_back(std::string("-I") + kLibraryDir);
  g_driver.extract = false;  // the editor does the extraction
  g_lex.stream = io_open_programs({editor, preprocessor}, g_driver.e_file >= 0 ? g_driver.e_file : -1);
  if (!g_lex.stream) cannot_open_script();
}

void open_script() {
  if (g_driver.preprocess) {
    open_preprocessed_script();
    return;
  }
  if (g_driver.e_file >= 0) {
    if (plat_seek(g_driver.e_file, 0, SEEK_SET) < 0) cannot_open_script();
    g_lex.stream = io_stream_from_fd(g_driver.e_file, true, false);
    return;
  }
  if (g_driver.script_is_stdin) {
    g_lex.stream = g_io.standard_input;
    return;
  }
  int fd = plat_open(g_driver.script_name.c_str(), O_RDONLY, 0);
  if (fd < 0) cannot_open_script();
  struct stat status;
  if (plat_fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    plat_close(fd);
    plat_set_error(EISDIR);
    cannot_open_script();
  }
  g_lex.stream = io_stream_from_fd(fd, true, false);
}

// The script's lines are always read with a newline separator, whatever $/
// holds for the script's own input.
char* read_script_line(ScalarValue* line) {
  ValuesState saved = g_values;
  g_values.separator = g_script_separator;
  g_values.separator_length = 1;
  g_values.separator_last = '\n';
  char* got = scalar_read_line(line, g_lex.stream, 0);
  g_values.separator = saved.separator;
  g_values.separator_length = saved.separator_length;
  g_values.separator_last = saved.separator_last;
  return got;
}

// -x: skip to the "#!" line naming skua and take its switches.
void extract_script() {
  ScalarValue* line = g_lex.buffer;
  for (;;) {
    if (!read_script_line(line)) fatal_error("No Skua script found in input\n");
    std::string_view text(line->buffer, line->length);
    if (text.size() >= 2 && text[0] == '#' && text[1] == '!' && text.find("skua") != std::string_view::npos) break;
  }
  // The lexer's first line is then empty, so the "#!" line counts as line 1.
  io_stream_unget(g_lex.stream, '\n');
  g_driver.extract = false;
  if (const char* at = std::strstr(line->buffer, "skua -")) {
    const char* s = at + 6;
    while (s) s = process_switch(s, true);
  }
  if (g_driver.extract_dir_given && plat_chdir(g_driver.extract_dir.c_str()) < 0)
    fatal_error("Can't chdir to %s", g_driver.extract_dir.c_str());
}

Symbol* special(const char* name) {
  return symbol_lookup(name, g_symbols.all_symbols ? lookup_flag::kCreate : 0);
}

Symbol* created_used(const char* name) { return symbol_lookup(name, lookup_flag::kCreate | lookup_flag::kUsedMore); }

void set_special_text(const char* name, std::string_view text, bool always) {
  Symbol* s = always ? created_used(name) : special(name);
  if (!s) return;
  scalar_set_view(s->scalar_slot, text);
  if (s->scalar_slot->magic) magic_store(s->scalar_slot->magic, s->scalar_slot);
}

// 4 and 7: the main package, @INC and %INC.
void create_library_list() {
  Symbol* inc = created_used("INC");
  symbol_array(inc);
  symbol_hash(inc);
  for (const std::string& dir : g_driver.include_dirs) array_push(inc->array_slot, scalar_make_view(dir));
}

// 13 and 14: the default variable, and the debugger's package.
void create_program_symbols() {
  symbol_lookup("_", lookup_flag::kCreate);
  if (!g_driver.debugger) return;
  for (const char* name : {"DB'args", "DB'DB", "DB'dbline", "DB'sub", "DB'single", "DB'trace", "DB'signal"})
    created_used(name);
  Symbol* args = symbol_lookup("DB'args", 0);
  symbol_array(args);
  args->array_slot->flags = 0;  // the debugger's view of @_ borrows its elements
  symbol_hash(symbol_lookup("DB'sub", 0));
}

// 18: the special variables, created only when the script may name them at
// run time (or always, for the few that say so).
void set_up_special_symbols() {
  if (Symbol* sig = special("SIG")) {
    sig->holder->string_flags |= string_flag::kUsedMore;
    symbol_hash(sig);
  }
  constexpr const char* kMagicNames[] = {
      "!", "#", "?", "^", "~", "=", "-", "%", ".", "+", "&", "*", "(", ")", "<", ">", ",", "\\",
      "/", "[", "|", "`", "'", ":", "\x04", "\x09", "\x10", "\x14", "\x17", "\x06"};
  for (const char* name : kMagicNames) symbol_make_magic(name);
  g_regex.ampersand_seen = symbol_lookup("&", 0) || symbol_lookup("'", 0) || symbol_lookup("`", 0);
  set_special_text(":", " \n-", false);
  if (Symbol* t = special("\x14")) {
    scalar_set_number(t->scalar_slot, g_magic.start_time);
    magic_store(t->scalar_slot->magic, t->scalar_slot);
  }
  set_special_text(";", "\x1c", false);
  if (Symbol* v = special("]")) {
    scalar_set_view(v->scalar_slot, g_driver.version_id_text);
    v->scalar_slot->number = 4.019;
    v->scalar_slot->number_valid = 1;
  }
  set_special_text("\"", " ", true);
  io_handles_init();
  // The pending separator becomes current. Whole-file reads (-0 with 256 or
  // more) set the reader as an undefined $/ does while $/ itself reads empty.
  std::size_t length = g_driver.pending_separator.size();
  // The text belongs to the magic state, which replaces it at the next store.
  mem_free(g_magic.separator_text);
  g_magic.separator_text = save_bytes(g_driver.pending_separator.data(), static_cast<std::uint32_t>(length));
  g_values.separator = g_magic.separator_text;
  g_values.separator_length = static_cast<StrLen>(length ? length : 1);
  g_values.separator_last = g_driver.pending_separator_last;
  Symbol* rs = created_used("/");
  scalar_set_view(rs->scalar_slot, g_driver.pending_separator);
}

// 19: the script's own switches under -s.
std::size_t take_script_switches() {
  std::size_t i = 0;
  auto& args = g_driver.script_arguments;
  if (!g_driver.switch_parsing) return 0;
  for (; i < args.size() && args[i][0] == '-'; ++i) {
    const char* arg = args[i];
    if (arg[1] == '-') {
      ++i;
      break;
    }
    const char* equals = sjis_strchr(arg + 1, '=');
    std::string name(arg + 1, equals ? static_cast<std::size_t>(equals - arg - 1) : std::strlen(arg + 1));
    Symbol* s = symbol_lookup(name.c_str(), lookup_flag::kCreate);
    if (equals) {
      scalar_set_string(s->scalar_slot, equals + 1);
    } else {
      scalar_set_number(s->scalar_slot, 1);
    }
  }
  return i;
}

// 20: $0, $^X, @ARGV, %ENV and $$.
void set_up_program_variables(std::size_t first_argument) {
  if (Symbol* zero = special("0")) {
    scalar_set_string(zero->scalar_slot, g_driver.script_is_stdin ? "-" : g_driver.script_name.c_str());
    symbol_make_magic("0");
  }
  if (Symbol* x = special("\x18")) scalar_set_string(x->scalar_slot, g_driver.argv[0]);
  if (Symbol* argv = symbol_lookup("ARGV", g_symbols.all_symbols ? lookup_flag::kCreate | lookup_flag::kUsedMore : 0)) {
    argv->holder->string_flags |= string_flag::kUsedMore;
    symbol_array(argv);
    array_clear(argv->array_slot);
    argv->array_slot->fill = -1;
    for (std::size_t i = first_argument; i < g_driver.script_arguments.size(); ++i)
      array_push(argv->array_slot, scalar_make(g_driver.script_arguments[i], 0));
  }
  if (Symbol* env = special("ENV")) {
    env->holder->string_flags |= string_flag::kUsedMore;
    symbol_hash(env);
    hash_clear(env->hash_slot, false);
    for (char** entry = env_vector(); entry && *entry; ++entry) {
      const char* equals = std::strchr(*entry, '=');
      if (!equals) continue;
      StrLen name_length = static_cast<StrLen>(equals - *entry);
      ScalarValue* value = hash_fetch(env->hash_slot, *entry, name_length, true);
      scalar_set_string(value, equals + 1);
      scalar_attach_magic(value, env, 'E', *entry, name_length);
    }
  }
  if (Symbol* pid = special("$")) scalar_set_number(pid->scalar_slot, plat_pid());
}

// 15, 16: the save stack, then the parser over the whole script. A script
// with any error does not run.
void compile_script() {
  exec_init();
  lex_start(g_lex.buffer, g_lex.stream);
  g_parser.error_count = 0;
  int result = parse_program();
  if (result != 0 || g_parser.error_count != 0) {
    const char* name = g_driver.script_is_stdin ? "-" : g_driver.script_name.c_str();
    fatal_error(g_driver.check_only ? "%s had compilation errors.\n" : "Execution of %s aborted due to compilation errors.\n",
                name);
  }
}

}  // namespace

void startup_prepare(int argc, char** argv, char** envp) {
  // 0: the calls up the layers, before anything can fail; until the first
  // script line is read messages carry no position.
  install_upward_calls();
  // 1: the interrupt and the floating-point exception are recorded and
  // handled at the next safe point. A signal ignored at start stays so.
  for (int signal_number : {SIGINT, SIGFPE}) {
    if (!plat_signal_ignored(signal_number)) plat_record_signal(signal_number, true);
  }
  // 2: the width mode first (every limit reads it), then arguments,
  // environment, ids.
  width_set_wide(width_setting_is_wide(std::getenv("SKUAWIDE")));
  g_driver.argc = argc;
  g_driver.argv = argv;
  env_init(envp);
  sjis_init(std::getenv("SKUASJIS"), std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  // 3: version texts.
  char version[16];
  std::snprintf(version, sizeof version, "%3.3s%2.2d", kVersionNumber, kPatchLevel);
  g_driver.version_text = version;
  char id_text[96];
  std::snprintf(id_text, sizeof id_text, "skua revision %s for Linux\nPatch level: %d\n", version, kPatchLevel);
  g_driver.version_id_text = id_text;
  // The main package and the magic variables' state; then the ids, the
  // argument area and the start time that the magic variables show.
  symbol_init();
  PlatformIds ids = plat_ids();
  g_magic.uid = ids.uid;
  g_magic.euid = ids.euid;
  g_magic.gid = ids.gid;
  g_magic.egid = ids.egid;
  g_magic.argv = argv;
  g_magic.argc = argc;
  g_magic.startup_environment = envp;
  g_magic.start_time = static_cast<double>(std::time(nullptr));
  // 4: the current-line buffer.
  g_lex.buffer = scalar_new(80);
  scalar_set_string(g_lex.buffer, "");
  // 5, 6: switches; the -e lines make the script.
  int first = read_switches(argc, argv);
  if (g_driver.e_file >= 0) {
    g_driver.script_name = g_driver.e_file_path;
  } else if (first < argc) {
    g_driver.script_name = argv[first++];
  }
  for (int i = first; i < argc; ++i) g_driver.script_arguments.push_back(argv[i]);
  // 7: library directories after the -I ones.
  if (const char* library = std::getenv("SKUALIB")) split_library_path(library);
  g_driver.include_dirs.emplace_back(kLibraryDir);
  g_driver.include_dirs.emplace_back(".");
  create_library_list();
  g_magic.debugger = g_driver.debugger ? 1 : 0;
  if (g_driver.inplace) g_magic.inplace_extension = save_text(g_driver.inplace_extension.c_str());
  if (g_driver.output_separator_set) {
    g_magic.record_separator = save_bytes(g_driver.output_separator.data(),
                                          static_cast<std::uint32_t>(g_driver.output_separator.size()));
    g_magic.record_separator_length = static_cast<StrLen>(g_driver.output_separator.size());
  }
  // 8: no script: a terminal asks for help, anything else is the script.
  if (g_driver.script_name.empty()) {
    if (plat_is_terminal(0)) process_switch("v", false);
    g_driver.script_name = "-";
  }
  // 9: -S.
  if (g_driver.search_path) search_path_for_script();
  // 10: the script's name for messages.
  g_driver.script_is_stdin = g_driver.script_name == "-";
  g_compiling.file = g_driver.script_is_stdin ? "-" : g_driver.script_name;
  g_parser.compiling.file = symbol_file(g_compiling.file.c_str());
  g_parser.compiling.line = 0;
  // 11, 12: open; with -x skip to the "#!" line.
  open_script();
  if (g_driver.extract) extract_script();
  create_program_symbols();
  // 16: compile.
  compile_script();
  // 17-21: the special variables, the arguments, the typo check.
  g_driver.preprocess = false;
  set_up_special_symbols();
  set_up_program_variables(take_script_switches());
  if (g_diag.warnings) {
    typo_check('A', 'Z');
    typo_check('a', 'z');
  }
}

namespace {

void run(int argc, char** argv, char** envp) {
  startup_prepare(argc, argv, envp);
  // 22: the top-level restart point. A goto unwinds to here; the loop stack
  // is emptied, the save stack goes back to this level, and the main
  // program starts again from the top with the label pending.
  Count top_level = save_level();
  for (;;) {
    try {
      // 23: syntax check only.
      if (g_driver.check_only) {
        std::string message = printf_text("%s syntax OK\n", g_driver.script_is_stdin ? "-" : g_driver.script_name.c_str());
        io_stream_write(g_io.standard_error, message.data(), message.size());
        exit_program(0);
      }
      // 24: the main program.
      cmd_exec(g_parser.main_root, Context::Scalar, -1);
      break;
    } catch (const GotoRestart&) {
      g_exec.loop_top = -1;
      if (save_level() > top_level) restorelist(top_level);
      g_diag.in_eval = 0;
    }
  }
  // 25.
  if (g_exec.goto_target) fatal_error("Can't find label \"%s\"--aborting", g_exec.goto_target);
  exit_program(0);
}

}  // namespace

const char* process_switch(const char* s, bool from_hashbang) {
  switch (*s) {
    case '0':
      return record_separator_switch(s);
    case 'D':
      emit_warning("Recompile skua with -DDEBUGGING to use -D switch\n");
      ++s;
      while (is_digit(*s)) ++s;
      return s;
    case 'a': g_driver.autosplit = true; return s + 1;
    case 'c': g_driver.check_only = true; return s + 1;
    case 'd': g_driver.debugger = true; return s + 1;
    case 'n': g_driver.loop_n = true; return s + 1;
    case 'p': g_driver.loop_p = true; return s + 1;
    case 'w': g_diag.warnings = 1; return s + 1;
    case 'l': return line_ending_switch(s + 1);
    case 'i': {
      const char* end = s + 1;
      while (*end && !ends_switch_text(static_cast<unsigned char>(*end))) ++end;
      g_driver.inplace = true;
      g_driver.inplace_extension.assign(s + 1, static_cast<std::size_t>(end - (s + 1)));
      // "#!/usr/local/bin/skua -i.bak -p" hands "-i.bak -p" over as one
      // argument: a blank and "-" go on with the next switch there too.
      return *end == ' ' || *end == '\t' ? end : nullptr;
    }
    case 'v':
      print_version_and_usage();
    default:
      break;
  }
  if (from_hashbang) {
    if (*s == 'I') {
      const char* dir = s + 1;
      const char* end = dir;
      while (*end && !ends_switch_text(static_cast<unsigned char>(*end))) ++end;
      if (end == dir) fatal_error("No space allowed after -I");
      g_driver.include_dirs.emplace(g_driver.include_dirs.end() - 2, dir, static_cast<std::size_t>(end - dir));
      return nullptr;
    }
    if (*s == '\0' || *s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') return nullptr;
    // The rest of the line keeps its newline, so the message carries no
    // position.
    fatal_error("Switch meaningless after -x: -%s", s);
  }
  return s;
}

int skua_main(int argc, char** argv, char** envp) {
  plat_hold_standard_descriptors();
  plat_set_error(0);
  std::set_new_handler(mem_out_of_memory);
  scalar_init();
  io_init_standard_streams();
  g_diag.main_catches_exit = true;
  int status = 0;
  try {
    run(argc, argv, envp);
  } catch (const ProgramExit& done) {
    status = done.status;
  }
  // Output that cannot be written out at the end is reported, and a run
  // that lost output does not end with status 0. An interrupt while the
  // last output waits (a pipe nobody reads) still ends the program.
  try {
    int lost = io_finish();
    if (lost && status == 0) status = (lost & 0xff) ? lost & 0xff : 255;
  } catch (const ProgramExit& done) {
    status = done.status;
  }
  vexa_finish();
  return status;
}
