#pragma once
// Eight bytes at a time: the word-level helpers behind the fast paths of
// the line reader, the decoder and the number rules.
//
// A word holds eight bytes of text with the first byte in its lowest byte,
// whatever the machine's byte order: loadWord is the one place that knows
// it. A byte mask is a word with the high bit set in each byte that is
// picked and no other bit, so the index of its first picked byte is
// firstByte(mask). Nothing here knows about lines, fields or code pages.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The vector loops: on x86 with SSE2, which every x86-64 has and 32-bit
// builds ask for; AVX2 is asked of the processor at run time.
#if (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))) && \
    (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define DVISITOR_X86_SSE2 1
#endif

namespace dvisitor::bytes {

using Word = std::uint64_t;

inline constexpr Word kOnes = 0x0101010101010101;
inline constexpr Word kAll = ~Word{0};
inline constexpr Word kHigh = 0x8080808080808080;  ///< every byte picked

/// The one endianness gate.
inline constexpr bool kBigEndian = std::endian::native == std::endian::big;

/// The eight bytes at p.
inline Word loadWord(const char* p) {
  Word w;
  std::memcpy(&w, p, 8);
  if constexpr (kBigEndian) w = __builtin_bswap64(w);
  return w;
}

/// w's eight bytes at p, the first byte of w first.
inline void storeWord(char* p, Word w) {
  if constexpr (kBigEndian) w = __builtin_bswap64(w);
  std::memcpy(p, &w, 8);
}

/// The four bytes at p, in the low half.
inline Word loadHalf(const char* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  if constexpr (kBigEndian) w = __builtin_bswap32(w);
  return w;
}

/// The n (1 ... 8) bytes at p in the low bytes of a word, the rest 0,
/// read without touching a byte outside them and without a loop: two
/// loads that may overlap.
inline Word loadShort(const char* p, std::size_t n) {
  if (n >= 4) return loadHalf(p) | (loadHalf(p + n - 4) << (8 * (n - 4)));
  // 1 to 3 bytes: the first, the middle and the last
  auto byte = [&](std::size_t i) { return Word{static_cast<unsigned char>(p[i])}; };
  return byte(0) | (byte(n / 2) << (8 * (n / 2))) | (byte(n - 1) << (8 * (n - 1)));
}

/// The first min(n, 8) of the n >= 1 bytes at p in the high bytes of a
/// word, the rest 0: the word a number is read from.
inline Word loadNumberStart(const char* p, std::size_t n) {
  return n >= 8 ? loadWord(p) : loadShort(p, n) << (8 * (8 - n));
}

/// loadNumberStart for bytes that lie far enough into their line that the
/// eight bytes before p + n may be read: one load, without a branch on n
/// below eight.
inline Word loadNumberStartInLine(const char* p, std::size_t n) {
  return loadWord(n >= 8 ? p : p + n - 8);
}

/// The mask of the bytes of w that equal c. Exact: no carry from one
/// byte reaches the next.
inline Word equalTo(Word w, char c) {
  constexpr Word kLow7 = 0x7f7f7f7f7f7f7f7f;
  const Word x = w ^ (kOnes * static_cast<unsigned char>(c));  // c becomes 0
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

/// The index of the first byte picked by a non-zero mask.
inline std::size_t firstByte(Word mask) { return static_cast<std::size_t>(std::countr_zero(mask)) / 8; }

/// The index of the last byte picked by a non-zero mask.
inline std::size_t lastByte(Word mask) { return static_cast<std::size_t>(63 - std::countl_zero(mask)) / 8; }

/// All bits of the last n (1 ... 8) bytes of a word.
inline Word lastBytes(std::size_t n) {
  // shifted in two steps, as n = 8 shifts all 64 bits out
  return ~(kAll >> 1 >> (8 * n - 1));
}

/// Whether every byte of w under mask (all bits of a byte, or none) is a
/// digit 0 ... 9.
inline bool allDigits(Word w, Word mask = kAll) {
  const Word high = 0xf0f0f0f0f0f0f0f0 & mask, zeros = 0x3030303030303030 & mask;
  // Each byte 30h ... 39h: its high half is 3, and adding 6 keeps it so.
  w &= mask;
  return (w & high) == zeros && ((w + (0x0606060606060606 & mask)) & high) == zeros;
}

/// The mask of the bytes of w that are digits 0 ... 9. Exact: each sum
/// stays within its byte.
inline Word digitsIn(Word w) {
  constexpr Word kLow7 = 0x7f7f7f7f7f7f7f7f;
  const Word x = w & kLow7;
  const Word atLeast0 = x + 0x5050505050505050;   // high bit: x >= 30h
  const Word above9 = x + 0x4646464646464646;     // high bit: x >= 3Ah
  return atLeast0 & ~above9 & ~w & kHigh;
}

/// The value of the eight digits of w, the first the most significant.
/// Every byte must be a digit.
inline std::uint64_t digitsValue(Word w) {
  w -= 0x3030303030303030;
  w = (w * 10 + (w >> 8)) & 0x00ff00ff00ff00ff;
  w = (w * 100 + (w >> 16)) & 0x0000ffff0000ffff;
  return (w * 10000 + (w >> 32)) & 0xffffffff;
}

/// The value of the n (1 ... 8) digits that stand in w from byte 8 - m
/// on, n <= m <= 8, the first of them the most significant; the other
/// bytes of w may hold anything.
inline std::uint64_t digitsValueAt(Word w, std::size_t n, std::size_t m) {
  // Moved to the top, with zeros below: eight digits of the same number.
  const Word kept = lastBytes(n);
  return digitsValue(((w << (8 * (m - n))) & kept) | (0x3030303030303030 & ~kept));
}

/// The n (0 ... 16) bytes at a and b are equal. Eight to sixteen bytes
/// are compared as two words that may overlap, without a call.
inline bool sameBytes(const char* a, const char* b, std::size_t n) {
  if (n < 8 || n > 16) return std::memcmp(a, b, n) == 0;
  return ((loadWord(a) ^ loadWord(b)) | (loadWord(a + n - 8) ^ loadWord(b + n - 8))) == 0;
}

/// The index of the last byte c among the size bytes at data, or npos.
/// Sixteen or eight bytes at a time, from the end.
inline std::size_t lastIndexOf(const char* data, std::size_t size, char c) {
#if DVISITOR_X86_SSE2
  const __m128i want = _mm_set1_epi8(c);
  for (; size >= 16; size -= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + size - 16));
    if (const auto at = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, want))))
      return size - 16 + static_cast<std::size_t>(31 - std::countl_zero(at));
  }
#endif
  for (; size >= 8; size -= 8)
    if (const Word at = equalTo(loadWord(data + size - 8), c)) return size - 8 + lastByte(at);
  while (size > 0)
    if (data[--size] == c) return size;
  return std::string_view::npos;
}

/// The index of the first byte c among the size bytes at data, or size.
/// For a byte expected near: the first 64 bytes sixteen or eight at a
/// time, then the library's search.
inline std::size_t firstIndexOfNear(const char* data, std::size_t size, char c) {
  std::size_t i = 0;
#if DVISITOR_X86_SSE2
  const __m128i want = _mm_set1_epi8(c);
  for (; i + 16 <= size && i < 64; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    if (const auto at = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, want))))
      return i + static_cast<std::size_t>(std::countr_zero(at));
  }
#endif
  for (; i + 8 <= size && i < 64; i += 8)
    if (const Word at = equalTo(loadWord(data + i), c)) return i + firstByte(at);
  const void* hit = std::memchr(data + i, c, size - i);
  return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - data) : size;
}

/// The mask of the places among the eight at p where the pair c0 c1
/// begins; reads the nine bytes p[0] ... p[8].
inline Word pairsAt(const char* p, char c0, char c1) {
  return equalTo(loadWord(p), c0) & equalTo(loadWord(p + 1), c1);
}

/// Two places in a pattern whose bytes a search tests first. A place is a
/// candidate only where both stand at their distance, which in text is
/// rare for most pairs even when each byte alone is common.
struct Probes {
  std::size_t first = 0;
  std::size_t second = 0;
};

/// findByProbes by the library's byte search for the first probe, the
/// fastest there is for one byte: each hit names the one place the pattern
/// could start there. For a byte that is rare by nature, and where there
/// is no vector unit.
inline std::size_t findFromByte(const char* data, std::size_t size, std::string_view pattern,
                                Probes probes) {
  const std::size_t n = pattern.size();
  const std::size_t last = size - n;  // size >= n >= 1
  for (std::size_t i = 0; i <= last; ++i) {
    const void* hit = std::memchr(data + i + probes.first, pattern[probes.first], last - i + 1);
    if (!hit) break;
    i = static_cast<std::size_t>(static_cast<const char*>(hit) - data) - probes.first;
    if (data[i + probes.second] == pattern[probes.second] && sameBytes(data + i, pattern.data(), n))
      return i;
  }
  return size;
}

#if DVISITOR_X86_SSE2
/// findByProbes's loop on 64 places at a time, where the processor has
/// AVX2: from i while i + 63 <= last; returns a match, or size with i at
/// the first place it did not test.
__attribute__((target("avx2"))) inline std::size_t findByProbes64(
    const char* data, std::size_t size, std::size_t last, std::string_view pattern,
    Probes probes, std::size_t& i) {
  const __m256i wantA = _mm256_set1_epi8(pattern[probes.first]);
  const __m256i wantB = _mm256_set1_epi8(pattern[probes.second]);
  // 64 places a turn, with one test for the usual turn without a candidate
  for (; i + 63 <= last; i += 64) {
    const char* atA = data + i + probes.first;
    const char* atB = data + i + probes.second;
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(atA));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(atA + 32));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(atB));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(atB + 32));
    const __m256i low = _mm256_and_si256(_mm256_cmpeq_epi8(a0, wantA), _mm256_cmpeq_epi8(b0, wantB));
    const __m256i high = _mm256_and_si256(_mm256_cmpeq_epi8(a1, wantA), _mm256_cmpeq_epi8(b1, wantB));
    const __m256i any = _mm256_or_si256(low, high);
    if (_mm256_testz_si256(any, any)) continue;
    std::uint64_t places = static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
                           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
    for (; places != 0; places &= places - 1) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(places));
      if (sameBytes(data + at, pattern.data(), pattern.size())) return at;
    }
  }
  return size;
}

/// Whether the processor has AVX2 and the system saves its registers,
/// asked once: CPUID leaves 0, 1 and 7 and the XGETBV register. (The
/// compiler's __builtin_cpu_supports would link the runtime's check, which
/// asks some ten leaves at every start, each a trap on a virtual machine.)
inline bool hasAvx2() {
  static const bool yes = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid(1, a, b, c, d);
    if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    if ((low & 0x6) != 0x6) return false;  // the SSE and AVX registers' state
    __cpuid_count(7, 0, a, b, c, d);
    return (b & bit_AVX2) != 0;
  }();
  return yes;
}
#endif

/// The loops of findByProbes, from the widest down. The program takes the
/// widest the processor has; a test names a narrower one, so that each
/// runs on any machine: the SSE2 loop where the processor has AVX2, the
/// plain loop anywhere.
enum class ProbeLoop {
  Widest,  ///< AVX2 where the processor has it, else SSE2; one probe to findFromByte
  Sse2,    ///< SSE2 on x86 (elsewhere findFromByte, the widest there is)
  Plain,   ///< the rule alone
};

/// The index of the first place where pattern stands wholly among the size
/// bytes at data, or size. Each place where the pattern's bytes at its
/// probes stand is compared whole. The plain loop at the end is the rule;
/// the vector loops before it test 64 or 16 places at once, and one probe
/// (first == second) goes to findFromByte. widest is for the tests.
inline std::size_t findByProbes(const char* data, std::size_t size, std::string_view pattern,
                                Probes probes, ProbeLoop widest = ProbeLoop::Widest) {
  const std::size_t n = pattern.size();
  if (n == 0) return 0;
  if (size < n) return size;
  const std::size_t last = size - n;  // the last place
  const char a = pattern[probes.first], b = pattern[probes.second];
  if (probes.first == probes.second && widest == ProbeLoop::Widest)
    return findFromByte(data, size, pattern, probes);
  std::size_t i = 0;
#if DVISITOR_X86_SSE2
  if (widest == ProbeLoop::Widest && hasAvx2()) {
    if (const std::size_t at = findByProbes64(data, size, last, pattern, probes, i); at != size)
      return at;
  }
  // Sixteen places at a time.
  const __m128i wantA = _mm_set1_epi8(a), wantB = _mm_set1_epi8(b);
  for (; widest != ProbeLoop::Plain && i + 15 <= last; i += 16) {
    const auto* atA = reinterpret_cast<const __m128i*>(data + i + probes.first);
    const auto* atB = reinterpret_cast<const __m128i*>(data + i + probes.second);
    auto both = static_cast<std::uint32_t>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(atA), wantA),
                      _mm_cmpeq_epi8(_mm_loadu_si128(atB), wantB))));
    for (; both != 0; both &= both - 1) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(both));
      if (sameBytes(data + at, pattern.data(), n)) return at;
    }
  }
#else
  if (widest != ProbeLoop::Plain) return findFromByte(data, size, pattern, probes);
#endif
  for (; i <= last; ++i)
    if (data[i + probes.first] == a && data[i + probes.second] == b &&
        sameBytes(data + i, pattern.data(), n))
      return i;
  return size;
}

/// The places of three kinds of byte among the 64 at p, found in one pass:
/// each a, each b, and each c or d.
struct Places64 {
  std::uint64_t a = 0, b = 0, cOrD = 0;
};
inline Places64 placesOf64(const char* p, char a, char b, char c, char d) {
  Places64 places;
#if DVISITOR_X86_SSE2
  const __m128i wantA = _mm_set1_epi8(a), wantB = _mm_set1_epi8(b);
  const __m128i wantC = _mm_set1_epi8(c), wantD = _mm_set1_epi8(d);
  for (int k = 0; k < 4; ++k) {
    const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    auto mask = [&](__m128i m) {
      return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(m))} << (16 * k);
    };
    places.a |= mask(_mm_cmpeq_epi8(at, wantA));
    places.b |= mask(_mm_cmpeq_epi8(at, wantB));
    places.cOrD |= mask(_mm_or_si128(_mm_cmpeq_epi8(at, wantC), _mm_cmpeq_epi8(at, wantD)));
  }
#else
  for (int i = 0; i < 64; ++i) {
    places.a |= std::uint64_t{p[i] == a} << i;
    places.b |= std::uint64_t{p[i] == b} << i;
    places.cOrD |= std::uint64_t{p[i] == c || p[i] == d} << i;
  }
#endif
  return places;
}

/// The number of bits set in x, by pairs, nibbles and bytes: the x86-64
/// every processor has counts bits only by a library call.
inline int bitCount(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555;
  x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0f;
  return static_cast<int>((x * kOnes) >> 56);
}

}  // namespace dvisitor::bytes
