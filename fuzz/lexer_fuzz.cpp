// fuzz/lexer_fuzz.cpp: a libFuzzer target for the lexer and the scanners it
// calls: the input, read as fuzz_support.cpp says, is tokenised to its end.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "values/values.h"

namespace {

// What a token hands over to the parser is freed here.
void release_value(int token) {
  switch (token) {
    case BAREWORD:
      mem_free(g_lex.value.text);
      break;
    case LITERAL: case MATCH_OP: case SUBST_OP: case TRANS_OP:
      tree_free(g_lex.value.node);
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Count level;
  if (!fuzz_begin(data, size, &level)) return 0;
  // Every token but a list operator's "(" consumes text, so a stream longer
  // than this means the lexer stopped making progress.
  const std::size_t most_tokens = 3 * fuzz_text_size() + 200;
  try {
    for (std::size_t i = 0;; ++i) {
      if (i > most_tokens) __builtin_trap();
      int token = next_token();
      release_value(token);
      if (token == END_OF_INPUT) break;
    }
  } catch (const EvalUnwind&) {
  } catch (const ProgramExit&) {
  }
  fuzz_end(level);
  return 0;
}
