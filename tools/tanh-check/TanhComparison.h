#pragma once

// One step of the vector tanh's proof: four inputs through both of its paths
// (the inline part for the common range and the out-of-line part for any input)
// against the C library's tanhf. vantrel-tanh-check runs it over all 2^32 inputs,
// the engine's test over a spread of them.

#include "product/engine/VectorTanh.h"

#if VT_VECTOR_TANH
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <xmmintrin.h>

namespace vt::tanhcheck
{
inline float floatOf (uint32_t bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}

inline uint32_t bitsOf (float f)
{
    uint32_t b;
    std::memcpy (&b, &f, sizeof b);
    return b;
}

/** Calls report(path, input, expected, got) for every lane of either path that
    differs from the library ("tanh4" or "tanh4AnyInput"). Any NaN matches any
    NaN: the payload is the library's business. */
template <typename Report>
void compareFour (const float* inputs, Report&& report)
{
    alignas (16) float in[4], inlined[4], outOfLine[4];
    std::memcpy (in, inputs, sizeof in);
    _mm_store_ps (inlined, tanh4 (_mm_load_ps (in)));
    _mm_store_ps (outOfLine, tanh4AnyInput (_mm_load_ps (in)));
    for (int i = 0; i < 4; ++i)
    {
        const float expected = std::tanh (in[i]);
        for (const float* out : { inlined, outOfLine })
            if (bitsOf (out[i]) != bitsOf (expected) && ! (std::isnan (out[i]) && std::isnan (expected)))
                report (out == inlined ? "tanh4" : "tanh4AnyInput", in[i], expected, out[i]);
    }
}
} // namespace vt::tanhcheck
#endif
