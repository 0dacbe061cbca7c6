// The panel's painting costs at 1x (720 x 366 device pixels) and 2x (1440 x 732):
// a paint that re-renders the static layer (every value change while a knob is
// dragged), a meter movement (the overlay, clipped to the meter as the panel's
// timer repaints it), and opening the editor up to its first paint, the first
// time in a process and again later. Each figure is the median of the individual
// paints (median_ms); the memory the panel holds in decoded images and in its
// layers is printed with the static-layer figures, and the heap that one and eight
// open editors hold at 2x with the editors.

#include "product/panel/PanelImages.h"
#include "product/panel/PanelProbe.h"
#include "shell/Processor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <malloc.h>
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

// Opens an editor on `processor` and paints it once at `scale`, as a host's first
// frame would: from asking the processor for its editor to the end of that paint.
std::unique_ptr<juce::AudioProcessorEditor> openAndPaint (zep::Processor& processor, float scale)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
    benchmark::DoNotOptimize (image.getPixelData());
    return editor;
}

double elapsedMs (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

void medianCounter (benchmark::State& state, std::vector<double>& ms)
{
    std::nth_element (ms.begin(), ms.begin() + static_cast<std::ptrdiff_t> (ms.size() / 2), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
}

// The first editor of a process: every opening starts from a process in which no
// instance and no editor exists, so that nothing decoded earlier is left. With
// `freshPages` the freed memory also goes back to the system first, so that the
// pictures and layers touch every one of their pages for the first time, as in a
// process that has never held them; on a VM that costs about as much as decoding.
void editorFirstOpen (benchmark::State& state, bool freshPages)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const float scale = scaleOf (state);

    std::vector<double> ms;
    for (auto _ : state)
    {
        juce::ImageCache::releaseUnusedImages();
        if (freshPages)
            malloc_trim (0);
        auto processor = std::make_unique<zep::Processor>();
        const auto start = Clock::now();
        auto editor = openAndPaint (*processor, scale);
        ms.push_back (elapsedMs (start));
        state.SetIterationTime (ms.back() / 1000.0);
        editor.reset();
        processor.reset();
    }
    medianCounter (state, ms);
}
BENCHMARK_CAPTURE (editorFirstOpen, reusedPages, false)
    ->Name ("editorOpen/first")
    ->Arg (1)
    ->Arg (2)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->MinTime (2.0);
BENCHMARK_CAPTURE (editorFirstOpen, freshPages, true)
    ->Name ("editorOpen/firstFreshPages")
    ->Arg (1)
    ->Arg (2)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->MinTime (2.0);

// Opening the editor again in the same process, some time after an earlier one
// was closed: what a user pays each time a plug-in window is opened during a
// session. (The toolkit's image cache lets go of unused images a few seconds after
// the last use; emptying it here stands for that wait.)
void editorSecondOpen (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const float scale = scaleOf (state);
    zep::Processor processor;
    openAndPaint (processor, scale).reset();

    std::vector<double> ms;
    for (auto _ : state)
    {
        juce::ImageCache::releaseUnusedImages();
        const auto start = Clock::now();
        auto editor = openAndPaint (processor, scale);
        ms.push_back (elapsedMs (start));
        state.SetIterationTime (ms.back() / 1000.0);
    }
    medianCounter (state, ms);
}
BENCHMARK (editorSecondOpen)->Name ("editorOpen/second")->Arg (1)->Arg (2)->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);

// Heap bytes in use (glibc): the small blocks and the large mapped ones.
double heapBytesInUse()
{
    const auto info = mallinfo2();
    return static_cast<double> (info.uordblks + info.hblkhd);
}

// What the open editors of N instances hold at 2x: the heap grown from the
// instances alone to the instances with their editors open and painted.
void editorsHeld (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto count = static_cast<size_t> (state.range (0));

    for (auto _ : state)
    {
        juce::ImageCache::releaseUnusedImages();
        std::vector<std::unique_ptr<zep::Processor>> processors;
        for (size_t i = 0; i < count; ++i)
            processors.push_back (std::make_unique<zep::Processor>());

        const double before = heapBytesInUse();
        std::vector<std::unique_ptr<juce::AudioProcessorEditor>> editors;
        double heldByFirst = 0.0;
        for (auto& processor : processors)
        {
            editors.push_back (openAndPaint (*processor, 2.0f));
            if (editors.size() == 1)
                heldByFirst = heapBytesInUse() - before;
        }
        const double held = heapBytesInUse() - before;

        state.counters["held_MB"] = held / 1.0e6;
        // What each editor after the first adds: its own layers, if the pictures are shared.
        if (count > 1)
            state.counters["each_further_MB"] = (held - heldByFirst) / 1.0e6 / static_cast<double> (count - 1);
    }
}
BENCHMARK (editorsHeld)->Name ("editorsHeld/2x")->Arg (1)->Arg (8)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    // Freed memory stays with the process unless a benchmark hands it back
    // (malloc_trim), as in a host that has been running for a while. Left to its
    // own thresholds, the allocator sometimes returns a closed editor's layers to
    // the system and sometimes not, and the next opening's figure jumps between
    // two values from run to run (page faults cost that much on a VM).
    mallopt (M_MMAP_THRESHOLD, 64 << 20);
    mallopt (M_TRIM_THRESHOLD, 512 << 20);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
