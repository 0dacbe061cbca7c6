#pragma once

// The --curve picture: output level over input level with the 1:1 line (left), and
// the gain reduction over input level (right), one line per compared setting.

#include "tools/render/Measurement.h"

#include <juce_graphics/juce_graphics.h>

namespace vrender
{

struct CurveSeries
{
    juce::String label; // "4:1", "Drums / Glue"; for a single curve, its settings ("Default")
    std::vector<CurvePoint> points;
};

inline constexpr int kCurveWidth = 1200;
inline constexpr int kCurveHeight = 620;

/** How deep the gain-reduction axis goes, in dB: 42 on every chart, so that two charts
    compare by eye (no setting reaches that from a sine at full scale without the trims);
    deeper, in 6 dB steps, only when a curve goes beyond it. */
double gainReductionAxisDepth (const std::vector<CurveSeries>& series);

/** Needs no display (a juce::ScopedJuceInitialiser_GUI must exist for the fonts). */
juce::Image drawCurveChart (const std::vector<CurveSeries>& series, const juce::String& title, const juce::String& subtitle);

} // namespace vrender
