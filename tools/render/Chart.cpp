/*
 * Drawing helpers for line charts. A Frame maps data values to pixel positions inside its area,
 * and drawFrame paints the panel, grid, tick labels and axis titles. drawSeries, drawLegend,
 * drawNote and drawTitle then draw over it. Tick positions follow each Axis's step, which niceStep
 * can choose from a range; tickLabel derives the number of decimals from that same step. drawFrame
 * fills the whole area, so it has to come before the series or it covers them.
 */
#include "tools/render/Chart.h"

#include "shell/NumberText.h"

#include <cmath>

namespace vrender::chart
{

juce::Colour seriesColour (size_t index)
{
    static const juce::uint32 colours[] = {
        0xFF0072B2, 0xFFE69F00, 0xFF009E73, 0xFFD55E00, 0xFFCC79A7, 0xFF56B4E9, 0xFF000000, 0xFFB8A000
    };
    // The index wraps around, so the ninth series reuses the first colour.
    return juce::Colour (colours[index % std::size (colours)]);
}

double niceStep (double range, double ticks)
{
    // Rounds the raw step up to 1, 2 or 5 times a power of ten, and fewer than one tick counts as
    // one. Example: range 37 over 5 ticks gives raw 7.4 and step 10; range 0.9 over 4 gives raw
    // 0.225, power 0.1 and step 0.5.
    const double raw = range / std::max (1.0, ticks);
    const double power = std::pow (10.0, std::floor (std::log10 (raw)));
    for (double m : { 1.0, 2.0, 5.0, 10.0 })
        if (m * power >= raw)
            return m * power;
    return 10.0 * power;
}

juce::String tickLabel (double value, double step)
{
    // Example: step 0.5 gives 1 decimal and 0.02 gives 2. The small epsilon keeps an exact power
    // of ten such as 0.1 at 1 decimal instead of rounding up to 2.
    const int decimals = step >= 1.0 ? 0 : static_cast<int> (std::ceil (-std::log10 (step) - 1.0e-9));
    const auto text = decimals > 0 ? zep::formatFixed (value, decimals) : zep::formatGeneral (value);
    // Fixed formatting of a tiny negative value can print "-0", which is shown as "0".
    return text == "-0" ? juce::String ("0") : text;
}

float Frame::xFor (double value) const
{
    // A linear map from the axis limits onto the area's left and right edges; limits given
    // high-to-low flip the axis.
    return area.getX() + static_cast<float> ((value - x.from) / (x.to - x.from)) * area.getWidth();
}

float Frame::yFor (double value) const
{
    // Screen y grows downward, so y.from lands on the bottom edge and y.to on the top edge.
    return area.getBottom() - static_cast<float> ((value - y.from) / (y.to - y.from)) * area.getHeight();
}

namespace
{
    // The ticks of an axis: multiples of the step between its limits.
    std::vector<double> ticks (const Axis& axis)
    {
        std::vector<double> values;
        const double lo = std::min (axis.from, axis.to), hi = std::max (axis.from, axis.to);
        // Starts at the first multiple of the step at or above the lower limit, and the step must
        // be positive for the loop to advance. The 1e-9 tolerances keep a tick that sits on a
        // limit, and values that close to zero are snapped to 0. Example: limits -3 and 10 with
        // step 5 give 0, 5 and 10.
        for (double v = std::ceil (lo / axis.step - 1.0e-9) * axis.step; v <= hi + 1.0e-9 * axis.step; v += axis.step)
            values.push_back (std::abs (v) < 1.0e-9 * axis.step ? 0.0 : v);
        return values;
    }
} // namespace

void drawFrame (juce::Graphics& g, const Frame& frame)
{
    const auto& area = frame.area;
    g.setColour (kPanel);
    g.fillRect (area);
    g.setFont (juce::Font (12.0f));

    for (double v : ticks (frame.x))
    {
        const float x = frame.xFor (v);
        g.setColour (kGrid);
        g.drawVerticalLine (juce::roundToInt (x), area.getY(), area.getBottom());
        g.setColour (kTextDim);
        // Each x label is centred in a 60-pixel box just below the area, under its tick.
        g.drawText (tickLabel (v, frame.x.step), juce::Rectangle<float> (x - 30.0f, area.getBottom() + 4.0f, 60.0f, 16.0f),
                    juce::Justification::centred);
    }

    for (double v : ticks (frame.y))
    {
        const float y = frame.yFor (v);
        g.setColour (kGrid);
        g.drawHorizontalLine (juce::roundToInt (y), area.getX(), area.getRight());
        g.setColour (kTextDim);
        g.drawText (tickLabel (v, frame.y.step), juce::Rectangle<float> (area.getX() - 44.0f, y - 8.0f, 38.0f, 16.0f),
                    juce::Justification::centredRight);
    }

    g.setColour (kAxis);
    g.drawRect (area, 1.0f);

    g.setColour (kText);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (frame.x.title, juce::Rectangle<float> (area.getX(), area.getBottom() + 22.0f, area.getWidth(), 16.0f),
                juce::Justification::centred);

    // The y title, turned to run up the left edge.
    const auto centre = juce::Point<float> (area.getX() - 54.0f, area.getCentreY());
    // The saved state undoes the rotation when the function returns, so later drawing is not
    // turned.
    juce::Graphics::ScopedSaveState turned (g);
    // Turning by minus a quarter turn about the title's centre makes the text read upward; the
    // 300-pixel box is laid out unrotated around that centre.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
    g.drawText (frame.y.title, juce::Rectangle<float> (centre.x - 150.0f, centre.y - 8.0f, 300.0f, 16.0f), juce::Justification::centred);
}

void drawSeries (juce::Graphics& g, const Frame& frame, const std::vector<double>& xs, const std::vector<double>& ys, juce::Colour colour,
                 float width, bool dashed)
{
    juce::Path path;
    bool open = false;

    for (size_t i = 0; i < std::min (xs.size(), ys.size()); ++i)
    {
        // Non-finite points break the line, so the next finite point starts a new subpath. Values
        // beyond the shorter vector's length are ignored.
        if (! std::isfinite (xs[i]) || ! std::isfinite (ys[i]))
        {
            open = false;
            continue;
        }

        const juce::Point<float> p { frame.xFor (xs[i]), frame.yFor (ys[i]) };
        if (open)
            path.lineTo (p);
        else
            path.startNewSubPath (p);
        open = true;
    }

    juce::Graphics::ScopedSaveState clip (g);
    // Clipping to the area cuts off parts of the line outside the axis limits; the saved state
    // restores the clip afterward.
    g.reduceClipRegion (frame.area.toNearestInt());
    g.setColour (colour);

    const juce::PathStrokeType stroke (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    if (dashed)
    {
        const float pattern[] = { 6.0f, 4.0f };
        juce::Path dashes;
        // Turns the path into dash outlines, 6 pixels on and 4 off, which are then filled instead
        // of stroked.
        stroke.createDashedStroke (dashes, path, pattern, 2);
        g.fillPath (dashes);
    }
    else
    {
        g.strokePath (path, stroke);
    }
}

void drawTitle (juce::Graphics& g, const juce::String& title, const juce::String& subtitle, float left, float width)
{
    g.setColour (kText);
    g.setFont (juce::Font (17.0f, juce::Font::bold));
    g.drawText (title, juce::Rectangle<float> (left, 10.0f, width, 22.0f), juce::Justification::centredLeft, true);
    g.setColour (kTextDim);
    g.setFont (juce::Font (13.0f));
    g.drawText (subtitle, juce::Rectangle<float> (left, 33.0f, width, 18.0f), juce::Justification::centredLeft, true);
}

void drawLegend (juce::Graphics& g, const std::vector<LegendEntry>& entries, juce::Point<float> topLeft)
{
    if (entries.empty())
        return;

    const juce::Font font (13.0f);
    float textWidth = 0.0f;
    for (const auto& entry : entries)
        textWidth = std::max (textWidth, font.getStringWidthFloat (entry.text));

    const float lineHeight = 18.0f;
    // The width is the widest text plus 52: the text starts 36 pixels in, after the margin and
    // swatch. Example: two entries give a height of 2×18+10 = 46.
    const auto box =
        juce::Rectangle<float> (topLeft.x, topLeft.y, textWidth + 52.0f, lineHeight * static_cast<float> (entries.size()) + 10.0f);
    g.setColour (kPanel.withAlpha (0.92f));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (kGrid);
    g.drawRoundedRectangle (box, 3.0f, 1.0f);
    g.setFont (font);

    for (size_t i = 0; i < entries.size(); ++i)
    {
        // The row centre lies 5 pixels of padding plus half a line into row i.
        const float y = box.getY() + 5.0f + lineHeight * static_cast<float> (i) + lineHeight * 0.5f;
        const float x = box.getX() + 8.0f;

        juce::Path swatch;
        swatch.startNewSubPath (x, y);
        swatch.lineTo (x + 28.0f, y);
        g.setColour (entries[i].colour);
        const juce::PathStrokeType stroke (2.4f);
        if (entries[i].dashed)
        {
            const float pattern[] = { 5.0f, 3.0f };
            juce::Path dashes;
            stroke.createDashedStroke (dashes, swatch, pattern, 2);
            g.fillPath (dashes);
        }
        else
        {
            g.strokePath (swatch, stroke);
        }

        g.setColour (kText);
        g.drawText (entries[i].text, juce::Rectangle<float> (x + 36.0f, y - lineHeight * 0.5f, textWidth + 4.0f, lineHeight),
                    juce::Justification::centredLeft);
    }
}

void drawNote (juce::Graphics& g, const Frame& frame, const juce::StringArray& lines, bool middleRight)
{
    if (lines.isEmpty())
        return;

    const juce::Font font (12.5f);
    float width = 0.0f;
    for (const auto& line : lines)
        width = std::max (width, font.getStringWidthFloat (line));

    const float lineHeight = 16.0f;
    auto box = juce::Rectangle<float> (frame.area.getX() + 8.0f, frame.area.getY() + 8.0f, width + 16.0f,
                                       lineHeight * static_cast<float> (lines.size()) + 8.0f);
    // By default the note sits 8 pixels inside the top-left corner; middleRight moves it to the
    // right edge, centred vertically.
    if (middleRight)
        box.setPosition (frame.area.getRight() - box.getWidth() - 8.0f, frame.area.getCentreY() - box.getHeight() * 0.5f);
    g.setColour (kPanel.withAlpha (0.9f));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (kGrid);
    g.drawRoundedRectangle (box, 3.0f, 1.0f);
    g.setColour (kText);
    g.setFont (font);
    for (int i = 0; i < lines.size(); ++i)
        g.drawText (
            lines[i],
            juce::Rectangle<float> (box.getX() + 8.0f, box.getY() + 4.0f + lineHeight * static_cast<float> (i), width + 2.0f, lineHeight),
            juce::Justification::centredLeft);
}

} // namespace vrender::chart
