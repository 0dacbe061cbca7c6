/*
 * Renders a LevelAnalysis into an RGB image, and writes such an image as PNG. The image has two
 * panels sharing one time axis: levels in dBFS above and gain reduction below, with a header
 * holding the title, subtitle and legend. drawLevelPlot lays out the areas and merges the analysis
 * windows to at most one per pixel column with toColumns. It picks each panel's value range from
 * the whole-file peaks and maximum reduction, then draws the panels, grids, axes, the curves
 * clipped to each panel, and the frames last. writePng only encodes into the PendingFile's stream
 * and reports failures as a Status; it never calls commit.
 */
#include "tools/render/LevelPlot.h"

#include "tools/render/Chart.h"

#include <cmath>

namespace vrender
{
namespace
{
    using chart::kAxis;
    using chart::kBackground;
    using chart::kGrid;
    using chart::kPanel;
    using chart::kText;
    using chart::kTextDim;
    using chart::niceStep;
    using chart::tickLabel;

    const juce::Colour kInput { 0xFF2F6DB5 };
    const juce::Colour kOutput { 0xFFE2651A };
    const juce::Colour kReduction { 0xFFC62828 };

    constexpr float kFloorDb = -60.0f;

    /** The windows merged to at most `columns` columns: peaks and reduction by maximum, RMS by mean power. */
    std::vector<LevelWindow> toColumns (const std::vector<LevelWindow>& windows, int columns)
    {
        // With no more windows than columns, each window keeps its own column and nothing is
        // merged.
        if (static_cast<int> (windows.size()) <= columns)
            return windows;

        // One accumulator set per column; powers are summed in double and averaged once every
        // window has been placed.
        std::vector<LevelWindow> merged (static_cast<size_t> (columns));
        std::vector<int> counts (static_cast<size_t> (columns), 0);
        std::vector<double> inPower (static_cast<size_t> (columns), 0.0), outPower (static_cast<size_t> (columns), 0.0);

        for (size_t i = 0; i < windows.size(); ++i)
        {
            // Proportional floor mapping. With 10 windows and 4 columns, windows 0-2 go to column
            // 0, 3-4 to 1, 5-7 to 2 and 8-9 to 3. Here there are more windows than columns, so
            // consecutive windows advance by less than one column and every column receives at
            // least one window.
            const auto column = static_cast<size_t> (i * static_cast<size_t> (columns) / windows.size());
            auto& m = merged[column];
            const auto& w = windows[i];
            // Peaks and reduction keep the largest value in the column; they start from the
            // zero-initialised LevelWindow.
            m.inputPeak = std::max (m.inputPeak, w.inputPeak);
            m.outputPeak = std::max (m.outputPeak, w.outputPeak);
            m.reductionDb = std::max (m.reductionDb, w.reductionDb);
            // RMS merges as the root of the mean power, not the mean of the RMS values: windows at
            // 0.1 and 0.3 give sqrt((0.01 + 0.09) / 2) ≈ 0.224.
            inPower[column] += static_cast<double> (w.inputRms) * w.inputRms;
            outPower[column] += static_cast<double> (w.outputRms) * w.outputRms;
            ++counts[column];
        }

        for (size_t c = 0; c < merged.size(); ++c)
            if (counts[c] > 0)
            {
                merged[c].inputRms = static_cast<float> (std::sqrt (inPower[c] / counts[c]));
                merged[c].outputRms = static_cast<float> (std::sqrt (outPower[c] / counts[c]));
            }

        return merged;
    }

    // Maps a value range linearly onto the area's height, with top at the upper edge and bottom at
    // the lower edge.
    struct Panel
    {
        juce::Rectangle<float> area;
        float top;    // value at the top edge
        float bottom; // value at the bottom edge

        float yFor (float value) const
        {
            // Values outside the range are clamped first, so they sit on the nearer edge instead
            // of leaving the panel. With top 0, bottom -60 and height 300, -30 maps to 150 px
            // below the top, and -80 to the bottom edge.
            const float v = juce::jlimit (std::min (top, bottom), std::max (top, bottom), value);
            return area.getY() + (top - v) / (top - bottom) * area.getHeight();
        }
    };

    // Silence gives -inf dB; it becomes one dB under the floor, which yFor then clamps to the
    // panel's bottom edge.
    float levelDb (float linear)
    {
        const float dB = toDecibels (linear);
        return std::isfinite (dB) ? dB : kFloorDb - 1.0f;
    }

    // A filled area from the panel's bottom up to the curve, and the curve on its own.
    void drawCurve (juce::Graphics& g, const Panel& panel, const std::vector<float>& xs, const std::vector<float>& values, float baseline,
                    juce::Colour colour, float fillAlpha, float lineWidth)
    {
        // Also protects the xs.front() and xs.back() calls below; xs must have at least as many
        // entries as values.
        if (values.empty())
            return;

        juce::Path line, area;
        const float baseY = panel.yFor (baseline);
        // The area starts on the baseline under the first point, follows the curve and drops back
        // to the baseline at the last point, closing a polygon.
        area.startNewSubPath (xs.front(), baseY);

        for (size_t i = 0; i < values.size(); ++i)
        {
            const float y = panel.yFor (values[i]);
            if (i == 0)
                line.startNewSubPath (xs[i], y);
            else
                line.lineTo (xs[i], y);
            area.lineTo (xs[i], y);
        }

        area.lineTo (xs.back(), baseY);
        area.closeSubPath();

        // Fill and line are independent: a zero alpha or a zero width skips that part, which lets
        // callers draw a fill and a line in separate passes.
        if (fillAlpha > 0.0f)
        {
            g.setColour (colour.withAlpha (fillAlpha));
            g.fillPath (area);
        }

        if (lineWidth > 0.0f)
        {
            g.setColour (colour);
            g.strokePath (line, juce::PathStrokeType (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }

    void drawValueAxis (juce::Graphics& g, const Panel& panel, double step, const juce::String& title, bool highlightZero)
    {
        const float lo = std::min (panel.top, panel.bottom);
        const float hi = std::max (panel.top, panel.bottom);
        g.setFont (juce::Font (12.0f));

        // Ticks fall on multiples of step from the first multiple at or above the low end; the
        // 1e-6 slack keeps the top value despite rounding. With -60..0 and step 12, the ticks are
        // -60, -48, ..., 0.
        for (double v = std::ceil (lo / step) * step; v <= hi + 1.0e-6; v += step)
        {
            const float y = panel.yFor (static_cast<float> (v));
            // Only the zero line of a panel asked to highlight it gets the axis colour; every
            // other tick is a grid line.
            const bool zero = std::abs (v) < 1.0e-9;
            g.setColour (zero && highlightZero ? kAxis : kGrid);
            g.drawHorizontalLine (juce::roundToInt (y), panel.area.getX(), panel.area.getRight());
            g.setColour (kTextDim);
            g.drawText (tickLabel (v, step), juce::Rectangle<float> (panel.area.getX() - 44.0f, y - 8.0f, 38.0f, 16.0f),
                        juce::Justification::centredRight);
        }

        // The unit, turned to run up the left edge.
        g.setColour (kText);
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        const auto centre = juce::Point<float> (panel.area.getX() - 54.0f, panel.area.getCentreY());
        // The rotation turns the title -90 degrees about a point 54 px left of the panel's middle.
        // saveState and restoreState keep that transform and the bold font from reaching later
        // drawing.
        g.saveState();
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
        g.drawText (title, juce::Rectangle<float> (centre.x - 80.0f, centre.y - 8.0f, 160.0f, 16.0f), juce::Justification::centred);
        g.restoreState();
    }

    void drawLegend (juce::Graphics& g, juce::Rectangle<float> area)
    {
        struct Entry
        {
            juce::Colour colour;
            const char* text;
            bool area;
        };

        const Entry entries[] = {
            { kInput, "Input", false },
            { kOutput, "Output", false },
            { kReduction, "Gain reduction", true },
        };

        g.setFont (juce::Font (13.0f));
        // Entries are laid out right to left from the area's right edge. Each takes its text
        // width, plus 32 px for the swatch ahead of it, plus 22 px of gap before the next one.
        float x = area.getRight();

        for (int i = static_cast<int> (std::size (entries)) - 1; i >= 0; --i)
        {
            const auto& entry = entries[i];
            const float textWidth = g.getCurrentFont().getStringWidthFloat (entry.text);
            x -= textWidth;
            g.setColour (kText);
            g.drawText (entry.text, juce::Rectangle<float> (x, area.getY(), textWidth + 2.0f, area.getHeight()),
                        juce::Justification::centredLeft);

            const auto swatch = juce::Rectangle<float> (x - 32.0f, area.getCentreY() - 7.0f, 26.0f, 14.0f);
            g.setColour (entry.colour);

            // The reduction's swatch is a translucent fill under a line, matching the 0.45 alpha
            // and 1.4 width its curve gets in drawLevelPlot. The other swatches pair a 1.0 and a
            // 2.6 line, the widths used for the peak and RMS curves.
            if (entry.area)
            {
                g.setColour (entry.colour.withAlpha (0.45f));
                g.fillRect (swatch.withTrimmedTop (4.0f));
                g.setColour (entry.colour);
                g.drawLine (swatch.getX(), swatch.getY() + 4.0f, swatch.getRight(), swatch.getY() + 4.0f, 1.4f);
            }
            else
            {
                g.drawLine (swatch.getX(), swatch.getY() + 3.0f, swatch.getRight(), swatch.getY() + 3.0f, 1.0f);
                g.drawLine (swatch.getX(), swatch.getBottom() - 3.0f, swatch.getRight(), swatch.getBottom() - 3.0f, 2.6f);
            }

            x = swatch.getX() - 22.0f;
        }

        g.setFont (juce::Font (11.5f));
        g.setColour (kTextDim);
        // This note sits under the legend and reaches 100 px further left than it.
        g.drawText ("thin line: peak, thick line: RMS, per 50 ms",
                    juce::Rectangle<float> (area.getX() - 100.0f, area.getBottom() + 1.0f, area.getWidth() + 100.0f, 16.0f),
                    juce::Justification::centredRight);
    }
} // namespace

juce::Image drawLevelPlot (const LevelAnalysis& analysis, const PlotCaption& caption, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (kBackground);

    const auto bounds = juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));
    const float left = 76.0f;
    const float right = bounds.getRight() - 24.0f;
    const float headerBottom = 62.0f;
    const float timeAxisHeight = 44.0f;
    const float gap = 22.0f;
    const float plotsHeight = bounds.getBottom() - timeAxisHeight - headerBottom;
    // At the default 1200 by 500, plotsHeight is 500 - 44 - 62 = 394. The level panel gets
    // round((394 - 22) * 0.72) = 268 px and the reduction panel the remaining 104 px, both 1100 px
    // wide.
    const float levelHeight = std::round ((plotsHeight - gap) * 0.72f);
    const auto levelArea = juce::Rectangle<float> (left, headerBottom, right - left, levelHeight);
    const auto reductionArea = juce::Rectangle<float> (left, levelArea.getBottom() + gap, right - left, plotsHeight - gap - levelHeight);

    // Header: title, subtitle, legend.
    g.setColour (kText);
    g.setFont (juce::Font (17.0f, juce::Font::bold));
    // Title and subtitle stop 360 px short of the right edge, where the legend sits; the final
    // true makes drawText end over-long text with an ellipsis.
    g.drawText (caption.title, juce::Rectangle<float> (left, 10.0f, right - left - 360.0f, 22.0f), juce::Justification::centredLeft, true);
    g.setColour (kTextDim);
    g.setFont (juce::Font (13.0f));
    g.drawText (caption.subtitle, juce::Rectangle<float> (left, 33.0f, right - left - 360.0f, 18.0f), juce::Justification::centredLeft,
                true);
    drawLegend (g, juce::Rectangle<float> (right - 360.0f, 12.0f, 360.0f, 20.0f));

    // One column per pixel of panel width at most, so the curves get one point per pixel or fewer.
    const auto columns = toColumns (analysis.windows(), static_cast<int> (levelArea.getWidth()));
    // A non-positive sample rate gives zero seconds, and zero seconds disables the time grid loop
    // below.
    const double seconds = analysis.sampleRate() > 0.0 ? static_cast<double> (analysis.numSamples()) / analysis.sampleRate() : 0.0;

    // Ranges: levels from -60 dBFS to 0 (or higher when the output goes over), reduction from 0 down.
    float loudest = std::max (analysis.inputPeak(), analysis.outputPeak());
    // The loudest peak in dB is floored at 0, rounded up to a multiple of 6 and capped at 24. A
    // peak of 1.5 (3.5 dB) gives a top of 6 dB, and silence gives 0.
    const float topDb = juce::jlimit (0.0f, 24.0f, std::ceil (std::max (0.0f, levelDb (loudest)) / 6.0f) * 6.0f);
    const Panel levels { levelArea, topDb, kFloorDb };

    // Takes the smallest candidate that holds the maximum reduction: 7.5 dB gives 12. Past 60 dB
    // the loop ends without a break and the range stays at 60.
    float reductionRange = 6.0f;
    for (float candidate : { 6.0f, 12.0f, 18.0f, 24.0f, 36.0f, 48.0f, 60.0f })
    {
        reductionRange = candidate;
        if (analysis.maxReductionDb() <= candidate)
            break;
    }
    const Panel reduction { reductionArea, 0.0f, -reductionRange };

    g.setColour (kPanel);
    g.fillRect (levelArea);
    g.fillRect (reductionArea);

    // Time grid across both panels, labels under the lower one.
    const double timeStep = niceStep (std::max (seconds, 1.0e-3), 12.0);
    g.setFont (juce::Font (12.0f));
    // The seconds > 0 term keeps the loop from running, and from dividing by zero, when there is
    // no audio.
    for (double t = 0.0; t <= seconds + 1.0e-9 && seconds > 0.0; t += timeStep)
    {
        const float x = left + static_cast<float> (t / seconds) * levelArea.getWidth();
        g.setColour (kGrid);
        g.drawVerticalLine (juce::roundToInt (x), levelArea.getY(), levelArea.getBottom());
        g.drawVerticalLine (juce::roundToInt (x), reductionArea.getY(), reductionArea.getBottom());
        g.setColour (kTextDim);
        g.drawText (tickLabel (t, timeStep), juce::Rectangle<float> (x - 30.0f, reductionArea.getBottom() + 4.0f, 60.0f, 16.0f),
                    juce::Justification::centred);
    }
    g.setColour (kText);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText ("time (s)", juce::Rectangle<float> (left, reductionArea.getBottom() + 22.0f, levelArea.getWidth(), 16.0f),
                juce::Justification::centred);

    drawValueAxis (g, levels, levels.top - levels.bottom > 48.0f ? 12.0 : 6.0, "level (dBFS)", true);
    // Reduction ticks are 3 dB for ranges of 6 or 12, 6 dB for 18 or 24, and 12 dB above that.
    drawValueAxis (g, reduction, reductionRange > 24.0f ? 12.0 : (reductionRange > 12.0f ? 6.0 : 3.0), "GR (dB)", false);

    // Curves: one point per column, at the column's centre in time.
    std::vector<float> xs, inPeak, inRms, outPeak, outRms, gr;
    const double columnSeconds = columns.empty() ? 0.0 : seconds / static_cast<double> (columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
    {
        // Each column covers seconds / columns. With 4 columns over 2 s, points sit at 0.25, 0.75,
        // 1.25 and 1.75 s, which is 1/8, 3/8, 5/8 and 7/8 of the width.
        const double t = (static_cast<double> (i) + 0.5) * columnSeconds;
        xs.push_back (left + static_cast<float> (t / seconds) * levelArea.getWidth());
        inPeak.push_back (levelDb (columns[i].inputPeak));
        inRms.push_back (levelDb (columns[i].inputRms));
        outPeak.push_back (levelDb (columns[i].outputPeak));
        outRms.push_back (levelDb (columns[i].outputRms));
        // Negated so the reduction hangs down from the 0 line at the top of its panel.
        gr.push_back (-columns[i].reductionDb);
    }

    {
        // The scoped state restores the clip when the block ends, so each panel's curves stay
        // inside their own rectangle and the axis labels remain reachable afterwards.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (levelArea.toNearestInt());
        // A faint area under the input's peaks gives the picture its body; the
        // four curves on top stay apart by colour (signal) and weight (peak or RMS).
        drawCurve (g, levels, xs, inPeak, kFloorDb - 1.0f, kInput, 0.10f, 0.0f);
        // The input peak is passed twice: first for the fill only, then for the line only, so the
        // line lands over the filled areas.
        drawCurve (g, levels, xs, inPeak, kFloorDb - 1.0f, kInput, 0.0f, 1.0f);
        drawCurve (g, levels, xs, outPeak, kFloorDb - 1.0f, kOutput, 0.0f, 1.0f);
        drawCurve (g, levels, xs, inRms, kFloorDb - 1.0f, kInput, 0.0f, 2.6f);
        drawCurve (g, levels, xs, outRms, kFloorDb - 1.0f, kOutput, 0.0f, 2.6f);
    }
    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (reductionArea.toNearestInt());
        // Filled from the 0 dB baseline down to the curve, with a line along its edge.
        drawCurve (g, reduction, xs, gr, 0.0f, kReduction, 0.45f, 1.4f);
    }

    // Frames come after the curves, so they cover the curve ends that the clip cuts off at the
    // panel edges.
    g.setColour (kAxis);
    g.drawRect (levelArea, 1.0f);
    g.drawRect (reductionArea, 1.0f);

    // No columns means the analysis closed no windows.
    if (columns.empty())
    {
        g.setColour (kTextDim);
        g.setFont (juce::Font (15.0f));
        g.drawText ("(the input holds no samples)", levelArea, juce::Justification::centred);
    }

    return image;
}

Status writePng (const juce::Image& image, const PendingFile& file)
{
    Status status;
    // On failure, openStream has already put the reason into status, which is returned as it is.
    auto stream = file.openStream (status);
    if (stream == nullptr)
        return status;

    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, *stream))
        return Status::io ("cannot write '" + file.target().getFullPathName() + "' as PNG");

    // The stream's status is only checked after flushing, so that errors in data still buffered
    // after encoding are reported too.
    stream->flush();
    if (stream->getStatus().failed())
        return Status::io ("cannot write '" + file.target().getFullPathName() + "': " + stream->getStatus().getErrorMessage());

    return Status::success();
}

} // namespace vrender
