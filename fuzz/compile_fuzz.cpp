// fuzz/compile_fuzz.cpp: a libFuzzer target for the whole compile: the
// lexer, the grammar, the expression and statement constructors with their
// constant folding and condition analysis, and the freeing of the finished
// statement list. The input is read as fuzz_support.cpp says. A compile that
// fails frees its partial trees itself.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "parser/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Count level;
  if (!fuzz_begin(data, size, &level)) return 0;
  try {
    parse_program();
  } catch (const EvalUnwind&) {
    // the compile stopped part way: the roots are not set
  } catch (const ProgramExit&) {
    // a size limit ended the compile as it would end the program
  }
  // A list the grammar finished is freed even when errors were reported
  // along the way: error recovery must leave whole trees.
  fuzz_free_roots();
  fuzz_end(level);
  return 0;
}
