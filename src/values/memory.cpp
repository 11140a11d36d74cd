// values/memory.cpp: the one entry point for the interpreter's memory.
//
// Requests at or above the mode's allocation limit (65,536 bytes in the
// default mode, 2^31 in wide mode) are refused as the 16-bit system refused
// them, and exhaustion ends the program with its fixed message; neither
// unwinds into eval. Sizes arrive as 64-bit sums, so no request can wrap
// below the limit. The out-of-memory path allocates nothing.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "io/io.h"
#include "values/values.h"

namespace {

[[noreturn]] void refuse(const char* pattern, std::uint64_t size) {
  char text[64];
  int n = std::snprintf(text, sizeof text, pattern, static_cast<unsigned long>(size));
  io_flush_all();
  if (::write(2, text, static_cast<std::size_t>(n)) < 0) {
    // Nothing more can be reported.
  }
  exit_program(1);
}

}  // namespace

void mem_out_of_memory() {
  static const char message[] = "Out of memory!\n";
  if (::write(2, message, sizeof message - 1) < 0) {
    // Nothing more can be reported.
  }
  io_flush_all();
  std::_Exit(1);
}

void* mem_alloc(std::uint64_t size) {
  if (size >= g_width.allocation_limit) refuse("Allocation too large: %lx\n", size);
  void* block = std::malloc(size ? static_cast<std::size_t>(size) : 1);
  if (!block) mem_out_of_memory();
  return block;
}

void* mem_realloc(void* block, std::uint64_t size) {
  if (size >= g_width.allocation_limit) refuse("Reallocation too large: %lx\n", size);
  if (!block) fatal_error("Null realloc");
  void* moved = std::realloc(block, size ? static_cast<std::size_t>(size) : 1);
  if (!moved) mem_out_of_memory();
  return moved;
}

void mem_free(void* block) { std::free(block); }

namespace {
// The notional size of a run of slots is checked; the host size is used.
std::size_t checked_slots(std::uint64_t slots, const char* pattern) {
  std::uint64_t notional = slots * kSlotBytes;
  if (notional >= g_width.allocation_limit) refuse(pattern, notional);
  return static_cast<std::size_t>(slots);
}
}  // namespace

void* mem_alloc_slots(std::uint64_t slots) {
  std::size_t n = checked_slots(slots, "Allocation too large: %lx\n");
  void* block = std::malloc(n ? n * sizeof(void*) : 1);
  if (!block) mem_out_of_memory();
  return block;
}

void* mem_realloc_slots(void* block, std::uint64_t slots) {
  std::size_t n = checked_slots(slots, "Reallocation too large: %lx\n");
  if (!block) fatal_error("Null realloc");
  void* moved = std::realloc(block, n ? n * sizeof(void*) : 1);
  if (!moved) mem_out_of_memory();
  return moved;
}

void* mem_alloc_behind(std::size_t header, std::uint64_t size) {
  if (size >= g_width.allocation_limit) refuse("Allocation too large: %lx\n", size);
  void* block = std::malloc(header + static_cast<std::size_t>(size));
  if (!block) mem_out_of_memory();
  return block;
}

char* save_text(const char* text) {
  std::size_t n = std::strlen(text);
  char* copy = static_cast<char*>(mem_alloc(std::uint64_t{n} + 1));
  std::memcpy(copy, text, n + 1);
  return copy;
}

char* save_bytes(const char* bytes, std::uint32_t n) {
  char* copy = static_cast<char*>(mem_alloc(std::uint64_t{n} + 1));
  if (n) std::memcpy(copy, bytes, n);
  copy[n] = '\0';
  return copy;
}

std::uint32_t grow_buffer(char** buffer, std::uint32_t* size, std::uint32_t needed) {
  if (*size < needed) {
    *buffer = static_cast<char*>(*size ? mem_realloc(*buffer, needed) : mem_alloc(needed));
    *size = needed;
  }
  return needed;
}
