#pragma once

// The --step picture: the gain reduction over the whole step sequence (top), the
// attack of the long burst in close-up (bottom left), and the releases after the
// short and the long burst laid over each other (bottom right), where the longer
// release after long compression shows.

#include "tools/render/Measurement.h"

#include <juce_graphics/juce_graphics.h>

namespace vrender
{

inline constexpr int kStepWidth = 1200;
inline constexpr int kStepHeight = 720;

/** Needs no display (a juce::ScopedJuceInitialiser_GUI must exist for the fonts). */
juce::Image drawStepChart (const StepResponse& response, const juce::String& title, const juce::String& subtitle);

} // namespace vrender
