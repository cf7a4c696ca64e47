#include "image/Adler32.h"

#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FW_ADLER_SSSE3 1
#endif

namespace {

constexpr std::uint32_t Base = 65521;
// Bytes summed at most before the sums are reduced, as zlib's NMAX, in whole 16-byte steps.
constexpr std::size_t StepBytes = 16;
constexpr std::size_t RunBytes = 5552 / StepBytes * StepBytes;

#if FW_ADLER_SSSE3
// For a run of k steps from sums a, b: a gains every byte, b gains 16 a k, 16 times the bytes
// of each step before the next, and each byte weighted by 16 down to 1 within its step.
__attribute__((target("ssse3"))) std::uint32_t Steps(std::uint32_t adler, const std::uint8_t* p,
                                                     std::size_t size) {
    std::uint64_t a = adler & 0xFFFF;
    std::uint64_t b = adler >> 16;
    const __m128i weights = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i zero = _mm_setzero_si128();
    while (size >= StepBytes) {
        const std::size_t run = size < RunBytes ? size / StepBytes * StepBytes : RunBytes;
        __m128i sums = zero;    // the bytes so far
        __m128i before = zero;  // the bytes before each step, summed over the steps
        __m128i weighed = zero; // each byte by its weight in its step
        for (std::size_t i = 0; i < run; i += StepBytes) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            before = _mm_add_epi32(before, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
            weighed =
                _mm_add_epi32(weighed, _mm_madd_epi16(_mm_maddubs_epi16(bytes, weights), ones));
        }
        alignas(16) std::uint32_t s[4], bf[4], w[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(s), sums);
        _mm_store_si128(reinterpret_cast<__m128i*>(bf), before);
        _mm_store_si128(reinterpret_cast<__m128i*>(w), weighed);
        const std::uint64_t bytes = std::uint64_t{s[0]} + s[1] + s[2] + s[3];
        const std::uint64_t prior = std::uint64_t{bf[0]} + bf[1] + bf[2] + bf[3];
        const std::uint64_t weights16 = std::uint64_t{w[0]} + w[1] + w[2] + w[3];
        b = (b + a * run + StepBytes * prior + weights16) % Base;
        a = (a + bytes) % Base;
        p += run;
        size -= run;
    }
    return static_cast<std::uint32_t>(b << 16 | a);
}
#endif

} // namespace

std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size) {
#if FW_ADLER_SSSE3
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3 && size >= StepBytes) {
        const std::size_t whole = size / StepBytes * StepBytes;
        adler = Steps(adler, data, whole);
        data += whole;
        size -= whole;
    }
#endif
    return static_cast<std::uint32_t>(adler32(adler, data, static_cast<uInt>(size)));
}
