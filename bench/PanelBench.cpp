// The panel's painting costs at 1x (720 x 366 device pixels) and 2x (1440 x 732):
// a paint that re-renders the static layer (every value change while a knob is
// dragged), a meter movement (the overlay, clipped to the meter as the panel's
// timer repaints it), and opening the editor up to its first paint. Each figure is
// the median of the individual paints (median_ms); the memory the panel holds in
// decoded images and in its layers is printed with the static-layer figures.

#include "product/panel/PanelImages.h"
#include "product/panel/PanelProbe.h"
#include "shell/Processor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

struct PanelRig
{
    explicit PanelRig (float scale) : pixelScale (scale)
    {
        zep::Context context { processor.parameters, processor.info };
        panel = processor.product->createPanel (context);
        panel->setSize (720, 366);
        probe = vt::probe (panel.get());
        target = juce::Image (juce::Image::ARGB, juce::roundToInt (720 * scale), juce::roundToInt (366 * scale), true,
                              juce::SoftwareImageType());
    }

    // Paints the panel as the toolkit would for an invalidated area (panel units).
    void paint (juce::Rectangle<int> area)
    {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (pixelScale));
        g.reduceClipRegion (area);
        panel->paintEntireComponent (g, false);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    zep::Processor processor;
    std::unique_ptr<zep::Panel> panel;
    vt::PanelProbe* probe = nullptr;
    float pixelScale;
    juce::Image target;
};

template <typename Work>
void timeEach (benchmark::State& state, Work&& work)
{
    std::vector<double> ms;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        work();
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        state.SetIterationTime (elapsed.count());
        ms.push_back (elapsed.count() * 1000.0);
    }
    std::nth_element (ms.begin(), ms.begin() + static_cast<std::ptrdiff_t> (ms.size() / 2), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
}

float scaleOf (const benchmark::State& state)
{
    return static_cast<float> (state.range (0));
}

// A drag step on INPUT: the knob's light square and the readout repaint, the
// static layer is rendered again.
void staticLayerRender (benchmark::State& state)
{
    PanelRig rig (scaleOf (state));
    auto& input = *rig.processor.parameters.getParameter ("fetInput");
    rig.paint (rig.panel->getLocalBounds());
    float value = 0.4f;

    timeEach (state, [&] {
        value = value > 0.6f ? 0.4f : value + 0.001f;
        input.setValueNotifyingHost (value);
        rig.paint ({ 17, 21, 202, 202 });
        rig.paint ({ 290, 21, 134, 134 });
    });

    if (rig.probe->staticLayerRenders() < static_cast<int> (state.iterations()))
        state.SkipWithError ("the static layer was not rendered on every step");
    // What the panel holds: the decoded images of the density in use, then its layers.
    const auto held = static_cast<double> (rig.probe->heldBytes());
    const auto images = static_cast<double> (vt::PanelImages::load (rig.pixelScale > 1.0f).pixelBytes());
    state.counters["held_MB"] = held / 1.0e6;
    state.counters["images_MB"] = images / 1.0e6;
    state.counters["layers_MB"] = (held - images) / 1.0e6;
}
BENCHMARK (staticLayerRender)->Arg (1)->Arg (2)->UseManualTime()->Unit (benchmark::kMillisecond);

// A meter movement: the overlay over the cached layer, inside the meter's area.
void meterRepaint (benchmark::State& state)
{
    PanelRig rig (scaleOf (state));
    rig.paint (rig.panel->getLocalBounds());
    const int renders = rig.probe->staticLayerRenders();
    double now = rig.probe->lastTickMs();
    float peak = 2.0f;

    timeEach (state, [&] {
        peak = peak > 18.0f ? 2.0f : peak + 0.5f;
        rig.processor.product->publishMeterPeak (peak);
        rig.probe->tickAt (now += 16.0);
        rig.paint ({ 290, 21, 134, 134 });
    });

    if (rig.probe->staticLayerRenders() != renders)
        state.SkipWithError ("a meter movement re-rendered the static layer");
}
BENCHMARK (meterRepaint)->Arg (1)->Arg (2)->UseManualTime()->Unit (benchmark::kMillisecond);

// From asking the processor for its editor to the end of the first paint, with
// the images decoded afresh (the image cache emptied before each opening).
void editorOpen (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    zep::Processor processor;
    const float scale = scaleOf (state);

    std::vector<double> ms;
    for (auto _ : state)
    {
        juce::ImageCache::releaseUnusedImages();
        const auto start = Clock::now();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
        benchmark::DoNotOptimize (image.getPixelData());
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        state.SetIterationTime (elapsed.count());
        ms.push_back (elapsed.count() * 1000.0);
    }
    std::nth_element (ms.begin(), ms.begin() + static_cast<std::ptrdiff_t> (ms.size() / 2), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
}
BENCHMARK (editorOpen)->Arg (1)->Arg (2)->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);
} // namespace

BENCHMARK_MAIN();
