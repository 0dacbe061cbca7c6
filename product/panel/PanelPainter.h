#pragma once

// Draws the compressor panel from its images: a static layer cached at device
// resolution (background, knobs with their light spill, ratio buttons, clean
// toggle, lamp), re-rendered only when a parameter value, the size or the pixel
// scale changes, and on every paint the overlay on top of it (readout, needle,
// glass).

#include "product/panel/PanelImages.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstddef>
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
    float meterDb = 0.0f;      // smoothed gain reduction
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

private:
    using StaticKey = std::array<float, 10>;

    void renderStaticLayer (float pixelScale, int width, int height, const PanelFrame& frame);
    void drawSpill (int knob, const juce::AffineTransform& designToLayer, float pixelScale, float designScale, float angle, float brightness);
    void drawOverlay (juce::Graphics& g, const PanelFrame& frame);

    std::optional<PanelImages> images;
    juce::Image staticLayer;
    juce::Image spillScratch;
    std::optional<StaticKey> staticKey;
    int renders = 0;
};

} // namespace vt
