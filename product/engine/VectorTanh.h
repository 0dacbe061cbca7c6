#pragma once

// Four single-precision hyperbolic tangents at once, each equal bit for bit to
// the C library's tanhf. That equality holds because the computation repeats,
// operation by operation and with the same constants, the algorithm of the C
// library this was proven against (GNU libc 2.36, whose float tanhf and
// expm1f descend from Sun's fdlibm); tools/tanh-check compares all 2^32 inputs
// for both the inline part below and the out-of-line part. With any other GNU
// libc (kVectorTanhProven false) the library's tanhf is called per lane. On
// Windows the vector tanh is always used: its arithmetic is plain SSE2, the same
// on every x86-64, so the engine there computes the tanh of the Linux builds
// rather than the Windows C library's (which rounds differently). Builds without
// SSE2, or with another C library, call tanhf directly.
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

#include <cmath>
#include <cstdint>

#if defined(__SSE2__) && (defined(__GLIBC__) || defined(_WIN32))
#define VT_VECTOR_TANH 1
#include <emmintrin.h>
#else
#define VT_VECTOR_TANH 0
#endif

namespace vt
{

// Whether the vector tanh's values are used: the running C library is the one
// it was proven against, or the build is for Windows. Decided once, when the
// program or plug-in is loaded.
extern const bool kVectorTanhProven;

#if VT_VECTOR_TANH

// tanhf of each lane, for any input (out of line).
__m128 tanh4AnyInput (__m128 x);

namespace tanh_detail
{

    // Constant rows, read through a pointer the compiler cannot see through, so
    // that each constant is a memory operand rather than a load and a shuffle.
    enum FloatRow
    {
        kHalf,
        kOne,
        kTwo,
        kThree,
        kSix,
        kInvLn2,
        kLn2Hi,
        kLn2Lo,
        kQ1,
        kQ2,
        kQ3,
        kQ4,
        kQ5,
        kFloatRows
    };
    alignas (16) inline constexpr float kFloat[kFloatRows][4] = {
        { 0.5f, 0.5f, 0.5f, 0.5f },
        { 1.0f, 1.0f, 1.0f, 1.0f },
        { 2.0f, 2.0f, 2.0f, 2.0f },
        { 3.0f, 3.0f, 3.0f, 3.0f },
        { 6.0f, 6.0f, 6.0f, 6.0f },
        { 1.4426950216e+00f, 1.4426950216e+00f, 1.4426950216e+00f, 1.4426950216e+00f },
        { 6.9313812256e-01f, 6.9313812256e-01f, 6.9313812256e-01f, 6.9313812256e-01f },
        { 9.0580006145e-06f, 9.0580006145e-06f, 9.0580006145e-06f, 9.0580006145e-06f },
        { -3.3333335072e-02f, -3.3333335072e-02f, -3.3333335072e-02f, -3.3333335072e-02f },
        { 1.5873016091e-03f, 1.5873016091e-03f, 1.5873016091e-03f, 1.5873016091e-03f },
        { -7.9365076090e-05f, -7.9365076090e-05f, -7.9365076090e-05f, -7.9365076090e-05f },
        { 4.0082177293e-06f, 4.0082177293e-06f, 4.0082177293e-06f, 4.0082177293e-06f },
        { -2.0109921195e-07f, -2.0109921195e-07f, -2.0109921195e-07f, -2.0109921195e-07f },
    };

    enum IntRow
    {
        kMagnitude,
        kSignBit,
        kBelowOne,
        kNearOneEnd,
        kReducedFrom,
        kMinusOne,
        kExponentBias,
        kCommonFrom,
        kCommonBelow,
        kIntRows
    };
    alignas (16) inline constexpr int32_t kInt[kIntRows][4] = {
        { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff }, // |x| mask
        { INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN },     // sign bit
        { 0x3f7fffff, 0x3f7fffff, 0x3f7fffff, 0x3f7fffff }, // |x| >= 1 above this
        { 0x3F851592, 0x3F851592, 0x3F851592, 0x3F851592 }, // expm1: k is -1 below 1.5 ln2 ...
        { 0x3eb17218, 0x3eb17218, 0x3eb17218, 0x3eb17218 }, // ... and above 0.5 ln2, k 0 up to it
        { -1, -1, -1, -1 },
        { 0x7f, 0x7f, 0x7f, 0x7f },
        { 0x32800000, 0x32800000, 0x32800000, 0x32800000 }, // 2^-26: the inline range starts here ...
        { 0x40efffff, 0x40efffff, 0x40efffff, 0x40efffff }, // ... and ends below 7.5
    };

} // namespace tanh_detail

// tanhf of each lane. Computed inline for 2^-26 <= |x| < 7.5, where the
// library's expm1f takes only four of its paths (k = 0, -1, <= -2 for
// |x| < 1; 3 <= k <= 22 above); a pack with any other lane goes out of line.
inline __m128 tanh4 (__m128 x)
{
    using namespace tanh_detail;
    const float* fp = &kFloat[0][0];
    const int32_t* ip = &kInt[0][0];
    asm("" : "+r"(fp), "+r"(ip));
    auto f = [fp] (FloatRow row) { return _mm_load_ps (fp + 4 * row); };
    auto i = [ip] (IntRow row) { return _mm_load_si128 (reinterpret_cast<const __m128i*> (ip + 4 * row)); };
    auto mask = [] (__m128i m) { return _mm_castsi128_ps (m); };
    auto select = [] (__m128 m, __m128 a, __m128 b) { return _mm_or_ps (_mm_and_ps (m, a), _mm_andnot_ps (m, b)); };

    const __m128 ax = _mm_and_ps (x, mask (i (kMagnitude)));
    const __m128i ix = _mm_castps_si128 (ax);
    const __m128i outside = _mm_or_si128 (_mm_cmpgt_epi32 (i (kCommonFrom), ix), _mm_cmpgt_epi32 (ix, i (kCommonBelow)));
    if (__builtin_expect ((_mm_movemask_ps (mask (outside)) != 0) | ! kVectorTanhProven, 0))
        return tanh4AnyInput (x);

    // |x| >= 1: t = expm1f(2|x|); below: t = expm1f(-2|x|).
    const __m128 atLeastOne = mask (_mm_cmpgt_epi32 (ix, i (kBelowOne)));
    const __m128 negativeArg = _mm_andnot_ps (atLeastOne, mask (i (kSignBit)));
    const __m128 arg = _mm_or_ps (_mm_mul_ps (f (kTwo), ax), negativeArg);

    // expm1f: argument reduction arg = k ln2 + r, r as hi - lo and the correction c.
    const __m128i hx = _mm_castps_si128 (_mm_and_ps (arg, mask (i (kMagnitude))));
    const __m128i kRounded = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (f (kInvLn2), arg), _mm_or_ps (f (kHalf), negativeArg)));
    const __m128i nearOne = _mm_cmpgt_epi32 (i (kNearOneEnd), hx); // only negative arguments get here
    const __m128i reduced = _mm_cmpgt_epi32 (hx, i (kReducedFrom));
    const __m128i k = _mm_and_si128 (_mm_or_si128 (kRounded, nearOne), reduced); // k = 0: hi = arg, lo = c = 0 exactly
    const __m128 t = _mm_cvtepi32_ps (k);
    const __m128 hi = _mm_sub_ps (arg, _mm_mul_ps (t, f (kLn2Hi)));
    const __m128 lo = _mm_mul_ps (t, f (kLn2Lo));
    const __m128 r = _mm_sub_ps (hi, lo);
    const __m128 c = _mm_sub_ps (_mm_sub_ps (hi, r), lo);

    const __m128 hfx = _mm_mul_ps (f (kHalf), r);
    const __m128 hxs = _mm_mul_ps (r, hfx);
    __m128 p = _mm_mul_ps (hxs, f (kQ5));
    p = _mm_mul_ps (hxs, _mm_add_ps (f (kQ4), p));
    p = _mm_mul_ps (hxs, _mm_add_ps (f (kQ3), p));
    p = _mm_mul_ps (hxs, _mm_add_ps (f (kQ2), p));
    p = _mm_mul_ps (hxs, _mm_add_ps (f (kQ1), p));
    const __m128 r1 = _mm_add_ps (f (kOne), p);
    const __m128 tt = _mm_sub_ps (f (kThree), _mm_mul_ps (r1, hfx));
    const __m128 e = _mm_mul_ps (hxs, _mm_div_ps (_mm_sub_ps (r1, tt), _mm_sub_ps (f (kSix), _mm_mul_ps (r, tt))));

    const __m128 atZero = _mm_sub_ps (r, _mm_sub_ps (_mm_mul_ps (r, e), hxs));
    const __m128 e2 = _mm_sub_ps (_mm_sub_ps (_mm_mul_ps (r, _mm_sub_ps (e, c)), c), hxs);
    const __m128 eMinusR = _mm_sub_ps (e2, r);
    const __m128 atMinusOne = _mm_sub_ps (_mm_mul_ps (f (kHalf), _mm_sub_ps (r, e2)), f (kHalf));
    const __m128i exponentK = _mm_slli_epi32 (k, 23);
    // k <= -2: 2^k (1 - (e - r)) - 1.
    const __m128 far =
        _mm_sub_ps (_mm_castsi128_ps (_mm_add_epi32 (_mm_castps_si128 (_mm_sub_ps (f (kOne), eMinusR)), exponentK)), f (kOne));
    // 3 <= k <= 22: 2^k ((1 - 2^-k) - (e - r)).
    const __m128 twoToMinusK = _mm_castsi128_ps (_mm_slli_epi32 (_mm_sub_epi32 (i (kExponentBias), k), 23));
    const __m128 mid =
        _mm_castsi128_ps (_mm_add_epi32 (_mm_castps_si128 (_mm_sub_ps (_mm_sub_ps (f (kOne), twoToMinusK), eMinusR)), exponentK));

    const __m128 below = select (mask (reduced), select (mask (_mm_cmpeq_epi32 (k, i (kMinusOne))), atMinusOne, far), atZero);

    // tanhf: 1 - 2 / (t + 2) from |x| = 1 up, -t / (t + 2) below; then the sign of x.
    const __m128 large = _mm_sub_ps (f (kOne), _mm_div_ps (f (kTwo), _mm_add_ps (mid, f (kTwo))));
    const __m128 small = _mm_div_ps (_mm_xor_ps (below, mask (i (kSignBit))), _mm_add_ps (below, f (kTwo)));
    return _mm_or_ps (select (atLeastOne, large, small), _mm_xor_ps (x, ax));
}

#endif // VT_VECTOR_TANH

} // namespace vt
