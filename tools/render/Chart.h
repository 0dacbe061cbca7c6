#pragma once

// Small charting pieces shared by the renderer's pictures: a plotting frame with
// axes and grid, lines in data coordinates, titles and legends, one palette.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vrender::chart
{

const juce::Colour kBackground { 0xFFFCFCFB };
const juce::Colour kPanel { 0xFFFFFFFF };
const juce::Colour kGrid { 0xFFE4E4E0 };
const juce::Colour kAxis { 0xFF9A9A94 };
const juce::Colour kText { 0xFF2B2B2B };
const juce::Colour kTextDim { 0xFF6B6B66 };

/** Colours that stay apart for colour-blind eyes too (Okabe and Ito's set), in order of use. */
juce::Colour seriesColour (size_t index);

/** A step of 1, 2 or 5 times a power of ten that cuts `range` into about `ticks` parts. */
double niceStep (double range, double ticks);

/** The tick's value with as many decimals as the step needs. */
juce::String tickLabel (double value, double step);

struct Axis
{
    double from = 0.0; // value at the left (x) or bottom (y) edge
    double to = 1.0;   // value at the right (x) or top (y) edge
    double step = 0.1; // grid spacing
    juce::String title;
};

/** A rectangle on the image that shows the data between the axes' limits. */
struct Frame
{
    juce::Rectangle<float> area;
    Axis x, y;

    float xFor (double value) const;
    float yFor (double value) const;
};

/** Panel, grid, tick labels and axis titles. */
void drawFrame (juce::Graphics& g, const Frame& frame);

/** A polyline through the points, clipped to the frame; NaN values break the line. */
void drawSeries (juce::Graphics& g, const Frame& frame, const std::vector<double>& xs, const std::vector<double>& ys, juce::Colour colour,
                 float width, bool dashed = false);

/** The chart's title in bold and a subtitle under it, from the top-left corner. */
void drawTitle (juce::Graphics& g, const juce::String& title, const juce::String& subtitle, float left, float width);

struct LegendEntry
{
    juce::String text;
    juce::Colour colour;
    bool dashed = false;
};

/** A boxed legend with one line per entry, its top-left corner at `topLeft`. */
void drawLegend (juce::Graphics& g, const std::vector<LegendEntry>& entries, juce::Point<float> topLeft);

/** A text on a light box inside the frame: in its top-left corner, or at the middle of its right edge. */
void drawNote (juce::Graphics& g, const Frame& frame, const juce::StringArray& lines, bool middleRight = false);

} // namespace vrender::chart
