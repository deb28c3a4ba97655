// One pass over a line for all the bytes a load tests it for, 16 bytes at a time.
#include "line_facts.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

TLineFacts ScanLine(std::string_view line)
{
    const char* data = line.data();
    const std::size_t n = line.size();
    unsigned lf = 0, cr = 0, nul = 0, tab = 0, bar = 0, high = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    if (n >= 16) {
        const __m128i cLf = _mm_set1_epi8('\n');
        const __m128i cCr = _mm_set1_epi8('\r');
        const __m128i cTab = _mm_set1_epi8('\t');
        const __m128i cBar = _mm_set1_epi8('|');
        const __m128i zero = _mm_setzero_si128();
        __m128i aLf = zero, aCr = zero, aNul = zero, aTab = zero, aBar = zero, aAll = zero;
        const auto take = [&](const char* at) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            aLf = _mm_or_si128(aLf, _mm_cmpeq_epi8(b, cLf));
            aCr = _mm_or_si128(aCr, _mm_cmpeq_epi8(b, cCr));
            aNul = _mm_or_si128(aNul, _mm_cmpeq_epi8(b, zero));
            aTab = _mm_or_si128(aTab, _mm_cmpeq_epi8(b, cTab));
            aBar = _mm_or_si128(aBar, _mm_cmpeq_epi8(b, cBar));
            aAll = _mm_or_si128(aAll, b);
        };
        for (; i + 16 <= n; i += 16)
            take(data + i);
        // The last bytes as one block that overlaps the one before: seeing a byte twice
        // changes nothing.
        if (i < n)
            take(data + n - 16);
        lf = unsigned(_mm_movemask_epi8(aLf));
        cr = unsigned(_mm_movemask_epi8(aCr));
        nul = unsigned(_mm_movemask_epi8(aNul));
        tab = unsigned(_mm_movemask_epi8(aTab));
        bar = unsigned(_mm_movemask_epi8(aBar));
        high = unsigned(_mm_movemask_epi8(aAll));
        i = n;
    }
#endif
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        lf |= c == '\n';
        cr |= c == '\r';
        nul |= c == 0;
        tab |= c == '\t';
        bar |= c == '|';
        high |= c >> 7;
    }
    return {lf != 0, cr != 0, nul != 0, tab != 0, bar != 0, high != 0};
}
