#include "product/panel/PanelImages.h"

#include "product/panel/ChassisGeometry.h"
#include "product/panel/ChassisImage.h"
#include "product/panel/PanelLaws.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <set>
#include <system_error>
#include <vector>

namespace vt
{

namespace
{
    // The pixels of `area` of `image` in an image of their own.
    juce::Image copyOf (const juce::Image& image, juce::Rectangle<int> area)
    {
        juce::Image copy (image.getFormat(), area.getWidth(), area.getHeight(), false);
        const juce::Image::BitmapData from (image, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (copy, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
            std::memcpy (to.getLinePointer (y), from.getPixelPointer (area.getX(), area.getY() + y),
                         static_cast<size_t> (area.getWidth() * from.pixelStride));
        return copy;
    }
} // namespace

Sprite Sprite::trimmed (const juce::Image& full)
{
    if (! full.isValid() || full.getFormat() != juce::Image::ARGB)
        return { full, {} };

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
        return { copyOf (full, { 0, 0, 1, 1 }), {} };

    const auto cut = juce::Rectangle<int>::leftTopRightBottom (left - 2, top - 2, right + 3, bottom + 3).getIntersection (full.getBounds());
    return { copyOf (full, cut), cut.getPosition().toFloat() };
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

namespace
{
    // One picture to decode and what is made of it for the member it goes into.
    // Each job writes only its own member, so jobs can run side by side.
    struct DecodeJob
    {
        const char* file;
        std::function<void (const juce::Image&)> keep;
        int encodedBytes = 0; // how much there is to decode: the larger, the earlier it starts
    };

    bool showSamePictures (const chassis::KnobSpec& a, const chassis::KnobSpec& b)
    {
        for (auto file : { &chassis::KnobSpec::baseImage, &chassis::KnobSpec::pointerImage, &chassis::KnobSpec::glowImage,
                           &chassis::KnobSpec::sheenImage, &chassis::KnobSpec::spillImage })
            if (std::strcmp (a.*file, b.*file) != 0)
                return false;
        return true;
    }

    // Runs every job once, on this thread and one more: the 2x background alone is
    // over half of the decoding, so two threads nearly halve the first opening.
    // The other thread starts on the largest picture while this one does
    // `meanwhile` first.
    void runOnTwoThreads (std::vector<DecodeJob>& jobs, bool hiRes, const std::function<void()>& meanwhile)
    {
        std::sort (jobs.begin(), jobs.end(), [] (const DecodeJob& a, const DecodeJob& b) { return a.encodedBytes > b.encodedBytes; });

        std::atomic<size_t> next { 0 };
        auto work = [&jobs, &next, hiRes] {
            for (size_t i = next++; i < jobs.size(); i = next++)
                jobs[i].keep (decodeChassisImage (jobs[i].file, hiRes));
        };

        std::future<void> helper; // waits for its thread however this function is left
        try
        {
            helper = std::async (std::launch::async, work);
        }
        catch (const std::system_error&)
        {
            // No thread to be had: this thread does all of it.
        }

        if (meanwhile)
            meanwhile();
        work();
        if (helper.valid())
            helper.get();
    }
} // namespace

PanelImages PanelImages::load (bool hiRes, const std::function<void()>& meanwhile)
{
    PanelImages images;
    images.hiRes = hiRes;

    std::vector<DecodeJob> jobs;
    auto add = [&jobs, hiRes] (const char* file, std::function<void (const juce::Image&)> keep) {
        int size = 0;
        chassisResource (chassisResourceName (file, hiRes), size);
        jobs.push_back ({ file, std::move (keep), size });
    };
    auto sprite = [&add] (const char* file, Sprite& into) {
        add (file, [&into] (const juce::Image& image) { into = Sprite::trimmed (image); });
    };

    add ("background.png", [&images] (const juce::Image& image) { images.background = image; });

    // Knobs that show the same pictures (INPUT and OUTPUT, ATTACK and RELEASE)
    // share one decoding of them: each takes the first such knob's after decoding.
    int pictureSource[5];
    for (int i = 0; i < 5; ++i)
    {
        pictureSource[i] = i;
        for (int j = 0; j < i && pictureSource[i] == i; ++j)
            if (showSamePictures (chassis::kKnobs[i], chassis::kKnobs[j]))
                pictureSource[i] = j;

        sprite (chassis::kRatioButtons[i].offImage, images.ratioOff[i]);
        sprite (chassis::kRatioButtons[i].onImage, images.ratioOn[i]);
        if (pictureSource[i] != i)
            continue;

        const auto& spec = chassis::kKnobs[i];
        auto& knob = images.knobs[i];
        sprite (spec.baseImage, knob.base);
        sprite (spec.pointerImage, knob.pointer);
        sprite (spec.glowImage, knob.glow);
        sprite (spec.sheenImage, knob.sheen);
        add (spec.spillImage, [&knob] (const juce::Image& image) {
            knob.spill = image;
            knob.spillRadius = lightRadius (image);
        });
    }

    sprite (chassis::kToggles[0].offImage, images.toggleOff);
    sprite (chassis::kToggles[0].onImage, images.toggleOn);
    sprite ("lamp_dirty_on.png", images.lamp);
    sprite ("meter_needle.png", images.needle);
    sprite ("meter_glass.png", images.glass);

    // The glyph strip, cut into its cells once.
    add ("readout_glyphs.png", [&images, hiRes] (const juce::Image& strip) {
        const int density = hiRes ? 2 : 1;
        const int cellW = static_cast<int> (chassis::kGlyphCellWidth) * density;
        const int cellH = static_cast<int> (chassis::kGlyphCellHeight) * density;
        if (strip.isValid())
            for (int i = 0; i < 14; ++i)
                images.glyphs[i] = Sprite::trimmed (strip.getClippedImage ({ i * cellW, 0, cellW, cellH }));
    });

    for (int c = 0; c < 7; ++c)
        sprite (kReadoutCaptions[c].image, images.captions[c]);

    runOnTwoThreads (jobs, hiRes, meanwhile);
    for (int i = 0; i < 5; ++i)
        if (pictureSource[i] != i)
            images.knobs[i] = images.knobs[pictureSource[i]];
    return images;
}

std::size_t PanelImages::pixelBytes() const
{
    // Members that show the same picture share it: count each one once.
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
            add (sprite->image);
        add (knob.spill);
    }
    for (int j = 0; j < 5; ++j)
    {
        add (ratioOff[j].image);
        add (ratioOn[j].image);
    }
    for (const auto* sprite : { &toggleOff, &toggleOn, &lamp, &needle, &glass })
        add (sprite->image);
    for (const auto& glyph : glyphs)
        add (glyph.image);
    for (const auto& caption : captions)
        add (caption.image);
    return bytes;
}

} // namespace vt
