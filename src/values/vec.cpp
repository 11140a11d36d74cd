// values/vec.cpp: the bit fields of `vec`, read from a string and stored
// back into one through the "v" link of an assignable vec result. One layout
// for both ways: widths below 8 are bits of one byte counted from its low
// bit, 8, 16 and 32 are whole bytes in big-endian order, others are empty.
//
// Sizes are worked in 64 bits: the store's place comes from a fetch that
// may be stale (the source can have been shortened since), so the store
// extends the source to the bytes it writes instead of trusting the length
// seen at the fetch.
#include <cstdint>
#include <string_view>

#include "values/values.h"

namespace {

bool whole_bytes(std::int64_t size) { return size == 8 || size == 16 || size == 32; }

std::uint8_t byte_at(std::string_view bytes, std::int64_t i) {
  return static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]);
}

}  // namespace

std::int64_t vec_bytes_needed(std::int64_t bit_offset, std::int64_t size) { return (bit_offset + size + 7) / 8; }

std::uint32_t vec_read(std::string_view bytes, std::int64_t bit_offset, std::int64_t size) {
  if (bit_offset < 0 || size < 1) return 0;
  if (vec_bytes_needed(bit_offset, size) > static_cast<std::int64_t>(bytes.size())) return 0;
  std::int64_t at = bit_offset / 8;
  if (size < 8) {
    std::uint32_t mask = (1u << size) - 1;
    return (static_cast<std::uint32_t>(byte_at(bytes, at)) >> (bit_offset % 8)) & mask;
  }
  if (!whole_bytes(size)) return 0;
  std::uint32_t v = 0;
  for (std::int64_t i = 0; i < size / 8; ++i) v = (v << 8) | byte_at(bytes, at + i);
  return v;
}

void vec_store(ScalarValue* source, LvalueString* target) {
  if (scalar_is_shared(source)) return;
  std::uint32_t v = double_to_u32(scalar_number(&target->value));
  std::int64_t place = target->offset;
  std::int64_t size = target->length;
  if (place < 0 || size < 1 || (size >= 8 && !whole_bytes(size))) return;
  std::int64_t first = size < 8 ? place / 8 : place;
  std::int64_t count = size < 8 ? 1 : size / 8;
  scalar_zero_extend(source, static_cast<std::uint64_t>(first + count));
  if (!source->buffer) return;
  scalar_bytes_changed(source);
  auto* out = reinterpret_cast<unsigned char*>(source->buffer) + first;
  if (size < 8) {
    int shift = static_cast<int>(place % 8);
    unsigned mask = (((1u << size) - 1) << shift) & 0xFFu;
    out[0] = static_cast<unsigned char>((out[0] & ~mask) | ((v << shift) & mask));
  } else {
    for (std::int64_t i = count - 1; i >= 0; --i) {
      out[i] = static_cast<unsigned char>(v & 0xFFu);
      v >>= 8;
    }
  }
  // the source's own set magic, as after any change of its bytes: an %ENV
  // element reaches the environment, a substr result its string
  if (source->magic) magic_store(source->magic, source);
}
