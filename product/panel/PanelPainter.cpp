#include "product/panel/PanelPainter.h"

#include "product/ParameterIds.h"
#include "product/panel/ChassisGeometry.h"
#include "product/panel/DesignSpace.h"
#include "product/panel/PanelLaws.h"
#include "product/panel/ScreenBlend.h"

#include <cmath>
#include <cstring>

namespace vt
{
namespace
{
    int roundHalfEven (float x) noexcept
    {
        return static_cast<int> (std::nearbyint (x));
    }

    // Draws a sprite where `placement` (image pixels to design units) puts its
    // whole image; a missing image is skipped.
    void drawImage (juce::Graphics& g, const Sprite& sprite, const juce::AffineTransform& placement, float opacity = 1.0f)
    {
        if (! sprite.isValid())
            return;
        g.setOpacity (opacity);
        g.drawImageTransformed (sprite.image, sprite.place (placement));
    }

    bool isWhole (float x) noexcept
    {
        return x == std::floor (x);
    }

    // Puts the background on the layer as its first picture: a plain copy of the
    // rows where it lands pixel for pixel (exactly what drawing it over transparent
    // black gives), otherwise drawn by the renderer. The layer is cleared first
    // unless it is clear already or the copy covers all of it.
    void putBackground (juce::Image& layer, bool layerIsClear, const juce::Image& image, const juce::AffineTransform& t)
    {
        const bool pixelForPixel = image.isValid() && image.getFormat() == juce::Image::ARGB && t.mat00 == 1.0f && t.mat11 == 1.0f
            && t.mat01 == 0.0f && t.mat10 == 0.0f && isWhole (t.mat02) && isWhole (t.mat12);
        const int dx = pixelForPixel ? static_cast<int> (t.mat02) : 0;
        const int dy = pixelForPixel ? static_cast<int> (t.mat12) : 0;
        const auto copied =
            pixelForPixel ? image.getBounds().translated (dx, dy).getIntersection (layer.getBounds()) : juce::Rectangle<int>();

        if (! layerIsClear && copied != layer.getBounds())
            layer.clear (layer.getBounds());

        if (! image.isValid())
            return;

        if (! pixelForPixel)
        {
            juce::Graphics g (layer);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImageTransformed (image, t);
            return;
        }

        const juce::Image::BitmapData dst (layer, juce::Image::BitmapData::writeOnly);
        const juce::Image::BitmapData src (image, juce::Image::BitmapData::readOnly);
        for (int y = copied.getY(); y < copied.getBottom(); ++y)
            std::memcpy (dst.getPixelPointer (copied.getX(), y), src.getPixelPointer (copied.getX() - dx, y - dy),
                         static_cast<size_t> (copied.getWidth()) * 4u);
    }

    juce::AffineTransform placedAt (float k, float x, float y)
    {
        return juce::AffineTransform::scale (k).translated (x, y);
    }

    // Scaled by k, turned by `degrees` about the centre of a `size` square, then placed.
    juce::AffineTransform turnedAt (float k, float degrees, float size, float x, float y)
    {
        return juce::AffineTransform::scale (k).rotated (juce::degreesToRadians (degrees), size / 2.0f, size / 2.0f).translated (x, y);
    }

    juce::Image newArgbImage (int width, int height, bool clear)
    {
        return juce::Image (juce::Image::ARGB, width, height, clear, juce::SoftwareImageType());
    }
} // namespace

void PanelPainter::paint (juce::Graphics& g, int width, int height, const PanelFrame& frame)
{
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto design = DesignTransform::forSize (width, height);
    const bool hiRes = useHiResImages (pixelScale, design.scale);

    const int layerWidth = juce::jmax (1, roundHalfEven (static_cast<float> (width) * pixelScale));
    const int layerHeight = juce::jmax (1, roundHalfEven (static_cast<float> (height) * pixelScale));

    // A layer of a new size starts clear. Its first touch of fresh memory costs
    // about as much as decoding a picture, so when the images are still to be
    // decoded it is made while the other thread decodes.
    bool layerIsClear = false;
    auto fitLayer = [&] {
        if (! (staticLayer.isValid() && staticLayer.getWidth() == layerWidth && staticLayer.getHeight() == layerHeight))
        {
            staticLayer = newArgbImage (layerWidth, layerHeight, true);
            staticKey.reset();
            layerIsClear = true;
        }
    };

    // Hold one density at a time; fetch the other only when the choice flips.
    if (imageSet == nullptr || imageSet->hiRes != hiRes)
        imageSet = store->images (hiRes, fitLayer);
    fitLayer();

    const StaticKey key { pixelScale,
                          static_cast<float> (width),
                          static_cast<float> (height),
                          frame.ratio,
                          frame.knobs[0],
                          frame.knobs[1],
                          frame.knobs[2],
                          frame.knobs[3],
                          frame.knobs[4],
                          frame.clean };

    if (staticKey != key)
    {
        staticKey = key;
        renderStaticLayer (pixelScale, width, height, frame, layerIsClear);
    }

    {
        // One layer pixel on one device pixel.
        const juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);
        g.drawImageTransformed (staticLayer, juce::AffineTransform::scale (1.0f / pixelScale));
    }

    const juce::Graphics::ScopedSaveState state (g);
    g.addTransform (design.toAffine());
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    drawOverlay (g, frame);
}

void PanelPainter::renderStaticLayer (float pixelScale, int width, int height, const PanelFrame& frame, bool layerIsClear)
{
    ++renders;
    const auto design = DesignTransform::forSize (width, height);
    const auto designToLayer = design.toAffine().scaled (pixelScale);
    const float k = imageSet->hiRes ? 0.5f : 1.0f;

    float angles[5], brightness[5];
    for (int i = 0; i < 5; ++i)
    {
        angles[i] = pointerAngleDegrees (frame.knobs[i]);
        brightness[i] = knobBrightness (frame.knobs[i], chassis::kKnobs[i].nominal);
    }

    putBackground (staticLayer, layerIsClear, imageSet->background, placedAt (k, 0.0f, 0.0f).followedBy (designToLayer));

    {
        juce::Graphics g (staticLayer);
        g.addTransform (designToLayer);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        for (int i = 0; i < 5; ++i)
        {
            const auto& spec = chassis::kKnobs[i];
            const auto& knob = imageSet->knobs[i];
            const float x0 = spec.centreX - spec.size / 2.0f;
            const float y0 = spec.centreY - spec.size / 2.0f;
            const auto turned = turnedAt (k, angles[i], spec.size, x0, y0);

            drawImage (g, knob.base, placedAt (k, x0, y0));
            drawImage (g, knob.pointer, turned);
            drawImage (g, knob.glow, turned, brightness[i]);
            drawImage (g, knob.sheen, placedAt (k, x0, y0));
        }
    }

    // The light the pointers throw, after every knob body so that it falls on them too.
    for (int i = 0; i < 5; ++i)
        drawSpill (i, designToLayer, pixelScale, design.scale, angles[i], brightness[i]);

    juce::Graphics g (staticLayer);
    g.addTransform (designToLayer);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // "ALL" presses every button.
    using client::kRatioAll;
    const int ratio = juce::jlimit (0, kRatioAll, roundHalfEven (frame.ratio * static_cast<float> (kRatioAll)));
    for (int j = 0; j < client::kNumRatios; ++j)
    {
        const auto& rect = chassis::kRatioButtons[j].imageRect;
        const bool on = j == kRatioAll ? ratio == kRatioAll : (ratio == j || ratio == kRatioAll);
        drawImage (g, on ? imageSet->ratioOn[j] : imageSet->ratioOff[j], placedAt (k, rect.x, rect.y));
    }

    const bool clean = frame.clean > 0.5f;
    const auto& toggle = chassis::kToggles[0].imageRect;
    drawImage (g, clean ? imageSet->toggleOn : imageSet->toggleOff, placedAt (k, toggle.x, toggle.y));

    // The lamp is lit in the colour voicing; otherwise the background's socket shows.
    if (! clean)
        drawImage (g, imageSet->lamp, placedAt (k, chassis::kLampRect.x, chassis::kLampRect.y));
}

void PanelPainter::drawSpill (int knob, const juce::AffineTransform& designToLayer, float pixelScale, float designScale, float angle,
                              float brightness)
{
    const auto& spec = chassis::kKnobs[knob];
    const auto& spill = imageSet->knobs[knob].spill;
    if (! spill.isValid())
        return;

    float cx = spec.centreX, cy = spec.centreY;
    designToLayer.transformPoint (cx, cy);

    auto& light = spillLights[knob];
    const std::array<float, 5> key { angle, pixelScale, designScale, cx, cy };
    if (! light.image.isValid() || light.key != key)
    {
        light.key = key;

        // The n x n square centred on the knob that holds its whole spill picture.
        const int n = static_cast<int> (std::ceil (pixelScale * designScale * spec.spillSize)) + 2;
        const int ix = static_cast<int> (std::floor (cx - static_cast<float> (n) / 2.0f));
        const int iy = static_cast<int> (std::floor (cy - static_cast<float> (n) / 2.0f));

        // Outside its light radius the picture is black, which the blend would add
        // as nothing: only the square around the lit disc (two pixels wider, for the
        // filter's reach) is kept.
        const float k = imageSet->hiRes ? 0.5f : 1.0f;
        const juce::Point<float> centre (cx - static_cast<float> (ix), cy - static_cast<float> (iy));
        const float radius = (imageSet->knobs[knob].spillRadius + 2.0f) * k * pixelScale * designScale;
        const auto disc = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
        const auto lit = disc.getSmallestIntegerContainer().getIntersection ({ 0, 0, n, n });
        if (lit.isEmpty())
        {
            light.image = {};
            return;
        }

        if (light.image.getBounds() != lit.withZeroOrigin())
            light.image = newArgbImage (lit.getWidth(), lit.getHeight(), false);
        light.origin = { ix + lit.getX(), iy + lit.getY() };

        // The spill centred on the knob at the layer's resolution, turned with the pointer.
        const auto shift = -lit.getPosition().toFloat();
        juce::Graphics g (light.image);
        g.fillAll (juce::Colours::black);
        juce::Path litDisc;
        litDisc.addEllipse (disc + shift);
        g.reduceClipRegion (litDisc);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        const float half = spec.spillSize / 2.0f;
        g.drawImageTransformed (spill,
                                juce::AffineTransform::scale (k)
                                    .rotated (juce::degreesToRadians (angle), half, half)
                                    .translated (-half, -half)
                                    .scaled (pixelScale * designScale)
                                    .translated (centre + shift));
    }

    if (! light.image.isValid())
        return;

    const int gain = juce::jlimit (0, 256, roundHalfEven (brightness * 256.0f));
    const juce::Image::BitmapData layer (staticLayer, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData lightData (light.image, juce::Image::BitmapData::readOnly);
    screenBlend (layer, lightData, light.origin.x, light.origin.y, light.image.getBounds(), gain);
}

void PanelPainter::drawOverlay (juce::Graphics& g, const PanelFrame& frame)
{
    const float k = imageSet->hiRes ? 0.5f : 1.0f;
    const auto readout = readoutFor (frame.activeKnob, frame.activeKnobValue, frame.bypassed, frame.meterDb);

    const int length = readout.text.length();
    for (int i = 0; i < length; ++i)
    {
        const int glyph = glyphIndex (readout.text[i]);
        if (glyph >= 0) // characters outside the strip keep their place but show nothing
            drawImage (g, imageSet->glyphs[glyph], placedAt (k, glyphCellX (length, i), chassis::kReadoutGlyphTop));
    }

    const auto& caption = kReadoutCaptions[readout.caption];
    drawImage (g, imageSet->captions[readout.caption], placedAt (k, caption.x, chassis::kReadoutCaptionTop));

    const auto& meter = chassis::kMeterRect;
    drawImage (g, imageSet->needle, turnedAt (k, needleAngleDegrees (frame.meterDb), meter.width, meter.x, meter.y));
    drawImage (g, imageSet->glass, placedAt (k, meter.x, meter.y));
}

std::size_t PanelPainter::heldBytes() const
{
    std::size_t bytes = imageSet != nullptr ? imageSet->pixelBytes() : 0;
    auto add = [&bytes] (const juce::Image& layer) {
        if (layer.isValid())
            bytes += static_cast<std::size_t> (layer.getWidth()) * static_cast<std::size_t> (layer.getHeight()) * 4u;
    };
    add (staticLayer);
    for (const auto& light : spillLights)
        add (light.image);
    return bytes;
}

} // namespace vt
