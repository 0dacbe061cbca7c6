#pragma once

// The light spill's screen blend into the premultiplied static layer.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace vt
{

/** One pixel of the blend, the reference for the loop below. `dst` and `src` are
    32-bit ARGB words (alpha in the top byte); `dst` is premultiplied. For each of
    red, green and blue: t = (S * gain) >> 8, D <- min(A, D + ((A - D) * t) / 255)
    with truncating division. Alpha stays; the source's alpha is ignored. */
inline std::uint32_t screenBlendPixel (std::uint32_t dst, std::uint32_t src, int gain) noexcept
{
    const int a = static_cast<int> (dst >> 24);
    std::uint32_t out = dst & 0xff000000u;

    for (int shift = 0; shift < 24; shift += 8)
    {
        const int d = static_cast<int> ((dst >> shift) & 0xffu);
        const int t = (static_cast<int> ((src >> shift) & 0xffu) * gain) >> 8;
        const int blended = juce::jmin (a, d + ((a - d) * t) / 255);
        out |= static_cast<std::uint32_t> (blended) << shift;
    }
    return out;
}

/** Screen-blends the spill picture `src` into `dst` (both 32-bit ARGB, `dst`
    premultiplied) at brightness gain/256 (0...256). `src` pixel (0, 0) lies on `dst`
    pixel (ix, iy); the blended region is `srcArea` (in `src` pixels) placed there,
    clipped to both images. Processes four pixels at a time where the row allows;
    the result equals screenBlendPixel on every pixel. */
void screenBlend (const juce::Image::BitmapData& dst, const juce::Image::BitmapData& src, int ix, int iy, juce::Rectangle<int> srcArea,
                  int gain) noexcept;

} // namespace vt
