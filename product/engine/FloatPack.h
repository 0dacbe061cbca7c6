#pragma once

// Four floats processed as one value: the engine keeps its two channels in
// lanes 0 and 1 (and, for the saturator, four tanh arguments in all four).
// Every operation is the lane-wise IEEE operation, so each lane rounds exactly
// like the scalar expression it replaces. With SSE2 a pack is one register;
// elsewhere (or with VT_PORTABLE_PACK defined) it is four floats in a loop.

#include "product/engine/VectorTanh.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE2__) && ! defined(VT_PORTABLE_PACK)
#define VT_SSE_PACK 1
#include <emmintrin.h>
#else
#define VT_SSE_PACK 0
#endif

namespace vt
{
namespace pack
{

#if VT_SSE_PACK

    struct F4
    {
        __m128 v;
    };

    // 32-bit unsigned lanes (the hiss generators).
    struct U4
    {
        __m128i v;
    };

    // Scalar helpers that compile to one instruction and no jump, with exactly
    // the results of std::max(a, b), std::min(a, b) and x > y ? a : b (NaN
    // included: std::max and std::min return their first argument when the
    // comparison is false).
    inline float maxOf (float a, float b)
    {
        return _mm_cvtss_f32 (_mm_max_ss (_mm_set_ss (b), _mm_set_ss (a)));
    }
    inline float minOf (float a, float b)
    {
        return _mm_cvtss_f32 (_mm_min_ss (_mm_set_ss (b), _mm_set_ss (a)));
    }
    inline float greaterSelect (float x, float y, float a, float b)
    {
        const __m128 mask = _mm_cmpgt_ss (_mm_set_ss (x), _mm_set_ss (y));
        return _mm_cvtss_f32 (_mm_or_ps (_mm_and_ps (mask, _mm_set_ss (a)), _mm_andnot_ps (mask, _mm_set_ss (b))));
    }

    inline F4 operator+ (F4 a, F4 b)
    {
        return { _mm_add_ps (a.v, b.v) };
    }
    inline F4 operator- (F4 a, F4 b)
    {
        return { _mm_sub_ps (a.v, b.v) };
    }
    inline F4 operator* (F4 a, F4 b)
    {
        return { _mm_mul_ps (a.v, b.v) };
    }
    inline F4 operator/ (F4 a, F4 b)
    {
        return { _mm_div_ps (a.v, b.v) };
    }
    inline F4 splat (float f)
    {
        return { _mm_set1_ps (f) };
    }
    inline F4 lanes (float a, float b, float c, float d)
    {
        return { _mm_setr_ps (a, b, c, d) };
    }
    inline F4 squareRoot (F4 a)
    {
        return { _mm_sqrt_ps (a.v) };
    }

    // |v| < 1e-20 ? 0 : v, lane by lane (NaN stays NaN): recirculating filter
    // states are set to 0 there so that they never decay into denormals.
    inline F4 flush (F4 a)
    {
        const __m128 magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v);
        return { _mm_andnot_ps (_mm_cmplt_ps (magnitude, _mm_set1_ps (1e-20f)), a.v) };
    }

    // Lanes 0 and 1 from one sample of two channels; lanes 2 and 3 are 0.
    inline F4 pairOf (const float* first, const float* second)
    {
        return { _mm_unpacklo_ps (_mm_load_ss (first), _mm_load_ss (second)) };
    }

    inline F4 load (const float* aligned16)
    {
        return { _mm_load_ps (aligned16) };
    }
    inline void store (float* aligned16, F4 a)
    {
        _mm_store_ps (aligned16, a.v);
    }
    inline float lane0 (F4 a)
    {
        return _mm_cvtss_f32 (a.v);
    }
    inline float lane1 (F4 a)
    {
        return _mm_cvtss_f32 (_mm_shuffle_ps (a.v, a.v, 1));
    }

    // {0, 0, a0, a1}
    inline F4 lowPairToHigh (F4 a)
    {
        return { _mm_movelh_ps (_mm_setzero_ps(), a.v) };
    }
    // {a2, a3, a2, a3}
    inline F4 highPairToLow (F4 a)
    {
        return { _mm_movehl_ps (a.v, a.v) };
    }

    inline F4 tanh (F4 a)
    {
#if VT_VECTOR_TANH
        return { tanh4 (a.v) };
#else
        alignas (16) float v[4];
        _mm_store_ps (v, a.v);
        for (float& f : v)
            f = std::tanh (f);
        return { _mm_load_ps (v) };
#endif
    }

    inline U4 seeds (uint32_t a, uint32_t b)
    {
        return { _mm_setr_epi32 ((int) a, (int) b, 0, 0) };
    }
    inline uint32_t seed0 (U4 s)
    {
        return (uint32_t) _mm_cvtsi128_si32 (s.v);
    }
    inline uint32_t seed1 (U4 s)
    {
        return (uint32_t) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (s.v, 1));
    }

    // One xorshift32 step per lane.
    inline U4 xorshift (U4 s)
    {
        __m128i x = s.v;
        x = _mm_xor_si128 (x, _mm_slli_epi32 (x, 13));
        x = _mm_xor_si128 (x, _mm_srli_epi32 (x, 17));
        x = _mm_xor_si128 (x, _mm_slli_epi32 (x, 5));
        return { x };
    }

    // Each lane's bits read as a signed 32-bit integer, converted to float.
    inline F4 signedToFloat (U4 s)
    {
        return { _mm_cvtepi32_ps (s.v) };
    }

#else // portable

    struct F4
    {
        float f[4];
    };

    struct U4
    {
        uint32_t u[4];
    };

    inline float maxOf (float a, float b)
    {
        return (a < b) ? b : a;
    }
    inline float minOf (float a, float b)
    {
        return (b < a) ? b : a;
    }
    inline float greaterSelect (float x, float y, float a, float b)
    {
        return x > y ? a : b;
    }

    template <typename Op>
    inline F4 eachLane (F4 a, F4 b, Op op)
    {
        F4 r;
        for (int i = 0; i < 4; ++i)
            r.f[i] = op (a.f[i], b.f[i]);
        return r;
    }

    inline F4 operator+ (F4 a, F4 b)
    {
        return eachLane (a, b, [] (float x, float y) { return x + y; });
    }
    inline F4 operator- (F4 a, F4 b)
    {
        return eachLane (a, b, [] (float x, float y) { return x - y; });
    }
    inline F4 operator* (F4 a, F4 b)
    {
        return eachLane (a, b, [] (float x, float y) { return x * y; });
    }
    inline F4 operator/ (F4 a, F4 b)
    {
        return eachLane (a, b, [] (float x, float y) { return x / y; });
    }
    inline F4 splat (float f)
    {
        return { { f, f, f, f } };
    }
    inline F4 lanes (float a, float b, float c, float d)
    {
        return { { a, b, c, d } };
    }

    inline F4 squareRoot (F4 a)
    {
        for (float& f : a.f)
            f = std::sqrt (f);
        return a;
    }

    inline F4 flush (F4 a)
    {
        for (float& f : a.f)
            f = std::fabs (f) < 1e-20f ? 0.0f : f;
        return a;
    }

    inline F4 pairOf (const float* first, const float* second)
    {
        return { { *first, *second, 0.0f, 0.0f } };
    }
    inline F4 load (const float* p)
    {
        return { { p[0], p[1], p[2], p[3] } };
    }

    inline void store (float* p, F4 a)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = a.f[i];
    }

    inline float lane0 (F4 a)
    {
        return a.f[0];
    }
    inline float lane1 (F4 a)
    {
        return a.f[1];
    }
    inline F4 lowPairToHigh (F4 a)
    {
        return { { 0.0f, 0.0f, a.f[0], a.f[1] } };
    }
    inline F4 highPairToLow (F4 a)
    {
        return { { a.f[2], a.f[3], a.f[2], a.f[3] } };
    }

    inline F4 tanh (F4 a)
    {
        for (float& f : a.f)
            f = std::tanh (f);
        return a;
    }

    inline U4 seeds (uint32_t a, uint32_t b)
    {
        return { { a, b, 0u, 0u } };
    }
    inline uint32_t seed0 (U4 s)
    {
        return s.u[0];
    }
    inline uint32_t seed1 (U4 s)
    {
        return s.u[1];
    }

    inline U4 xorshift (U4 s)
    {
        for (uint32_t& x : s.u)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
        }
        return s;
    }

    inline F4 signedToFloat (U4 s)
    {
        return { { (float) (int32_t) s.u[0], (float) (int32_t) s.u[1], (float) (int32_t) s.u[2], (float) (int32_t) s.u[3] } };
    }

#endif

} // namespace pack
} // namespace vt
