#pragma once

// Draws the compressor panel from its images: a static layer cached at device
// resolution (background, knobs with their light spill, ratio buttons, clean
// toggle, lamp), re-rendered only when a parameter value, the size or the pixel
// scale changes, and on every paint the overlay on top of it (readout, needle,
// glass).

#include "product/panel/PanelImageStore.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>

namespace vt
{

/** Everything one paint shows, read from the parameters and the meter. */
struct PanelFrame
{
    float knobs[5] {};         // normalised values, rows of chassis::kKnobs
    float ratio = 0.0f;        // normalised "ratio"
    float clean = 0.0f;        // normalised "clean"
    int activeKnob = -1;       // the knob being dragged, -1 if none
    float activeKnobValue = 0; // its plain value, shown on the readout
    bool bypassed = false;
    float meterDb = 0.0f; // smoothed gain reduction
};

class PanelPainter
{
public:
    /** Paints the panel into a component of width x height. */
    void paint (juce::Graphics& g, int width, int height, const PanelFrame& frame);

    /** How many times the static layer has been rendered. */
    int staticLayerRenders() const noexcept { return renders; }

    /** Bytes held in decoded images, the static layer and the spill scratch image. */
    std::size_t heldBytes() const;

    /** The decoded images painted with, shared with every other panel of the
        process; null before the first paint. */
    const PanelImages* images() const noexcept { return imageSet.get(); }

private:
    using StaticKey = std::array<float, 10>;

    void renderStaticLayer (float pixelScale, int width, int height, const PanelFrame& frame, bool layerIsClear);
    void drawSpill (int knob, const juce::AffineTransform& designToLayer, float pixelScale, float designScale, float angle,
                    float brightness);
    void drawOverlay (juce::Graphics& g, const PanelFrame& frame);

    /** One knob's light, turned and placed at the layer's resolution, black
        outside its lit disc. Kept per knob rather than in one shared scratch
        image, so that while a knob is dragged only its own light is turned again
        (turning the five lights was over half of a 2x render). */
    struct SpillLight
    {
        juce::Image image;
        juce::Point<int> origin;     // its top-left pixel on the static layer
        std::array<float, 5> key {}; // angle, pixel scale, design scale, knob centre on the layer
    };

    std::shared_ptr<PanelImageStore> store = PanelImageStore::acquire();
    std::shared_ptr<const PanelImages> imageSet; // the density in use
    juce::Image staticLayer;
    SpillLight spillLights[5];
    std::optional<StaticKey> staticKey;
    int renders = 0;
};

} // namespace vt
