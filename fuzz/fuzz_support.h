// fuzz/fuzz_support.h: what the fuzz targets share: the interpreter brought
// up once, each input turned into a script (a file through a pipe, or an
// eval string) under the switches its first byte chooses, and the state an
// input may have changed put back afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

#include "skua.h"

// Starts the lexer on the input; false when the input is not used (too
// long, or a pipe could not be made). `level` receives the save-stack level
// to give back to fuzz_end.
bool fuzz_begin(const std::uint8_t* data, std::size_t size, Count* level);
void fuzz_end(Count level);
// Every input starts in a fresh main package, with the magic variables at
// their defaults (otherwise a fresh package comes every 2000 inputs).
void fuzz_fresh_each_input();
// Frees the statement lists a compile left and clears both roots.
void fuzz_free_roots();
// The text of the script the input became, after the mode byte.
std::size_t fuzz_text_size();
