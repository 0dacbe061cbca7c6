/*
 * Draws the step-response picture into an RGB image of kStepWidth by kStepHeight pixels. One
 * gain-reduction scale, chosen from the largest reduction, is shared by all three frames, so their
 * depths can be compared. The timeline shows the whole sequence with both bursts shaded. The
 * attack and release frames cut windows out of the same reduction samples through columnsOf, which
 * resamples each window to about one point per pixel column. The window lengths follow the
 * measured attack and release times through niceWindow, and notes and a legend print those times.
 */
#include "tools/render/StepPlot.h"

#include "tools/render/Chart.h"

#include "shell/NumberText.h"

#include <cmath>

namespace vrender
{
namespace
{
    using namespace chart;

    // The reduction between two times, reduced to at most `columns` points of each
    // column's largest value (the meter's view; a 1 kHz ripple would blur the line).
    // x is the time since `from`, times `xScale`.
    void columnsOf (const StepResponse& r, double from, double to, int columns, double xScale, std::vector<double>& xs,
                    std::vector<double>& ys)
    {
        // Both vectors are cleared first, so drawStepChart can reuse the same pair for every
        // series it draws.
        xs.clear();
        ys.clear();
        // Sample indices come from truncating the times: a negative `from` starts at sample 0, and
        // a `to` past the end stops at the last stored value.
        const auto first = static_cast<size_t> (std::max (0.0, from * r.sampleRate));
        const auto last = std::min (r.reductionDb.size(), static_cast<size_t> (to * r.sampleRate));
        // When the window starts at or after the end of the data, xs and ys stay empty.
        if (last <= first)
            return;

        const size_t count = last - first;
        // Samples per column: 10000 samples over 100 columns gives 100 per column and so 100
        // points. A zero or negative column count is taken as 1, and fewer samples than columns
        // give one point per sample.
        const size_t perColumn = std::max<size_t> (1, count / static_cast<size_t> (std::max (1, columns)));
        for (size_t start = first; start < last; start += perColumn)
        {
            // Starting at 0 means a column whose values are all negative plots at 0 dB.
            float largest = 0.0f;
            for (size_t i = start; i < std::min (last, start + perColumn); ++i)
                largest = std::max (largest, r.reductionDb[i]);
            // Each point sits at its column's first sample. With an xScale of 1000 the x value is
            // in milliseconds, which matches the attack frame's axis.
            xs.push_back (static_cast<double> (start - first) / r.sampleRate * xScale);
            // Negated so that the reduction draws downward from 0 on an axis that runs from -grTop
            // to 0.
            ys.push_back (-largest);
        }
    }

    juce::String milliseconds (double seconds)
    {
        // A negative time prints as "-". Below 10 ms it keeps two decimals, so 0.0042 gives "4.20
        // ms" and 0.035 gives "35.0 ms".
        return seconds < 0.0 ? juce::String ("-")
                             : (seconds < 0.01 ? zep::formatFixed (seconds * 1000.0, 2) : zep::formatFixed (seconds * 1000.0, 1)) + " ms";
    }

    juce::String secondsText (double seconds)
    {
        // A negative release time prints as "longer than shown" instead of a number.
        return seconds < 0.0 ? juce::String ("longer than shown") : zep::formatFixed (seconds, 2) + " s";
    }

    void drawPanelTitle (juce::Graphics& g, const Frame& frame, const juce::String& text)
    {
        g.setColour (kText);
        g.setFont (juce::Font (13.5f, juce::Font::bold));
        // The title sits in an 18-pixel strip that starts 22 pixels above the frame's plotting
        // area.
        g.drawText (text, juce::Rectangle<float> (frame.area.getX(), frame.area.getY() - 22.0f, frame.area.getWidth(), 18.0f),
                    juce::Justification::centredLeft);
    }

    double niceWindow (double wanted, double low, double high)
    {
        const double clamped = juce::jlimit (low, high, wanted);
        const double step = niceStep (clamped, 1.0);
        // Clamps the wanted length into [low, high], rounds it up to a whole multiple of the step
        // niceStep gives for it, and caps the result at high. Because the rounding only raises it,
        // the result never drops below the clamped value.
        return std::min (high, std::ceil (clamped / step) * step);
    }
} // namespace

juce::Image drawStepChart (const StepResponse& r, const juce::String& title, const juce::String& subtitle)
{
    juce::Image image (juce::Image::RGB, kStepWidth, kStepHeight, true);
    juce::Graphics g (image);
    g.fillAll (kBackground);
    drawTitle (g, title, subtitle, 86.0f, static_cast<float> (kStepWidth) - 110.0f);

    // The largest reduction of the whole run sets one vertical scale for all three frames.
    float largest = 0.0f;
    for (float v : r.reductionDb)
        largest = std::max (largest, v);
    double grTop = 3.0;
    // Takes the first candidate at least 0.25 dB above the largest reduction: 5.7 dB gives 6 and
    // 5.9 dB gives 12. Past 41.75 dB the loop runs out and leaves 42, the last value assigned.
    for (double candidate : { 3.0, 6.0, 12.0, 18.0, 24.0, 30.0, 42.0 })
        if ((grTop = candidate) >= largest + 0.25)
            break;
    // Grid spacing follows the depth: 1 dB up to a 6 dB scale, 3 dB for 12 and 18, and 6 dB from
    // 24 up.
    const double grStep = grTop > 18.0 ? 6.0 : (grTop > 6.0 ? 3.0 : 1.0);

    // Top: the whole sequence, the bursts shaded.
    const float left = 86.0f, right = static_cast<float> (kStepWidth) - 28.0f;
    const Frame timeline { { left, 92.0f, right - left, 250.0f },
                           { 0.0, r.totalSeconds(), niceStep (r.totalSeconds(), 12.0), "time (s)" },
                           { -grTop, 0.0, grStep, "gain reduction (dB)" } };
    drawFrame (g, timeline);

    g.setFont (juce::Font (12.0f));
    // Each burst's time span is shaded over the full frame height and labelled with the burst
    // level near the frame's bottom.
    for (auto [from, to] : { std::pair { r.shortBurstStart(), r.shortBurstEnd() }, std::pair { r.longBurstStart(), r.longBurstEnd() } })
    {
        const auto band = juce::Rectangle<float>::leftTopRightBottom (timeline.xFor (from), timeline.area.getY(), timeline.xFor (to),
                                                                      timeline.area.getBottom());
        g.setColour (seriesColour (5).withAlpha (0.14f));
        g.fillRect (band);
        g.setColour (kTextDim);
        g.drawText (tickLabel (r.steps.highDb, 1.0) + " dBFS", band.withHeight (18.0f).translated (0.0f, timeline.area.getHeight() - 20.0f),
                    juce::Justification::centred);
    }
    g.setColour (kTextDim);
    g.drawText ("input " + tickLabel (r.steps.lowDb, 1.0) + " dBFS, bursts at " + tickLabel (r.steps.highDb, 1.0) + " dBFS",
                juce::Rectangle<float> (timeline.area.getRight() - 330.0f, timeline.area.getBottom() - 20.0f, 322.0f, 18.0f),
                juce::Justification::centredRight);

    drawPanelTitle (g, timeline,
                    "Gain reduction: a " + zep::formatFixed (r.steps.shortBurstSeconds, 1) + " s burst, then a "
                        + zep::formatFixed (r.steps.longBurstSeconds, 1) + " s burst");
    std::vector<double> xs, ys;
    // The column count is the frame's width in pixels, so there is about one point per pixel.
    columnsOf (r, 0.0, r.totalSeconds(), static_cast<int> (timeline.area.getWidth()), 1.0, xs, ys);
    drawSeries (g, timeline, xs, ys, seriesColour (0), 1.8f);

    // Bottom left: the attack of the long burst, in milliseconds.
    const double attack = r.attackSeconds();
    // The window is four times the measured attack, or 20 ms when the attack is zero or negative,
    // kept between 2 ms and 0.5 s. The frame's axis shows the same window in milliseconds.
    const double attackWindow = niceWindow (attack > 0.0 ? attack * 4.0 : 0.02, 0.002, 0.5);
    const Frame attackFrame { { left, 420.0f, 480.0f, 236.0f },
                              { 0.0, attackWindow * 1000.0, niceStep (attackWindow * 1000.0, 8.0), "time after the step up (ms)" },
                              { -grTop, 0.0, grStep, "gain reduction (dB)" } };
    drawFrame (g, attackFrame);
    drawPanelTitle (g, attackFrame, "Attack (the long burst's start)");
    // An xScale of 1000 turns the seconds since the step up into milliseconds for this frame.
    columnsOf (r, r.longBurstStart(), r.longBurstStart() + attackWindow, static_cast<int> (attackFrame.area.getWidth()), 1000.0, xs, ys);
    drawSeries (g, attackFrame, xs, ys, seriesColour (0), 2.0f);
    drawNote (g, attackFrame, { "90 % of " + zep::formatFixed (r.settledReduction(), 1) + " dB in " + milliseconds (attack) });

    // Bottom right: both releases from the moment the level drops.
    const double releaseLong = r.releaseSeconds (true);
    const double releaseShort = r.releaseSeconds (false);
    // The window is two and a half times the slower of the two releases, or 1 s when neither is
    // positive, kept between 50 ms and the shorter of the steps' gap and tail.
    const double releaseWindow = niceWindow (std::max (releaseLong, releaseShort) > 0.0 ? std::max (releaseLong, releaseShort) * 2.5 : 1.0,
                                             0.05, std::min (r.steps.gapSeconds, r.steps.tailSeconds));
    // The release frame starts 100 pixels right of the attack frame and runs to the same right
    // edge as the timeline.
    const float releaseLeft = attackFrame.area.getRight() + 100.0f;
    const Frame releaseFrame { { releaseLeft, 420.0f, right - releaseLeft, 236.0f },
                               { 0.0, releaseWindow, niceStep (releaseWindow, 8.0), "time after the step down (s)" },
                               { -grTop, 0.0, grStep, "gain reduction (dB)" } };
    drawFrame (g, releaseFrame);
    drawPanelTitle (g, releaseFrame, "Release after the short and the long burst");

    const auto shortLabel = "after " + zep::formatFixed (r.steps.shortBurstSeconds, 1) + " s: " + secondsText (releaseShort) + " to 10 %";
    const auto longLabel = "after " + zep::formatFixed (r.steps.longBurstSeconds, 1) + " s: " + secondsText (releaseLong) + " to 10 %";
    // The long burst's release first, the short one's dashed on top: where they are the same, both show.
    columnsOf (r, r.longBurstEnd(), r.longBurstEnd() + releaseWindow, static_cast<int> (releaseFrame.area.getWidth()), 1.0, xs, ys);
    drawSeries (g, releaseFrame, xs, ys, seriesColour (0), 2.0f);
    // The same vectors are refilled for the short burst, measured from its own drop.
    columnsOf (r, r.shortBurstEnd(), r.shortBurstEnd() + releaseWindow, static_cast<int> (releaseFrame.area.getWidth()), 1.0, xs, ys);
    drawSeries (g, releaseFrame, xs, ys, seriesColour (1), 2.0f, true);

    // The legend entries use the same colours and dashing as the two series and are anchored near
    // the release frame's lower right corner.
    drawLegend (g, { { shortLabel, seriesColour (1), true }, { longLabel, seriesColour (0) } },
                { releaseFrame.area.getRight() - 300.0f, releaseFrame.area.getBottom() - 52.0f });

    // The release slows with the attack time the detector has built up, not with the
    // time spent compressing: say how much there was, so a lengthened release (or its
    // absence) can be read from the picture.
    drawNote (g, releaseFrame,
              { "release time x (1 + A/2), A = attack time built up (0 to 2 s)",
                "A at the drop: " + zep::formatFixed (r.attackTimeAtEnd (false), 3) + " s after the short burst, "
                    + zep::formatFixed (r.attackTimeAtEnd (true), 3) + " s after the long one" },
              true);

    // Drawn last so that the note lies on top of the timeline's curve.
    if (r.bypassed)
        drawNote (g, timeline, { "bypass is on: the compressor is switched out, no gain reduction" });

    return image;
}

} // namespace vrender
