// The light spill's screen blend: the four-pixel loop against the per-pixel
// formula, written out here channel by channel.

#include "product/panel/ScreenBlend.h"

#include <gtest/gtest.h>

namespace
{
juce::Image argb (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

// A premultiplied layer with opaque, translucent and fully transparent pixels.
juce::Image syntheticLayer (int w, int h, juce::Random& random)
{
    auto image = argb (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int kind = random.nextInt (4);
            const auto a = static_cast<juce::uint8> (kind == 0 ? 0 : kind == 1 ? 255 : random.nextInt (256));
            auto channel = [&] { return static_cast<juce::uint8> (a == 0 ? 0 : random.nextInt (a + 1)); };
            juce::PixelARGB p;
            p.setARGB (a, channel(), channel(), channel());
            juce::Image::BitmapData data (image, x, y, 1, 1, juce::Image::BitmapData::writeOnly);
            *reinterpret_cast<juce::PixelARGB*> (data.data) = p;
        }
    return image;
}

// Light on black with an arbitrary alpha byte, which the blend must ignore.
juce::Image syntheticSpill (int w, int h, juce::Random& random)
{
    auto image = argb (w, h);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y))
                ->setARGB (static_cast<juce::uint8> (random.nextInt (256)), static_cast<juce::uint8> (random.nextInt (256)),
                           static_cast<juce::uint8> (random.nextInt (256)), static_cast<juce::uint8> (random.nextInt (256)));
    return image;
}

juce::PixelARGB pixel (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
}

// The formula, one channel at a time.
juce::PixelARGB expectedBlend (juce::PixelARGB d, juce::PixelARGB s, int gain)
{
    const int a = d.getAlpha();
    auto channel = [&] (int dc, int sc) {
        const int t = (sc * gain) >> 8;
        return static_cast<juce::uint8> (std::min (a, dc + ((a - dc) * t) / 255));
    };
    juce::PixelARGB out;
    out.setARGB (d.getAlpha(), channel (d.getRed(), s.getRed()), channel (d.getGreen(), s.getGreen()), channel (d.getBlue(), s.getBlue()));
    return out;
}

void blend (juce::Image& layer, const juce::Image& spill, int ix, int iy, juce::Rectangle<int> area, int gain)
{
    const juce::Image::BitmapData dst (layer, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src (spill, juce::Image::BitmapData::readOnly);
    vt::screenBlend (dst, src, ix, iy, area, gain);
}
} // namespace

TEST (ScreenBlend, MatchesThePerPixelFormulaInsideTheSquareAndTouchesNothingElse)
{
    juce::Random random (42);

    struct Case
    {
        int layerW, layerH, ix, iy, n, gain;
        juce::Rectangle<int> area;
    };
    const Case cases[] = {
        { 13, 9, 2, 1, 7, 141, { 0, 0, 7, 7 } },     // odd widths: four at a time plus a tail of three
        { 16, 16, 0, 0, 16, 256, { 0, 0, 16, 16 } }, // whole rows of fours at full gain
        { 11, 7, -3, -2, 9, 200, { 0, 0, 9, 9 } },   // square hanging over the top-left corner
        { 11, 7, 6, 4, 9, 77, { 0, 0, 9, 9 } },      // ... and over the bottom-right corner
        { 14, 10, 1, 2, 9, 180, { 2, 1, 6, 5 } },    // part of the picture only
        { 9, 5, 1, 1, 3, 0, { 0, 0, 3, 3 } },        // zero gain changes nothing
        { 8, 8, 20, 20, 4, 256, { 0, 0, 4, 4 } },    // entirely outside
        { 8, 8, 0, 0, 4, 256, { 2, 2, 9, 9 } },      // an area larger than the picture stops at its edge
    };

    for (const auto& c : cases)
    {
        const auto before = syntheticLayer (c.layerW, c.layerH, random);
        const auto spill = syntheticSpill (c.n, c.n, random);
        auto layer = before.createCopy();
        blend (layer, spill, c.ix, c.iy, c.area, c.gain);

        const auto square = c.area.getIntersection ({ 0, 0, c.n, c.n }).translated (c.ix, c.iy);
        for (int y = 0; y < c.layerH; ++y)
            for (int x = 0; x < c.layerW; ++x)
            {
                const auto d = pixel (before, x, y);
                const auto got = pixel (layer, x, y);
                const auto want = square.contains (x, y) ? expectedBlend (d, pixel (spill, x - c.ix, y - c.iy), c.gain) : d;
                ASSERT_EQ (got.getNativeARGB(), want.getNativeARGB()) << "pixel " << x << "," << y << " of case gain " << c.gain;

                // Premultiplication holds and transparent pixels stay untouched.
                EXPECT_LE (got.getRed(), got.getAlpha());
                EXPECT_LE (got.getGreen(), got.getAlpha());
                EXPECT_LE (got.getBlue(), got.getAlpha());
                if (d.getAlpha() == 0)
                {
                    EXPECT_EQ (got.getNativeARGB(), 0u);
                }
            }
    }
}

TEST (ScreenBlend, FullLightOnOpaqueBlackGivesTheLightAndWhiteStaysWhite)
{
    auto layer = argb (6, 1);
    auto spill = argb (6, 1);
    {
        juce::Image::BitmapData d (layer, juce::Image::BitmapData::writeOnly);
        juce::Image::BitmapData s (spill, juce::Image::BitmapData::writeOnly);
        for (int x = 0; x < 6; ++x)
        {
            reinterpret_cast<juce::PixelARGB*> (d.getPixelPointer (x, 0))
                ->setARGB (255, x == 5 ? 255 : 0, x == 5 ? 255 : 0, x == 5 ? 255 : 0);
            reinterpret_cast<juce::PixelARGB*> (s.getPixelPointer (x, 0))->setARGB (0, 240, 140, 70);
        }
    }

    blend (layer, spill, 0, 0, { 0, 0, 6, 1 }, 256);
    EXPECT_EQ (pixel (layer, 0, 0).getNativeARGB(), 0xfff08c46u); // gain 256 passes the light through unchanged
    EXPECT_EQ (pixel (layer, 4, 0).getNativeARGB(), 0xfff08c46u);
    EXPECT_EQ (pixel (layer, 5, 0).getNativeARGB(), 0xffffffffu); // a screen never darkens
}
