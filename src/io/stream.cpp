// io/stream.cpp: the interpreter's buffered streams over descriptors.
//
// A stream is either reading or writing at a time; the one buffer serves the
// current direction. Failing calls record the interpreter's error number
// through the platform layer and set the stream's error flag; a stream
// also keeps the error number of its first failed write, so that output
// lost early is still known (and why) when the stream is closed.
#include <cerrno>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "io/io.h"
#include "platform/platform.h"
#include "values/values.h"

// Moves bytes between descriptors and a fixed buffer per stream. Reads take the pushed-back byte
// first, then the buffer, then a refill from the descriptor; writes collect until the buffer would
// fill, and a flush empties it. The error flag is sticky here, so one failure makes later flushes
// report false. Teardown is a close, then a free.
IoState g_io;

namespace {

void note_write_failure(IoStream* s) {
  s->error = true;
  if (!s->write_error) s->write_error = plat_error() ? plat_error() : EIO;
}

// A stream that only reads takes its input in larger blocks: one read
// system call per 64 KB of a long file instead of per 4 KB. A stream that
// writes keeps the smaller buffer, so its output goes out in the same
// pieces as ever.
constexpr std::int32_t kReadOnlyBufferSize = 65536;

std::int32_t buffer_size(const IoStream* s) { return s->writable ? kStreamBufferSize : kReadOnlyBufferSize; }

}  // namespace

IoStream* io_stream_from_fd(int fd, bool readable, bool writable) {
  auto* s = static_cast<IoStream*>(mem_alloc(sizeof(IoStream)));
  *s = IoStream{};
  s->fd = fd;
  s->readable = readable;
  s->writable = writable;
  s->buffer = static_cast<char*>(::operator new(static_cast<std::size_t>(buffer_size(s))));
  return s;
}

void io_init_standard_streams() {
  g_io.standard_input = io_stream_from_fd(0, true, false);
  g_io.standard_output = io_stream_from_fd(1, false, true);
  g_io.standard_error = io_stream_from_fd(2, false, true);
  g_io.standard_error->unbuffered = true;
  io_stream_set_name(g_io.standard_input, "STDIN");
  io_stream_set_name(g_io.standard_output, "STDOUT");
  io_stream_set_name(g_io.standard_error, "STDERR");
}

void io_stream_set_name(IoStream* s, std::string_view name) {
  mem_free(s->name);
  s->name = save_bytes(name.data(), static_cast<std::uint32_t>(name.size()));
}

int io_stream_refill(IoStream* s) {
  if (s->pushed_back >= 0) {
    int byte = s->pushed_back;
    s->pushed_back = -1;
    return byte;
  }
  // A stream that cannot read keeps its count: it may hold unwritten output.
  if (!s->readable || s->fd < 0) return -1;
  s->position = s->count = 0;
  if (s->at_eof) return -1;
  long got = plat_read(s->fd, s->buffer, static_cast<std::size_t>(buffer_size(s)));
  if (got <= 0) {
    if (got < 0) s->error = true;
    s->at_eof = true;
    return -1;
  }
  s->count = static_cast<std::int32_t>(got);
  s->position = 1;
  return static_cast<unsigned char>(s->buffer[0]);
}

namespace {

// The first place in [from, end) holding the needle's bytes, or null: the
// places where its bytes at `k` and `k2` both stand come sixteen at a time
// and each is compared in full.
const char* bytes_search(const char* from, const char* end, std::string_view needle, std::size_t k, std::size_t k2) {
  const auto n = static_cast<std::ptrdiff_t>(needle.size());
  if (end - from < n) return nullptr;
  const char* p = from;
  const char* const last = end - n;  // the last place a match can start
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi8(needle[k]);
  const __m128i two = _mm_set1_epi8(needle[k2]);
  // sixteen candidates p .. p + 15 read up to p + 15 + max(k, k2) < end
  while (last - p >= 15) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k2));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, one), _mm_cmpeq_epi8(b, two))));
    while (mask != 0) {
      const char* c = p + __builtin_ctz(mask);
      if (std::memcmp(c, needle.data(), needle.size()) == 0) return c;
      mask &= mask - 1;
    }
    p += 16;
  }
#endif
  for (; p <= last; ++p) {
    if (p[k] == needle[k] && std::memcmp(p, needle.data(), needle.size()) == 0) return p;
  }
  return nullptr;
}

std::int32_t count_newlines(const char* p, const char* end) {
  std::int32_t lines = 0;
#if defined(__SSE2__)
  const __m128i newline = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    // a match subtracts -1 from its byte's count; 255 steps at most
    // before the counts are summed
    __m128i counts = _mm_setzero_si128();
    for (int steps = 0; steps < 255 && end - p >= 16; ++steps, p += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(a, newline));
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    lines += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
  }
#endif
  for (; p < end; ++p) lines += *p == '\n';
  return lines;
}

}  // namespace

std::int32_t io_stream_pass_lines_without(IoStream* s, std::string_view needle, std::size_t rare, std::int64_t window) {
  if (s->pushed_back >= 0 || needle.empty() || !s->buffer) return 0;
  if (rare >= needle.size()) rare = 0;
  std::size_t other = rare == needle.size() - 1 ? 0 : needle.size() - 1;
  const char* from = s->buffer + s->position;
  std::int64_t available = io_stream_buffered(s);
  if (available > window) available = window;
  if (available <= 0) return 0;
  // A plain byte search: a line that lacks the bytes cannot hold the needle
  // in any sense (a double-byte character's halves included); a hit that is
  // none in the line's own terms only ends the passing early. The lines
  // passed over end before the hit's line, or at the last whole line.
  const char* at = bytes_search(from, from + available, needle, rare, other);
  const char* limit = at ? at : from + available;
  const void* newline = limit > from ? memrchr(from, '\n', static_cast<std::size_t>(limit - from)) : nullptr;
  if (!newline) return 0;
  const char* stop = static_cast<const char*>(newline) + 1;
  std::int32_t lines = count_newlines(from, stop);
  s->position = static_cast<std::int32_t>(stop - s->buffer);
  return lines;
}

int io_stream_getc(IoStream* s) {
  if (s->pushed_back >= 0) {
    int byte = s->pushed_back;
    s->pushed_back = -1;
    return byte;
  }
  if (s->position < s->count) return static_cast<unsigned char>(s->buffer[s->position++]);
  return io_stream_refill(s);
}

void io_stream_unget(IoStream* s, int byte) {
  if (byte < 0) return;
  if (s->position > 0 && s->pushed_back < 0) {
    s->buffer[--s->position] = static_cast<char>(byte);
  } else {
    s->pushed_back = byte;
  }
  s->at_eof = false;
}

bool io_stream_flush(IoStream* s) {
  if (!s->writable || s->count == 0) return !s->error;
  long put = plat_write(s->fd, s->buffer, static_cast<std::size_t>(s->count));
  s->count = 0;
  if (put < 0) note_write_failure(s);
  return !s->error;
}

bool io_stream_write(IoStream* s, const char* bytes, std::size_t n) {
  if (!s->writable) {
    plat_set_error(EBADF);
    note_write_failure(s);
    return false;
  }
  if (n >= static_cast<std::size_t>(kStreamBufferSize - s->count)) {
    if (!io_stream_flush(s)) return false;
    if (n >= static_cast<std::size_t>(kStreamBufferSize)) {
      if (plat_write(s->fd, bytes, n) < 0) note_write_failure(s);
      return !s->error;
    }
  }
  std::memcpy(s->buffer + s->count, bytes, n);
  s->count += static_cast<std::int32_t>(n);
  if (s->unbuffered) return io_stream_flush(s);
  return !s->error;
}

bool io_stream_close(IoStream* s) {
  bool ok = io_stream_flush(s);
  if (s->fd >= 0 && plat_close(s->fd) < 0) {
    ok = false;
    if (s->writable) note_write_failure(s);
  }
  s->fd = -1;
  if (!ok && s->write_error) plat_set_error(s->write_error);
  return ok;
}

void io_stream_free(IoStream* s) {
  if (!s) return;
  ::operator delete(s->buffer);
  mem_free(s->name);
  mem_free(s);
}

void io_flush_all() {
  if (g_io.standard_output) io_stream_flush(g_io.standard_output);
  if (g_io.standard_error) io_stream_flush(g_io.standard_error);
}
