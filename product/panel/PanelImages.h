#pragma once

// The decoded panel images of one density, held for as long as the panel shows
// them: the toolkit's image cache drops images that nobody holds after a few
// seconds, and a drag after a pause must not decode PNGs again.

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <functional>

namespace vt
{

/** A panel image cut down to where it is not fully transparent, plus a margin
    of two transparent pixels, in an image of its own. Drawn moved by `offset`,
    it touches far fewer pixels (a pointer mark fills under 1 % of its square)
    and gives the picture the whole image gives: the margin keeps the filter's
    samples at the cut transparent, and only the renderer's fixed-point sample
    positions may round differently (a level or two in a few pixels). The whole
    image need not be kept, so the set holds a fraction of what was decoded. */
struct Sprite
{
    juce::Image image;
    juce::Point<float> offset; // of the cut inside the full image, in its pixels

    /** `full` cut down (an image that is not ARGB is kept whole). */
    static Sprite trimmed (const juce::Image& full);

    bool isValid() const { return image.isValid(); }

    /** `placement` for the full image, turned into the placement of the cut. */
    juce::AffineTransform place (const juce::AffineTransform& placement) const
    {
        return juce::AffineTransform::translation (offset).followedBy (placement);
    }
};

struct KnobImages
{
    Sprite base, pointer, glow, sheen;
    juce::Image spill;        // RGB on black
    float spillRadius = 0.0f; // distance from the spill's centre beyond which it is black, in its pixels
};

struct PanelImages
{
    bool hiRes = false;
    juce::Image background;
    KnobImages knobs[5]; // rows of chassis::kKnobs
    Sprite ratioOff[5];  // rows of chassis::kRatioButtons
    Sprite ratioOn[5];
    Sprite toggleOff, toggleOn;
    Sprite lamp;
    Sprite needle, glass;
    Sprite glyphs[14];  // cells of the glyph strip, in chassis::kGlyphOrder
    Sprite captions[7]; // rows of kReadoutCaptions

    /** Every image at 2x (hiRes) or 1x, decoded afresh on this thread and one
        more; a missing one stays null. `meanwhile`, if given, runs on this thread
        while the other one starts decoding. */
    static PanelImages load (bool hiRes, const std::function<void()>& meanwhile = {});

    /** Bytes of pixels held, each shared picture counted once. */
    std::size_t pixelBytes() const;
};

} // namespace vt
