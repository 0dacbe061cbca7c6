#include "product/panel/PanelImages.h"

#include "product/panel/ChassisGeometry.h"
#include "product/panel/ChassisImage.h"
#include "product/panel/PanelLaws.h"

#include <cmath>
#include <set>

namespace vt
{

Sprite Sprite::trimmed (const juce::Image& full, const juce::Image& source)
{
    if (! full.isValid() || full.getFormat() != juce::Image::ARGB)
        return { full, {}, source };

    // The bounds of the pixels with any alpha, read straight from the 32-bit pixels.
    const juce::Image::BitmapData data (full, juce::Image::BitmapData::readOnly);
    int left = data.width, right = -1, top = data.height, bottom = -1;
    for (int y = 0; y < data.height; ++y)
    {
        const auto* row = reinterpret_cast<const juce::PixelARGB*> (data.getLinePointer (y));
        int first = 0;
        while (first < data.width && row[first].getAlpha() == 0)
            ++first;
        if (first == data.width)
            continue;
        int last = data.width - 1;
        while (row[last].getAlpha() == 0)
            --last;
        left = juce::jmin (left, first);
        right = juce::jmax (right, last);
        top = juce::jmin (top, y);
        bottom = y;
    }

    if (right < 0) // nothing visible: keep a transparent pixel rather than nothing
        return { full.getClippedImage ({ 0, 0, 1, 1 }), {}, source };

    const auto cut = juce::Rectangle<int>::leftTopRightBottom (left - 2, top - 2, right + 3, bottom + 3).getIntersection (full.getBounds());
    return { full.getClippedImage (cut), cut.getPosition().toFloat(), source };
}

namespace
{
    // How far from its centre a spill picture has any light (0 for an all-black one).
    float lightRadius (const juce::Image& spill)
    {
        if (! spill.isValid())
            return 0.0f;

        const juce::Image::BitmapData data (spill, juce::Image::BitmapData::readOnly);
        const float cx = static_cast<float> (data.width) / 2.0f, cy = static_cast<float> (data.height) / 2.0f;
        float radiusSquared = 0.0f;
        for (int y = 0; y < data.height; ++y)
        {
            // Any non-zero colour byte counts as light (the alpha byte, if any, is 255 throughout).
            const auto* row = data.getLinePointer (y);
            const float dy = static_cast<float> (y) + 0.5f - cy;
            for (int x = 0; x < data.width; ++x)
            {
                const auto* pixel = row + x * data.pixelStride;
                const bool lit = data.pixelFormat == juce::Image::RGB
                    ? (pixel[0] | pixel[1] | pixel[2]) != 0
                    : (reinterpret_cast<const juce::PixelARGB*> (pixel)->getNativeARGB() & 0xffffffu) != 0;
                if (lit)
                {
                    const float dx = static_cast<float> (x) + 0.5f - cx;
                    radiusSquared = juce::jmax (radiusSquared, dx * dx + dy * dy);
                }
            }
        }
        return std::sqrt (radiusSquared);
    }
} // namespace

PanelImages PanelImages::load (bool hiRes)
{
    auto sprite = [hiRes] (const char* file) { return Sprite::trimmed (chassisImage (file, hiRes)); };

    PanelImages images;
    images.hiRes = hiRes;
    images.background = chassisImage ("background.png", hiRes);

    for (int i = 0; i < 5; ++i)
    {
        const auto& spec = chassis::kKnobs[i];
        const auto spill = chassisImage (spec.spillImage, hiRes);
        images.knobs[i] = { sprite (spec.baseImage), sprite (spec.pointerImage), sprite (spec.glowImage), sprite (spec.sheenImage), spill,
                            lightRadius (spill) };
        images.ratioOff[i] = sprite (chassis::kRatioButtons[i].offImage);
        images.ratioOn[i] = sprite (chassis::kRatioButtons[i].onImage);
    }

    images.toggleOff = sprite (chassis::kToggles[0].offImage);
    images.toggleOn = sprite (chassis::kToggles[0].onImage);
    images.lamp = sprite ("lamp_dirty_on.png");
    images.needle = sprite ("meter_needle.png");
    images.glass = sprite ("meter_glass.png");

    // Cut the glyph cells once.
    const auto strip = chassisImage ("readout_glyphs.png", hiRes);
    const int density = hiRes ? 2 : 1;
    const int cellW = static_cast<int> (chassis::kGlyphCellWidth) * density;
    const int cellH = static_cast<int> (chassis::kGlyphCellHeight) * density;
    if (strip.isValid())
        for (int i = 0; i < 14; ++i)
            images.glyphs[i] = Sprite::trimmed (strip.getClippedImage ({ i * cellW, 0, cellW, cellH }), strip);

    for (int c = 0; c < 7; ++c)
        images.captions[c] = sprite (kReadoutCaptions[c].image);

    return images;
}

std::size_t PanelImages::pixelBytes() const
{
    // Sprites are windows onto decoded images: count each decoded image once, whole.
    std::set<const juce::ImagePixelData*> counted;
    std::size_t bytes = 0;

    auto add = [&] (const juce::Image& image) {
        if (! image.isValid() || ! counted.insert (image.getPixelData()).second)
            return;
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        bytes += static_cast<std::size_t> (data.lineStride) * static_cast<std::size_t> (data.height);
    };

    add (background);
    for (const auto& knob : knobs)
    {
        for (const auto* sprite : { &knob.base, &knob.pointer, &knob.glow, &knob.sheen })
            add (sprite->source);
        add (knob.spill);
    }
    for (int j = 0; j < 5; ++j)
    {
        add (ratioOff[j].source);
        add (ratioOn[j].source);
    }
    for (const auto* sprite : { &toggleOff, &toggleOn, &lamp, &needle, &glass })
        add (sprite->source);
    for (const auto& glyph : glyphs)
        add (glyph.source);
    for (const auto& caption : captions)
        add (caption.source);
    return bytes;
}

} // namespace vt
