// vantrel-tanh-check: compares the engine's vector tanh (its inline part for the
// common range and its out-of-line part for every input) with the C library's
// tanhf for every float bit pattern, under the default floating-point mode and
// with denormals flushed (the mode the plug-in processes in). Prints the
// mismatches (at most a few per piece), the count and the time taken.
//
//   vantrel-tanh-check                   all 2^32 inputs
//   vantrel-tanh-check --piece I --of N  the I-th of N equal ranges (0 <= I < N)
//
// Exit status 0 when every value matched, 1 on a mismatch, 2 on bad arguments
// or when the vector path is not in use with this C library.

#include "tools/tanh-check/TanhComparison.h"

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xmmintrin.h>

namespace
{
#if VT_VECTOR_TANH
using vt::tanhcheck::bitsOf;
using vt::tanhcheck::floatOf;

// Inputs [first, last] in steps of four; returns the number of mismatches.
uint64_t check (uint64_t first, uint64_t last, const char* mode)
{
    uint64_t mismatches = 0;
    for (uint64_t b = first; b <= last; b += 4)
    {
        float in[4];
        for (int i = 0; i < 4; ++i)
            in[i] = floatOf ((uint32_t) (b + (uint64_t) i));
        vt::tanhcheck::compareFour (in, [&] (const char* path, float x, float expected, float got) {
            if (mismatches++ < 8)
                std::printf ("mismatch (%s, %s): tanh(%a = 0x%08" PRIx32 ") library %a, vector %a\n", mode, path, (double) x, bitsOf (x),
                             (double) expected, (double) got);
        });
    }
    return mismatches;
}
#endif
} // namespace

int main (int argc, char** argv)
{
    long piece = 0, pieces = 1;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--piece") == 0 && i + 1 < argc)
            piece = std::strtol (argv[++i], nullptr, 10);
        else if (std::strcmp (argv[i], "--of") == 0 && i + 1 < argc)
            pieces = std::strtol (argv[++i], nullptr, 10);
        else
        {
            std::fprintf (stderr, "usage: vantrel-tanh-check [--piece I --of N]\n");
            return 2;
        }
    }
    if (pieces < 1 || pieces > 65536 || piece < 0 || piece >= pieces || (65536 % pieces) != 0)
    {
        std::fprintf (stderr, "vantrel-tanh-check: N must divide 65536 and 0 <= I < N\n");
        return 2;
    }

#if VT_VECTOR_TANH
    if (! vt::kVectorTanhProven)
    {
        std::fprintf (stderr, "vantrel-tanh-check: this C library is not the proven one; the engine calls tanhf\n");
        return 2;
    }

    const uint64_t span = (uint64_t { 1 } << 32) / (uint64_t) pieces;
    const uint64_t first = span * (uint64_t) piece, last = first + span - 1;
    const auto start = std::chrono::steady_clock::now();

    const unsigned int mode = _mm_getcsr();
    uint64_t mismatches = check (first, last, "default mode");
    _mm_setcsr (mode | 0x8040); // flush-to-zero and denormals-are-zero
    mismatches += check (first, last, "denormals flushed");
    _mm_setcsr (mode);

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    std::printf ("inputs 0x%08" PRIx64 "..0x%08" PRIx64 " in both modes: %" PRIu64 " mismatches, %.1f s\n", first, last, mismatches,
                 seconds);
    return mismatches == 0 ? 0 : 1;
#else
    (void) piece;
    std::fprintf (stderr, "vantrel-tanh-check: this build has no vector tanh; the engine calls tanhf\n");
    return 2;
#endif
}
