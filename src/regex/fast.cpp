// regex/fast.cpp: compiled literal searches and the study tables.
//
// A fast-search string is a ScalarValue whose buffer holds the needle, its
// zero byte and, right behind it, a 256-entry table of 8-bit skips, so one
// allocation of length + 258 bytes holds both; the last of those bytes
// holds the position of the partner byte (below). Its rarest byte is kept
// in `rare` and that byte's position in `state`; the byte is chosen among
// the first 255 positions, so the position fits the field and never reads
// as the freed-record mark (255) that `state` holds for a free scalar.
// The partner is the rarest byte at another place (another value where the
// needle has one): a search looks for both at once, sixteen candidates a
// step, so a rarest byte that is common in the text (the "/" of a path in
// a log line) no longer stops the search at each of its occurrences. Skips
// are capped at 255, which keeps every skip at or below the true distance;
// an entry of 0 always means "this byte ends the needle", and the whole
// needle is compared there.
//
// No search here returns a match that starts on the second byte of a
// Shift-JIS pair, judged from the start of the text it was given; the
// studied search makes the same check, so `study` never changes a result.
//
// The study tables describe one subject at a time, held by reference. A
// subject longer than 32,767 bytes cannot be described by 16-bit entries and
// is left unstudied.
#include <array>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdint>
#include <cstring>

#include "chars.h"
#include "regex/pattern_ops.h"
#include "regex/regex.h"
#include "values/values.h"

StudyTables g_study;

namespace {

using Byte = unsigned char;

// Bytes behind the needle: its zero byte, then the table.
constexpr std::uint32_t kTableRoom = 258;
constexpr Byte kSkipCap = 255;
// Longest subject the 16-bit study entries can describe.
constexpr std::int32_t kStudyLimit = 32767;
// The rarest byte is taken among this many leading positions: positions
// 0..254, because a `state` of 255 marks a freed scalar.
constexpr std::int32_t kRarePositions = 255;
static_assert(kRarePositions - 1 < static_cast<std::int32_t>(ScalarState::Free));

constexpr std::array<Byte, 256> make_case_swap() {
  std::array<Byte, 256> t{};
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<Byte>(c);
    t[c] = is_upper(b) ? to_lower(b) : to_upper(b);
  }
  return t;
}

constexpr std::array<Byte, 256> kCaseSwap = make_case_swap();

// How common each byte is in ordinary text and program source, 1 (rare) to
// 255 (common). Counted over English prose and C source and scaled; bytes
// that never occurred there rank lowest, in byte order. Carriage return
// ranks with line feed (MS-DOS text ends lines with both). Only the choice
// of a needle's rarest byte depends on this, so it affects speed alone.
constexpr Byte kFrequency[256] = {
      1,   1,   2,   3,   4,   5,   6,   7,   8, 219, 250,   9,  60, 249,  11,  12,  // 00
     13,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  // 10
    255, 169, 197, 209, 161, 159, 185, 191, 228, 230, 234, 170, 235, 232, 218, 220,  // 20
    201, 195, 194, 181, 182, 180, 183, 173, 172, 176, 202, 208, 179, 190, 184, 175,  // 30
    160, 215, 196, 223, 210, 233, 206, 203, 200, 217, 163, 188, 213, 204, 224, 216,  // 40
    212, 165, 225, 231, 221, 214, 189, 205, 199, 198, 178, 168, 174, 167, 150, 237,  // 50
    171, 248, 227, 246, 245, 255, 240, 226, 243, 249, 177, 207, 242, 239, 249, 249,  // 60
    238, 186, 249, 248, 249, 241, 222, 229, 211, 236, 187, 192, 166, 193, 162,  30,  // 70
     31,  32,   8,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  // 80
     47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  // 90
     63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  // A0
     79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  // B0
     95,  96,  97,  98,  99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,  // C0
    111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126,  // D0
    127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142,  // E0
    143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 146,  // F0
};

// What the study tables were built from, beyond StudyTables itself: the
// length described (so a changed subject is never walked with stale
// tables) and whether the other case of each letter was added.
struct StudyShape {
  std::int32_t length = 0;
  bool folded = false;
};
StudyShape g_study_shape;

const Byte* bytes_of(const char* p) { return reinterpret_cast<const Byte*>(p); }

const Byte* skip_table(const ScalarValue* needle) { return bytes_of(needle->buffer) + needle->length + 1; }

// Where the partner byte's position is kept: the last byte of the room
// behind the needle.
Byte& partner_slot(const ScalarValue* needle) {
  return reinterpret_cast<Byte*>(needle->buffer)[needle->length + kTableRoom - 1];
}

bool is_compiled(const ScalarValue* s) { return (s->string_flags & string_flag::kFastSearch) != 0; }
bool is_folded(const ScalarValue* s) { return (s->string_flags & string_flag::kFastFolded) != 0; }

// The n bytes at text equal the needle's (case-folded: a text byte may also
// be the needle byte's other case).
bool same_bytes(const Byte* text, const Byte* needle, std::int32_t n, bool fold) {
  if (!fold) return std::memcmp(text, needle, static_cast<std::size_t>(n)) == 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (text[i] != needle[i] && text[i] != kCaseSwap[needle[i]]) return false;
  }
  return true;
}

// Second-byte test for candidates met in increasing order. `boundary` is a
// known character start at or before every later candidate, so each test
// walks back only over bytes no earlier test has walked: linear in all.
struct ForwardBoundary {
  const char* boundary;
  // true when p (not before boundary) is the second byte of a pair
  bool second(const char* p) {
    if (sjis_position(boundary, p) == 2) {
      boundary = p + 1;
      return true;
    }
    boundary = p;
    return false;
  }
};

// The same for candidates met in decreasing order: the run of lead-range
// bytes right before the last position tested is remembered, so a later
// (lower) position inside that run is judged without walking again.
struct BackwardBoundary {
  const char* start;
  const char* known = nullptr;  // last position tested
  std::int32_t run = 0;         // lead-range bytes immediately before it
  bool second(const char* p) {
    std::int32_t r = 0;
    if (known && p < known && known - p <= run) {
      r = run - static_cast<std::int32_t>(known - p);
    } else {
      for (const char* q = p; q > start && sjis_is_lead(static_cast<Byte>(q[-1])); --q) ++r;
    }
    known = p;
    run = r;
    return r % 2 == 1;
  }
};

// The leftmost place in [from, end) holding the n-byte needle and not on
// a second byte: candidates are the places where the needle's bytes at k
// and k2 (two different positions) both stand, found sixteen at a time and
// so in increasing order; each is compared in full.
const char* pair_search(const char* from, const char* end, const Byte* word, std::ptrdiff_t n, std::ptrdiff_t k,
                        std::ptrdiff_t k2, ForwardBoundary& walk) {
  const char* p = from;
  const char* const last = end - n;  // the last place a match can start
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(static_cast<char>(word[k]));
  const __m128i second = _mm_set1_epi8(static_cast<char>(word[k2]));
  // sixteen candidates p .. p + 15 read up to p + 15 + max(k, k2) < end
  while (last - p >= 15) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k2));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
    while (mask != 0) {
      const char* c = p + __builtin_ctz(mask);
      if (std::memcmp(c, word, static_cast<std::size_t>(n)) == 0 && !walk.second(c)) return c;
      mask &= mask - 1;
    }
    p += 16;
  }
  if (p <= last && last - from >= 15) {
    // The last places in one more step over the sixteen that end at the
    // last one, those before p (already looked at) masked off.
    const char* q = last - 15;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + k2));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
    mask &= ~0u << (p - q);
    while (mask != 0) {
      const char* c = q + __builtin_ctz(mask);
      if (std::memcmp(c, word, static_cast<std::size_t>(n)) == 0 && !walk.second(c)) return c;
      mask &= mask - 1;
    }
    return nullptr;
  }
#endif
  for (; p <= last; ++p) {
    if (bytes_of(p)[k] == word[k] && bytes_of(p)[k2] == word[k2] && std::memcmp(p, word, static_cast<std::size_t>(n)) == 0 &&
        !walk.second(p))
      return p;
  }
  return nullptr;
}

// The skip-table scan over [from, end) of a compiled, non-empty needle;
// second bytes are judged relative to begin.
const char* table_search(const char* begin, const char* from, const char* end, const ScalarValue* needle) {
  const std::int32_t n = needle->length;
  const std::ptrdiff_t length = end - begin;
  if (end - from < n) return nullptr;
  const Byte* text = bytes_of(begin);
  const Byte* word = bytes_of(needle->buffer);
  const bool fold = is_folded(needle);
  ForwardBoundary walk{begin};
  if (n == 1 && !fold) {
    // one byte: the table would step a byte at a time
    const char* p = from;
    while (p < end) {
      const void* hit = std::memchr(p, word[0], static_cast<std::size_t>(end - p));
      if (!hit) return nullptr;
      p = static_cast<const char*>(hit);
      if (!walk.second(p)) return p;
      ++p;
    }
    return nullptr;
  }
  if (!fold) {
    // Candidates come from the C library's byte search for the needle's
    // rarest byte: every occurrence has that byte at the same place, so the
    // candidates arrive in increasing order and the first full match is the
    // leftmost one, as with the table walk; a candidate on a second byte is
    // passed over exactly as the walk does.
    std::ptrdiff_t k = needle->state;
    if (k >= n || word[k] != needle->rare) k = 0;
    std::ptrdiff_t k2 = partner_slot(needle);
    if (k2 >= n || k2 == k) k2 = k == n - 1 ? 0 : n - 1;
    return pair_search(from, end, word, n, k, k2, walk);
  }
  const Byte* table = skip_table(needle);
  std::ptrdiff_t i = (from - begin) + n - 1;  // the candidate's last byte
  while (i < length) {
    const Byte skip = table[text[i]];
    if (skip != 0) {
      i += skip;
      continue;
    }
    const std::ptrdiff_t candidate = i - (n - 1);
    if (same_bytes(text + candidate, word, n, fold) && !walk.second(begin + candidate)) return begin + candidate;
    ++i;
  }
  return nullptr;
}

// A needle at the end of the text, or one byte before a final newline that
// the needle lacks (multi-line matching off).
const char* tail_search(const char* begin, const char* end, const ScalarValue* needle) {
  const std::int32_t n = needle->length;
  const std::ptrdiff_t length = end - begin;
  if (n > length) return nullptr;
  const Byte* text = bytes_of(begin);
  const Byte* word = bytes_of(needle->buffer);
  // One byte earlier also when the needle itself ends in a newline: "a\n$"
  // matches "a\n\n", where "$" stands before the final newline.
  const bool before_newline = text[length - 1] == '\n' && length > n;
  if (is_folded(needle)) {
    return table_search(begin, end - n - (before_newline ? 1 : 0), end, needle);
  }
  auto at = [&](std::ptrdiff_t c) {
    return text[c] == word[0] && sjis_position(begin, begin + c) != 2 && same_bytes(text + c, word, n, false);
  };
  // The earlier place first: a needle that ends in a newline can stand at
  // both ("\n" in "a\n\n"), and the match must start at the leftmost.
  if (before_newline && at(length - n - 1)) return end - n - 1;
  if (at(length - n)) return end - n;
  return nullptr;
}

// The study tables describe this scalar as it is now.
bool tables_describe(const ScalarValue* studied) {
  return g_study.subject == studied && (studied->string_flags & string_flag::kStudied) && g_study.next &&
         studied->length == g_study_shape.length && g_study.capacity >= g_study_shape.length;
}

}  // namespace

unsigned char fold_byte(unsigned char byte) { return kCaseSwap[byte]; }

void fast_compile(ScalarValue* needle, bool fold) {
  if (!needle || needle == &undefined_scalar || needle == &true_scalar || needle == &false_scalar) return;
  if (!(needle->string_flags & string_flag::kValid)) scalar_string(needle);
  const std::int32_t n = needle->length;
  // Also leaves the offset state: `state` is about to hold the rarest position.
  scalar_grow(needle, static_cast<std::uint32_t>(n) + kTableRoom);
  needle->buffer[n] = '\0';
  const Byte* word = bytes_of(needle->buffer);
  Byte* table = reinterpret_cast<Byte*>(needle->buffer) + n + 1;

  // Skips: distance from the needle's end to a byte's last occurrence, 0
  // for the last byte, the needle's length for bytes it lacks; all capped.
  std::memset(table, n < kSkipCap ? n : kSkipCap, 256);
  bool set[256] = {};
  for (std::int32_t i = n - 1, distance = 0; i >= 0; --i, ++distance) {
    const Byte b = word[i];
    if (set[b]) continue;
    const Byte skip = static_cast<Byte>(distance < kSkipCap ? distance : kSkipCap);
    set[b] = true;
    table[b] = skip;
    if (fold) {
      set[kCaseSwap[b]] = true;
      table[kCaseSwap[b]] = skip;
    }
  }

  needle->string_flags |= string_flag::kFastSearch;
  if (fold) {
    needle->string_flags |= string_flag::kFastFolded;
  } else {
    needle->string_flags &= static_cast<std::uint8_t>(~string_flag::kFastFolded);
  }

  // Rarest byte: the first position rarer than every one before it; folded,
  // both cases must be rarer and the rarer-than bar becomes the commoner.
  std::int32_t best = 256;
  std::int32_t position = 0;
  const std::int32_t limit = n < kRarePositions ? n : kRarePositions;
  for (std::int32_t i = 0; i < limit; ++i) {
    const std::int32_t rank = kFrequency[word[i]];
    if (fold) {
      const std::int32_t other = kFrequency[kCaseSwap[word[i]]];
      if (rank < best && other < best) {
        best = rank > other ? rank : other;
        position = i;
      }
    } else if (rank < best) {
      best = rank;
      position = i;
    }
  }
  needle->rare = n > 0 ? word[position] : 0;
  needle->state = static_cast<std::uint8_t>(position);

  // The partner: the rarest byte at another of those positions, another
  // value where the needle has one (two equal bytes say less than two
  // different ones).
  std::int32_t partner = -1;
  for (std::int32_t i = 0; i < limit; ++i) {
    if (i == position) continue;
    const bool better = partner < 0 || (word[i] != word[position] && word[partner] == word[position]) ||
                        ((word[i] != word[position]) == (word[partner] != word[position]) &&
                         kFrequency[word[i]] < kFrequency[word[partner]]);
    if (better) partner = i;
  }
  partner_slot(needle) = static_cast<Byte>(partner < 0 ? 0 : partner);
}

const char* fast_search(const char* begin, const char* end, ScalarValue* needle) {
  if (!needle || !needle->buffer) return begin;
  if (!begin || end < begin) return nullptr;
  if (!is_compiled(needle)) return range_search(begin, end, needle->buffer, needle->buffer + needle->length);
  if (needle->length == 0) return begin;
  if ((needle->string_flags & string_flag::kFastAnchoredEnd) && !g_magic.multiline) {
    return tail_search(begin, end, needle);
  }
  return table_search(begin, begin, end, needle);
}

const char* studied_search(ScalarValue* studied, ScalarValue* needle) {
  if (!studied || !studied->buffer) return nullptr;
  const char* text = studied->buffer;
  const std::int32_t length = studied->length;
  const char* end = text + length;
  if (!needle || !needle->buffer) return text;
  if (!is_compiled(needle)) return range_search(text, end, needle->buffer, needle->buffer + needle->length);
  const std::int32_t n = needle->length;
  if (n == 0) return text;
  const bool fold = is_folded(needle);
  // Tables that do not describe this text, or that lack the other case a
  // folded needle needs: the ordinary scan gives the same answer.
  if (!tables_describe(studied) || (fold && !g_study_shape.folded)) return table_search(text, text, end, needle);

  const Byte* word = bytes_of(needle->buffer);
  const std::int32_t k = needle->state;
  std::int32_t q = g_study.first[needle->rare];
  if (q < 0) return nullptr;
  ForwardBoundary walk{text};
  for (;;) {
    if (q >= k) {
      const std::int32_t candidate = q - k;
      if (candidate + n > length) return nullptr;  // later candidates run past the end too
      if (same_bytes(bytes_of(text) + candidate, word, n, fold) && !walk.second(text + candidate)) {
        return text + candidate;
      }
    }
    // position plus entry 0 ends the chain
    const std::int32_t next = q + g_study.next[q];
    if (next <= q || next >= length) return nullptr;
    q = next;
  }
}

const char* range_search(const char* begin, const char* end, const char* needle, const char* needle_end) {
  if (needle_end <= needle) return begin;
  const std::ptrdiff_t n = needle_end - needle;
  if (!begin || end - begin < n) return nullptr;
  const char* last = end - n;  // the last possible start
  ForwardBoundary walk{begin};
  for (const char* p = begin; p <= last; ++p) {
    const void* hit = std::memchr(p, static_cast<Byte>(needle[0]), static_cast<std::size_t>(last - p + 1));
    if (!hit) return nullptr;
    p = static_cast<const char*>(hit);
    if (std::memcmp(p + 1, needle + 1, static_cast<std::size_t>(n - 1)) == 0 && !walk.second(p)) return p;
  }
  return nullptr;
}

const char* range_search_back(const char* begin, const char* end, const char* needle, const char* needle_end) {
  if (needle_end <= needle) return end;
  const std::ptrdiff_t n = needle_end - needle;
  if (!begin || end - begin < n) return nullptr;
  BackwardBoundary walk{begin};
  for (const char* p = end - n;; --p) {
    if (*p == *needle && std::memcmp(p + 1, needle + 1, static_cast<std::size_t>(n - 1)) == 0 && !walk.second(p)) {
      return p;
    }
    if (p == begin) return nullptr;
  }
}

const char* text_search(const char* text, const char* needle) {
  if (!needle || *needle == '\0') return text;
  if (!text) return nullptr;
  const Byte* p = bytes_of(text);
  const Byte* word = bytes_of(needle);
  while (*p != 0) {
    if (*p == word[0]) {
      std::size_t i = 1;
      for (; word[i] != 0; ++i) {
        if (p[i] == 0) return nullptr;  // the text ends inside the comparison
        if (p[i] != word[i]) break;
      }
      if (word[i] == 0) return reinterpret_cast<const char*>(p);
    }
    // a pair is stepped over whole, so its second byte is never a start
    p += (sjis_is_lead(*p) && p[1] != 0) ? 2 : 1;
  }
  return nullptr;
}

const char* copy_till(char* destination, const char* source, const char* end, int delimiter, std::int32_t* copied) {
  char* d = destination;
  const char* s = source;
  // Byte by byte on purpose: the quote scanners have already settled where
  // double-byte characters stand.
  while (s < end) {
    const int c = static_cast<Byte>(*s);
    if (c == '\\' && s + 1 < end) {
      const int following = static_cast<Byte>(s[1]);
      if (following == delimiter) {
        *d++ = s[1];
        s += 2;
        continue;
      }
      if (following == '\\') {
        *d++ = s[0];
        *d++ = s[1];
        s += 2;
        continue;
      }
    }
    if (c == delimiter) break;
    *d++ = *s++;
  }
  *d = '\0';
  if (copied) *copied = static_cast<std::int32_t>(d - destination);
  return s;
}

int study_subject(ScalarValue* subject, bool fold_seen) {
  ScalarValue* previous = g_study.subject;
  g_study.subject = nullptr;
  if (previous) previous->string_flags &= static_cast<std::uint8_t>(~string_flag::kStudied);
  int result = 0;
  if (subject) {
    if (!(subject->string_flags & string_flag::kValid)) scalar_string(subject);
    const std::int32_t length = subject->length;
    const bool shared = subject == &undefined_scalar || subject == &true_scalar || subject == &false_scalar;
    if (length > 0) result = 1;
    // Too long for 16-bit entries, or a shared constant: left unstudied,
    // and every search takes the ordinary path with the same results.
    if (length > 0 && length <= kStudyLimit && !shared) {
      if (g_study.capacity < length) {
        std::int32_t entries = g_study.capacity < 0 ? length + 80 : length + length / 4;
        // 32,767 two-byte entries stay inside the allocation limit
        if (entries > kStudyLimit) entries = kStudyLimit;
        if (entries < length) fatal_error("do_study: out of memory");
        mem_free(g_study.next);
        g_study.next = static_cast<std::int16_t*>(mem_alloc(static_cast<std::uint32_t>(entries) * 2u));
        g_study.capacity = entries;
      }
      const Byte* text = bytes_of(subject->buffer);
      for (int c = 0; c < 256; ++c) g_study.first[c] = -1;
      for (std::int32_t p = length - 1; p >= 0; --p) {
        const Byte c = text[p];
        const std::int32_t later = g_study.first[c];
        // at a byte's last occurrence, position plus entry is 0
        g_study.next[p] = static_cast<std::int16_t>(later >= 0 ? later - p : -p);
        g_study.first[c] = static_cast<std::int16_t>(p);
        if (fold_seen) g_study.first[kCaseSwap[c]] = static_cast<std::int16_t>(p);
      }
      g_study_shape.length = length;
      g_study_shape.folded = fold_seen;
      subject->string_flags |= string_flag::kStudied;
      g_study.subject = scalar_ref(subject);
    }
  }
  // released after the new subject is held: re-studying the same scalar
  // must not free it
  if (previous) scalar_free(previous);
  return result;
}

void study_release() {
  if (g_study.subject) {
    g_study.subject->string_flags &= static_cast<std::uint8_t>(~string_flag::kStudied);
    ScalarValue* held = g_study.subject;
    g_study.subject = nullptr;
    scalar_free(held);
  }
  mem_free(g_study.next);
  g_study.next = nullptr;
  g_study.capacity = -1;
  for (int c = 0; c < 256; ++c) g_study.first[c] = -1;
  g_study_shape = StudyShape{};
}
