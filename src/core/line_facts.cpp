// One pass over a line for all the bytes a load tests it for, 16 bytes at a time.
#include "line_facts.h"

#include <bit>
#include <cstring>

#include <atomic>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ONDRIVEL_SCAN_AVX2 1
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

namespace {

// The baseline scan, 16 bytes at a time: what every x86-64 has.
std::size_t ScanToLfBaseline(const char* data, std::size_t n, TLineFacts& facts)
{
    unsigned cr = 0, nul = 0, tab = 0, bar = 0, high = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    // Blocks without the LF only gather what they hold; the block with it is masked to the
    // bytes before it, the CR just before the LF left out.
    const __m128i cLf = _mm_set1_epi8('\n');
    const __m128i cCr = _mm_set1_epi8('\r');
    const __m128i cTab = _mm_set1_epi8('\t');
    const __m128i cBar = _mm_set1_epi8('|');
    const __m128i zero = _mm_setzero_si128();
    __m128i aCr = zero, aNul = zero, aTab = zero, aBar = zero, aAll = zero;
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const auto lfs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, cLf)));
        if (lfs != 0) {
            const int at = std::countr_zero(lfs);
            const unsigned keep = (1u << at) - 1;
            cr = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, cCr))) & (keep >> 1);
            nul = unsigned(_mm_movemask_epi8(aNul)) | (unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, zero))) & keep);
            tab = unsigned(_mm_movemask_epi8(aTab)) | (unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, cTab))) & keep);
            bar = unsigned(_mm_movemask_epi8(aBar)) | (unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, cBar))) & keep);
            high = unsigned(_mm_movemask_epi8(aAll)) | (unsigned(_mm_movemask_epi8(b)) & keep);
            if (_mm_movemask_epi8(aCr) != 0) {
                // The blocks before hold a CR; when the LF opens this block and a CR ends the
                // one before, that CR is the break's and only another one counts.
                if (at == 0 && data[i - 1] == '\r')
                    cr |= unsigned(std::memchr(data, '\r', i - 1) != nullptr);
                else
                    cr = 1;
            }
            facts = {false, cr != 0, nul != 0, tab != 0, bar != 0, high != 0};
            return i + std::size_t(at);
        }
        aCr = _mm_or_si128(aCr, _mm_cmpeq_epi8(b, cCr));
        aNul = _mm_or_si128(aNul, _mm_cmpeq_epi8(b, zero));
        aTab = _mm_or_si128(aTab, _mm_cmpeq_epi8(b, cTab));
        aBar = _mm_or_si128(aBar, _mm_cmpeq_epi8(b, cBar));
        aAll = _mm_or_si128(aAll, b);
    }
    cr = unsigned(_mm_movemask_epi8(aCr));
    nul = unsigned(_mm_movemask_epi8(aNul));
    tab = unsigned(_mm_movemask_epi8(aTab));
    bar = unsigned(_mm_movemask_epi8(aBar));
    high = unsigned(_mm_movemask_epi8(aAll));
#endif
    // The bytes after the last whole block, one by one: a CR counts once the byte after it is
    // known not to be the LF.
    const std::size_t tail = i;
    unsigned pendingCr = 0;
    std::size_t lf = n;
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c == '\n') {
            lf = i;
            pendingCr = 0;
            break;
        }
        cr |= pendingCr;
        pendingCr = c == '\r';
        nul |= c == 0;
        tab |= c == '\t';
        bar |= c == '|';
        high |= c >> 7;
    }
    cr |= pendingCr;
    // An LF first of all the tail, after a CR that ends the blocks: that CR is the break's.
    if (lf == tail && lf < n && lf > 0 && cr != 0 && data[lf - 1] == '\r')
        cr = unsigned(std::memchr(data, '\r', lf - 1) != nullptr);
    facts = {false, cr != 0, nul != 0, tab != 0, bar != 0, high != 0};
    return lf;
}

#ifdef ONDRIVEL_SCAN_AVX2
// The same scan 32 bytes at a time, for CPUs with AVX2; what is left after the last whole
// block goes through the baseline scan, and its facts join those of the blocks.
[[gnu::target("avx2")]] std::size_t ScanToLfAvx2(const char* data, std::size_t n, TLineFacts& facts)
{
    const __m256i cLf = _mm256_set1_epi8('\n');
    const __m256i cCr = _mm256_set1_epi8('\r');
    const __m256i cTab = _mm256_set1_epi8('\t');
    const __m256i cBar = _mm256_set1_epi8('|');
    const __m256i zero = _mm256_setzero_si256();
    __m256i aCr = zero, aNul = zero, aTab = zero, aBar = zero, aAll = zero;
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const auto lfs = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, cLf)));
        if (lfs != 0) {
            const int at = std::countr_zero(lfs);
            const unsigned keep = at == 0 ? 0 : ~0u >> (32 - at);
            unsigned cr = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, cCr))) & (keep >> 1);
            const unsigned nul = unsigned(_mm256_movemask_epi8(aNul))
                | (unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, zero))) & keep);
            const unsigned tab = unsigned(_mm256_movemask_epi8(aTab))
                | (unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, cTab))) & keep);
            const unsigned bar = unsigned(_mm256_movemask_epi8(aBar))
                | (unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, cBar))) & keep);
            const unsigned high = unsigned(_mm256_movemask_epi8(aAll)) | (unsigned(_mm256_movemask_epi8(b)) & keep);
            if (_mm256_movemask_epi8(aCr) != 0) {
                // As in the baseline: a CR ending the block before an LF that opens this one
                // is the break's, and only another one counts.
                if (at == 0 && data[i - 1] == '\r')
                    cr |= unsigned(std::memchr(data, '\r', i - 1) != nullptr);
                else
                    cr = 1;
            }
            facts = {false, cr != 0, nul != 0, tab != 0, bar != 0, high != 0};
            return i + std::size_t(at);
        }
        aCr = _mm256_or_si256(aCr, _mm256_cmpeq_epi8(b, cCr));
        aNul = _mm256_or_si256(aNul, _mm256_cmpeq_epi8(b, zero));
        aTab = _mm256_or_si256(aTab, _mm256_cmpeq_epi8(b, cTab));
        aBar = _mm256_or_si256(aBar, _mm256_cmpeq_epi8(b, cBar));
        aAll = _mm256_or_si256(aAll, b);
    }
    const std::size_t lf = i + ScanToLfBaseline(data + i, n - i, facts);
    if (i == 0)
        return lf;
    if (_mm256_movemask_epi8(aCr) != 0) {
        if (lf == i && lf < n && data[i - 1] == '\r')
            facts.Cr = facts.Cr || std::memchr(data, '\r', i - 1) != nullptr;
        else
            facts.Cr = true;
    }
    facts.Nul = facts.Nul || _mm256_movemask_epi8(aNul) != 0;
    facts.Tab = facts.Tab || _mm256_movemask_epi8(aTab) != 0;
    facts.Bar = facts.Bar || _mm256_movemask_epi8(aBar) != 0;
    facts.High = facts.High || _mm256_movemask_epi8(aAll) != 0;
    return lf;
}
#endif

using TScanToLf = std::size_t (*)(const char*, std::size_t, TLineFacts&);

TScanToLf FastestScan()
{
#ifdef ONDRIVEL_SCAN_AVX2
    if (__builtin_cpu_supports("avx2"))
        return ScanToLfAvx2;
#endif
    return ScanToLfBaseline;
}

std::size_t ChooseAndScan(const char* data, std::size_t n, TLineFacts& facts);

// The scan this CPU runs, chosen at the first call; constant-initialised, so a scan made
// while other units start up finds it set.
std::atomic<TScanToLf> g_scanToLf{ChooseAndScan};

std::size_t ChooseAndScan(const char* data, std::size_t n, TLineFacts& facts)
{
    const TScanToLf scan = FastestScan();
    g_scanToLf.store(scan, std::memory_order_relaxed);
    return scan(data, n, facts);
}

}  // namespace

std::size_t ScanToLf(const char* data, std::size_t n, TLineFacts& facts)
{
    return g_scanToLf.load(std::memory_order_relaxed)(data, n, facts);
}

bool UseBaselineScan(bool baseline)
{
    const TScanToLf scan = baseline ? ScanToLfBaseline : FastestScan();
    g_scanToLf.store(scan, std::memory_order_relaxed);
    return FastestScan() != ScanToLfBaseline;
}
