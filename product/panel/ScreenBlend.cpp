#include "product/panel/ScreenBlend.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VT_SCREEN_BLEND_SSE2 1
#endif

namespace vt
{
namespace
{
#if VT_SCREEN_BLEND_SSE2
    // Two pixels widened to 16-bit lanes (b g r a b g r a). Each lane follows the
    // reference exactly: clamping D to A first gives the reference's result for
    // D > A too (A), and the alpha lane comes out as A because A - A = 0.
    // x / 255 for 0 <= x <= 65025 is (x + 1 + (x >> 8)) >> 8, exactly.
    inline __m128i blendTwo (__m128i d, __m128i s, __m128i gain) noexcept
    {
        __m128i a = _mm_shufflelo_epi16 (d, _MM_SHUFFLE (3, 3, 3, 3));
        a = _mm_shufflehi_epi16 (a, _MM_SHUFFLE (3, 3, 3, 3));
        d = _mm_min_epi16 (d, a);
        const __m128i t = _mm_srli_epi16 (_mm_mullo_epi16 (s, gain), 8);
        const __m128i x = _mm_mullo_epi16 (_mm_sub_epi16 (a, d), t);
        const __m128i q = _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (x, _mm_set1_epi16 (1)), _mm_srli_epi16 (x, 8)), 8);
        return _mm_add_epi16 (d, q);
    }

    inline void blendFour (std::uint8_t* dst, const std::uint8_t* src, __m128i gain) noexcept
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i d = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (dst));
        const __m128i s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src));
        const __m128i lo = blendTwo (_mm_unpacklo_epi8 (d, zero), _mm_unpacklo_epi8 (s, zero), gain);
        const __m128i hi = blendTwo (_mm_unpackhi_epi8 (d, zero), _mm_unpackhi_epi8 (s, zero), gain);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (dst), _mm_packus_epi16 (lo, hi));
    }
#endif

    inline void blendOne (std::uint8_t* dst, const std::uint8_t* src, int gain) noexcept
    {
        std::uint32_t d, s;
        std::memcpy (&d, dst, 4);
        std::memcpy (&s, src, 4);
        d = screenBlendPixel (d, s, gain);
        std::memcpy (dst, &d, 4);
    }
} // namespace

void screenBlend (const juce::Image::BitmapData& dst, const juce::Image::BitmapData& src, int ix, int iy, juce::Rectangle<int> srcArea,
                  int gain) noexcept
{
    // Both sides must be 32-bit pixels (the layer and the scratch are made so).
    if (dst.pixelStride != 4 || src.pixelStride != 4)
    {
        jassertfalse;
        return;
    }

    const auto region =
        srcArea.getIntersection ({ 0, 0, src.width, src.height }).translated (ix, iy).getIntersection ({ 0, 0, dst.width, dst.height });
    if (region.isEmpty())
        return;

    gain = juce::jlimit (0, 256, gain);
#if VT_SCREEN_BLEND_SSE2
    const __m128i gain16 = _mm_set1_epi16 (static_cast<short> (gain));
#endif

    for (int y = region.getY(); y < region.getBottom(); ++y)
    {
        std::uint8_t* d = dst.getPixelPointer (region.getX(), y);
        const std::uint8_t* s = src.getPixelPointer (region.getX() - ix, y - iy);
        int count = region.getWidth();

#if VT_SCREEN_BLEND_SSE2
        for (; count >= 4; count -= 4, d += 16, s += 16)
            blendFour (d, s, gain16);
#endif
        for (; count > 0; --count, d += 4, s += 4)
            blendOne (d, s, gain);
    }
}

} // namespace vt
