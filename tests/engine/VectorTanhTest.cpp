// The vector tanh against the C library's tanhf: a spread of inputs over the
// whole float range and a neighbourhood of every branch point, in the default
// floating-point mode and with denormals flushed. (vantrel-tanh-check covers
// all 2^32 inputs; this catches a changed C library in every test run.)

#include "tools/tanh-check/TanhComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#if VT_VECTOR_TANH
#include <xmmintrin.h>

namespace
{
using vt::tanhcheck::bitsOf;
using vt::tanhcheck::floatOf;

// Both signs of: every 4099th bit pattern, and 64 patterns either side of each
// place where the computation changes path.
std::vector<float> inputs()
{
    std::vector<uint32_t> centres = {
        0x00000000u,
        0x00800000u,
        0x24000000u,
        0x32800000u /* expm1 of 2|x| below 2^-25 */,
        0x3e317218u /* 0.5 ln2 / 2 */,
        0x3f051592u /* 1.5 ln2 / 2 */,
        0x3f800000u,
        0x40f00000u /* 7.5 */,
        0x41b00000u,
        0x7f800000u,
    };
    // Where the reduction's k steps from one integer to the next: 2|x| = (k - 1/2) ln2.
    for (int k = 1; k <= 64; ++k)
        centres.push_back (bitsOf ((float) ((k - 0.5) * 0.6931471805599453 / 2.0)));

    std::vector<float> values;
    for (uint64_t b = 0; b < (uint64_t { 1 } << 31); b += 4099)
        values.push_back (floatOf ((uint32_t) b));
    for (uint32_t c : centres)
        for (int64_t d = -64; d <= 64; ++d)
        {
            const int64_t b = (int64_t) c + d;
            if (b >= 0 && b <= 0x7fffffff)
                values.push_back (floatOf ((uint32_t) b));
        }
    values.push_back (std::nanf (""));

    const size_t positive = values.size();
    for (size_t i = 0; i < positive; ++i)
        values.push_back (-values[i]);
    while (values.size() % 4 != 0)
        values.push_back (0.0f);
    return values;
}

size_t countMismatches (const std::vector<float>& values)
{
    size_t mismatches = 0;
    for (size_t i = 0; i < values.size(); i += 4)
        vt::tanhcheck::compareFour (&values[i], [&] (const char* path, float x, float expected, float got) {
            if (mismatches++ < 5)
                ADD_FAILURE() << path << "(" << std::hexfloat << x << ") library " << expected << ", vector " << got;
        });
    return mismatches;
}
} // namespace

TEST (VectorTanh, EqualsTheLibraryBitForBit)
{
    if (! vt::kVectorTanhProven)
        GTEST_SKIP() << "not the proven C library: the engine calls tanhf";

    const auto values = inputs();
    EXPECT_EQ (countMismatches (values), 0u) << "default mode";

    const unsigned int mode = _mm_getcsr();
    _mm_setcsr (mode | 0x8040); // flush-to-zero and denormals-are-zero, as the plug-in processes
    const size_t flushed = countMismatches (values);
    _mm_setcsr (mode);
    EXPECT_EQ (flushed, 0u) << "denormals flushed";
}

#endif // VT_VECTOR_TANH
