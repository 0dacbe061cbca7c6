#include "tools/render/CurvePlot.h"

#include "tools/render/Chart.h"

#include <cmath>

namespace vrender
{

double gainReductionAxisDepth (const std::vector<CurveSeries>& series)
{
    double deepest = 0.0;
    for (const auto& s : series)
        for (const auto& p : s.points)
            deepest = std::max (deepest, static_cast<double> (p.reductionDb));

    constexpr double standard = 42.0;
    return deepest + 0.5 <= standard ? standard : std::ceil ((deepest + 0.5) / 6.0) * 6.0;
}

juce::Image drawCurveChart (const std::vector<CurveSeries>& series, const juce::String& title, const juce::String& subtitle)
{
    using namespace chart;

    juce::Image image (juce::Image::RGB, kCurveWidth, kCurveHeight, true);
    juce::Graphics g (image);
    g.fillAll (kBackground);

    // Ranges from the data: input as measured; output from the lowest to the highest
    // level seen (at least -60..0), in 6 dB steps. The reduction's axis is the same on
    // every chart.
    double inLow = 0.0, inHigh = -60.0, outLow = -60.0, outHigh = 0.0;
    for (const auto& s : series)
        for (const auto& p : s.points)
        {
            inLow = std::min (inLow, static_cast<double> (p.inputDb));
            inHigh = std::max (inHigh, static_cast<double> (p.inputDb));
            outLow = std::min (outLow, static_cast<double> (p.outputDb));
            outHigh = std::max (outHigh, static_cast<double> (p.outputDb));
        }
    outLow = std::max (-96.0, std::floor (outLow / 6.0) * 6.0);
    outHigh = std::min (48.0, std::ceil (outHigh / 6.0) * 6.0);
    const double grTop = gainReductionAxisDepth (series);

    const float top = 70.0f, bottom = static_cast<float> (kCurveHeight) - 56.0f;
    const float size = bottom - top;
    const Frame transfer { { 86.0f, top, size, size },
                           { inLow, inHigh, 6.0, "input level (dBFS, sine peak)" },
                           { outLow, outHigh, outHigh - outLow > 72.0 ? 12.0 : 6.0, "output level (dBFS, sine-equivalent)" } };
    const float rightLeft = transfer.area.getRight() + 96.0f;
    const Frame reduction { { rightLeft, top, static_cast<float> (kCurveWidth) - rightLeft - 28.0f, size },
                            { inLow, inHigh, 6.0, "input level (dBFS, sine peak)" },
                            { -grTop, 0.0, 6.0, "gain reduction (dB)" } };

    drawTitle (g, title, subtitle, 86.0f, static_cast<float> (kCurveWidth) - 110.0f);
    drawFrame (g, transfer);
    drawFrame (g, reduction);

    // The 1:1 line: what the input level would be with no processing.
    drawSeries (g, transfer, { inLow, inHigh }, { inLow, inHigh }, kAxis, 1.2f, true);

    std::vector<LegendEntry> legend;
    for (size_t i = 0; i < series.size(); ++i)
    {
        std::vector<double> xs, out, gr;
        for (const auto& p : series[i].points)
        {
            xs.push_back (p.inputDb);
            out.push_back (p.outputDb);
            gr.push_back (-p.reductionDb);
        }

        // Past the palette's eight colours, the lines are dashed so that no two look alike.
        const auto colour = seriesColour (i);
        const bool dashed = (i / 8) % 2 == 1;
        drawSeries (g, transfer, xs, out, colour, 2.2f, dashed);
        drawSeries (g, reduction, xs, gr, colour, 2.2f, dashed);
        if (series[i].label.isNotEmpty())
            legend.push_back ({ series[i].label, colour, dashed });
    }

    // The legend goes where the curves seldom are: low in the reduction panel, left of
    // the knees (below them there is no reduction to draw).
    legend.push_back ({ "1:1 (no change)", kAxis, true });
    const float legendHeight = 18.0f * static_cast<float> (legend.size()) + 10.0f;
    drawLegend (g, legend, { reduction.area.getX() + 10.0f, reduction.area.getBottom() - legendHeight - 10.0f });

    return image;
}

} // namespace vrender
