// driver/driver.h: start-up and the command line.
//
// The settings read from the switches live in one record; the lexer, the
// executor and the I/O layer read them. Start-up runs once, in a fixed
// order, and ends the process through ProgramExit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "skua.h"

struct DriverSettings {
  bool autosplit = false;       // -a
  bool check_only = false;      // -c
  bool debugger = false;        // -d
  bool line_ending = false;     // -l
  bool loop_n = false;          // -n
  bool loop_p = false;          // -p
  bool preprocess = false;      // -P
  bool switch_parsing = false;  // -s
  bool search_path = false;     // -S
  bool extract = false;         // -x
  bool inplace = false;         // -i given
  std::string inplace_extension;
  bool extract_dir_given = false;
  std::string extract_dir;

  // Pending input record separator (-0): its text, and its last byte as the
  // line reader compares it (511 for whole-file reads).
  std::string pending_separator = "\n";
  int pending_separator_last = '\n';
  // Output record separator (-l), when set.
  bool output_separator_set = false;
  std::string output_separator;

  std::vector<std::string> include_dirs;  // -I directories, in order
  std::string include_options;            // "-Idir " for the preprocessor

  // The -e script: an unlinked temporary file, written while the switches
  // are read and then read back as the script.
  int e_file = -1;
  std::string e_file_path;

  std::string script_name;  // as given; "-" for standard input
  bool script_is_stdin = false;

  int argc = 0;
  char** argv = nullptr;
  std::vector<char*> script_arguments;  // what follows the script name

  std::string version_text;      // "4.019"
  std::string version_id_text;   // the value of $]
  ScalarValue* current_line = nullptr;  // the script line being lexed
  IoStream* script_stream = nullptr;
  bool saw_ampersand = false;  // $&, $` or $' exist: matches keep their text
};
extern DriverSettings g_driver;

// Runs the interpreter with the process's arguments and environment;
// returns the exit status.
int skua_main(int argc, char** argv, char** envp);

// Start-up up to the point where the main program would run: switches,
// script, compilation, special variables. Fatal errors end the program.
void startup_prepare(int argc, char** argv, char** envp);

// One switch letter at text; returns the rest of the text, or null when
// nothing more is to be read from it. `from_hashbang` selects the rules of
// the "#!" line.
const char* process_switch(const char* text, bool from_hashbang);
