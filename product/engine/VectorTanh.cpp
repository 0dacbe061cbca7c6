// The vector tanh's out-of-line part: every path of the C library's tanhf,
// for packs with a lane outside the range that tanh4 computes inline, and the
// library itself where it is not the proven one.
//
// The algorithm and its constants follow fdlibm's s_tanhf.c and s_expm1f.c,
// which carry this notice:
//
// ====================================================
// Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//
// Developed at SunPro, a Sun Microsystems, Inc. business.
// Permission to use, copy, modify, and distribute this
// software is freely granted, provided that this notice
// is preserved.
// ====================================================

#include "product/engine/VectorTanh.h"

#include <cmath>
#include <cstring>
#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

namespace vt
{

// The C library whose tanhf the vector tanh was proven equal to (every one of
// the 2^32 inputs, with tools/tanh-check). Another version may round some
// values differently, so it keeps the library call.
#if VT_VECTOR_TANH && defined(_WIN32)
const bool kVectorTanhProven = true;
#elif VT_VECTOR_TANH
const bool kVectorTanhProven = std::strcmp (gnu_get_libc_version(), "2.36") == 0;
#else
const bool kVectorTanhProven = false;
#endif

#if VT_VECTOR_TANH

namespace
{

    __m128 select (__m128 mask, __m128 a, __m128 b) // mask ? a : b, per lane
    {
        return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
    }

    __m128 maskOf (__m128i m)
    {
        return _mm_castsi128_ps (m);
    }

    // Adds k to the binary exponent of y, as an integer addition on its bits.
    __m128 addToExponent (__m128 y, __m128i k)
    {
        return _mm_castsi128_ps (_mm_add_epi32 (_mm_castps_si128 (y), _mm_slli_epi32 (k, 23)));
    }

    // expm1f of arguments in (-2, 44): every value tanh below asks for. Lanes
    // are independent; each takes the path the scalar code would take.
    __m128 expm1 (__m128 x)
    {
        const __m128i hx = _mm_and_si128 (_mm_castps_si128 (x), _mm_set1_epi32 (0x7fffffff));
        const __m128 negative = _mm_cmplt_ps (x, _mm_setzero_ps()); // the sign bit, for x != 0

        // Argument reduction: x = k ln2 + r, |r| <= 0.5 ln2, r as hi - lo plus the
        // correction c. Between 0.5 ln2 and 1.5 ln2, k is +-1 outright.
        const __m128 half = select (negative, _mm_set1_ps (-0.5f), _mm_set1_ps (0.5f));
        const __m128i kRounded = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (_mm_set1_ps (1.4426950216e+00f), x), half));
        const __m128i kOne = _mm_or_si128 (_mm_castps_si128 (negative), _mm_set1_epi32 (1)); // -1 or 1
        const __m128i nearOne = _mm_cmplt_epi32 (hx, _mm_set1_epi32 (0x3F851592));
        const __m128i reduced = _mm_cmpgt_epi32 (hx, _mm_set1_epi32 (0x3eb17218));
        __m128i k = _mm_or_si128 (_mm_and_si128 (nearOne, kOne), _mm_andnot_si128 (nearOne, kRounded));
        k = _mm_and_si128 (reduced, k); // k = 0 below 0.5 ln2, where hi = x, lo = 0 and c = 0 follow exactly

        const __m128 t = _mm_cvtepi32_ps (k);
        const __m128 hi = _mm_sub_ps (x, _mm_mul_ps (t, _mm_set1_ps (6.9313812256e-01f)));
        const __m128 lo = _mm_mul_ps (t, _mm_set1_ps (9.0580006145e-06f));
        const __m128 r = _mm_sub_ps (hi, lo);
        const __m128 c = _mm_sub_ps (_mm_sub_ps (hi, r), lo);

        // r in the primary range.
        const __m128 one = _mm_set1_ps (1.0f);
        const __m128 hfx = _mm_mul_ps (_mm_set1_ps (0.5f), r);
        const __m128 hxs = _mm_mul_ps (r, hfx);
        __m128 p = _mm_mul_ps (hxs, _mm_set1_ps (-2.0109921195e-07f));
        p = _mm_mul_ps (hxs, _mm_add_ps (_mm_set1_ps (4.0082177293e-06f), p));
        p = _mm_mul_ps (hxs, _mm_add_ps (_mm_set1_ps (-7.9365076090e-05f), p));
        p = _mm_mul_ps (hxs, _mm_add_ps (_mm_set1_ps (1.5873016091e-03f), p));
        p = _mm_mul_ps (hxs, _mm_add_ps (_mm_set1_ps (-3.3333335072e-02f), p));
        const __m128 r1 = _mm_add_ps (one, p);
        const __m128 tt = _mm_sub_ps (_mm_set1_ps (3.0f), _mm_mul_ps (r1, hfx));
        const __m128 e = _mm_mul_ps (hxs, _mm_div_ps (_mm_sub_ps (r1, tt), _mm_sub_ps (_mm_set1_ps (6.0f), _mm_mul_ps (r, tt))));

        // k == 0.
        const __m128 atZero = _mm_sub_ps (r, _mm_sub_ps (_mm_mul_ps (r, e), hxs));

        const __m128 e2 = _mm_sub_ps (_mm_sub_ps (_mm_mul_ps (r, _mm_sub_ps (e, c)), c), hxs);
        const __m128 eMinusR = _mm_sub_ps (e2, r);

        // k == -1 (k == 1 needs 0.5 ln2 < x < 1.5 ln2, which tanh never asks for).
        const __m128 halfF = _mm_set1_ps (0.5f);
        const __m128 atMinusOne = _mm_sub_ps (_mm_mul_ps (halfF, _mm_sub_ps (r, e2)), halfF);

        // k <= -2 or k > 56: 2^k (1 - (e - r)) - 1.
        const __m128 far = _mm_sub_ps (addToExponent (_mm_sub_ps (one, eMinusR), k), one);

        // 2 <= k < 23: 2^k ((1 - 2^-k) - (e - r)).
        const __m128 twoToMinusK = _mm_castsi128_ps (_mm_slli_epi32 (_mm_sub_epi32 (_mm_set1_epi32 (0x7f), k), 23));
        const __m128 mid = addToExponent (_mm_sub_ps (_mm_sub_ps (one, twoToMinusK), eMinusR), k);

        // 23 <= k <= 56: 2^k ((r - (e + 2^-k)) + 1).
        const __m128 high = addToExponent (_mm_add_ps (_mm_sub_ps (r, _mm_add_ps (e2, twoToMinusK)), one), k);

        const __m128i kFar = _mm_or_si128 (_mm_cmplt_epi32 (k, _mm_set1_epi32 (-1)), _mm_cmpgt_epi32 (k, _mm_set1_epi32 (56)));
        __m128 result = select (maskOf (_mm_cmplt_epi32 (k, _mm_set1_epi32 (23))), mid, high);
        result = select (maskOf (kFar), far, result);
        result = select (maskOf (_mm_cmpeq_epi32 (k, _mm_set1_epi32 (-1))), atMinusOne, result);
        result = select (maskOf (_mm_cmpeq_epi32 (k, _mm_setzero_si128())), atZero, result);
        // Below 2^-25, expm1f(x) is x.
        return select (maskOf (_mm_cmplt_epi32 (hx, _mm_set1_epi32 (0x33000000))), x, result);
    }

    // Every path of tanhf, lane by lane; NaN and infinite lanes come from the library.
    __m128 tanh4Full (__m128 x)
    {
        const __m128i ix = _mm_and_si128 (_mm_castps_si128 (x), _mm_set1_epi32 (0x7fffffff));
        const __m128 ax = _mm_castsi128_ps (ix);
        const __m128 signBit = _mm_castsi128_ps (_mm_andnot_si128 (_mm_set1_epi32 (0x7fffffff), _mm_castps_si128 (x)));
        const __m128 one = _mm_set1_ps (1.0f);
        const __m128 two = _mm_set1_ps (2.0f);

        // |x| >= 1: 1 - 2 / (expm1(2|x|) + 2); below: -expm1(-2|x|) / (expm1(-2|x|) + 2).
        const __m128 atLeastOne = maskOf (_mm_cmpgt_epi32 (ix, _mm_set1_epi32 (0x3f7fffff)));
        const __m128 arg = select (atLeastOne, _mm_mul_ps (two, ax), _mm_mul_ps (_mm_set1_ps (-2.0f), ax));
        const __m128 t = expm1 (arg);
        const __m128 tPlusTwo = _mm_add_ps (t, two);
        const __m128 large = _mm_sub_ps (one, _mm_div_ps (two, tPlusTwo));
        const __m128 small = _mm_div_ps (_mm_xor_ps (t, _mm_set1_ps (-0.0f)), tPlusTwo);
        __m128 z = select (atLeastOne, large, small);

        // |x| >= 22: 1 - tiny, which rounds to 1.
        const __m128 saturated = maskOf (_mm_cmpgt_epi32 (ix, _mm_set1_epi32 (0x41afffff)));
        z = select (saturated, _mm_sub_ps (one, _mm_set1_ps (1.0e-30f)), z);
        z = _mm_or_ps (z, signBit);

        // |x| < 2^-55, zero included: x (1 + x).
        const __m128 tiny = maskOf (_mm_cmplt_epi32 (ix, _mm_set1_epi32 (0x24000000)));
        z = select (tiny, _mm_mul_ps (x, _mm_add_ps (one, x)), z);

        const __m128i nonFinite = _mm_cmpgt_epi32 (ix, _mm_set1_epi32 (0x7f7fffff));
        if (_mm_movemask_ps (maskOf (nonFinite)) != 0)
        {
            alignas (16) float in[4], out[4];
            _mm_store_ps (in, x);
            _mm_store_ps (out, z);
            for (int i = 0; i < 4; ++i)
                if (! std::isfinite (in[i]))
                    out[i] = std::tanh (in[i]);
            z = _mm_load_ps (out);
        }
        return z;
    }

} // namespace

__m128 tanh4AnyInput (__m128 x)
{
    if (kVectorTanhProven)
        return tanh4Full (x);

    alignas (16) float v[4];
    _mm_store_ps (v, x);
    for (float& f : v)
        f = std::tanh (f);
    return _mm_load_ps (v);
}

#endif // VT_VECTOR_TANH

} // namespace vt
