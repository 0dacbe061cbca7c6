// vantrel-screenshots OUTDIR
//
// Renders the real editor, as a host gets it from the processor's createEditor,
// into PNG files at pixel scales 1 and 2 (the software renderer takes the pixel
// scale from the transform, so the 2x images and fonts are the ones a 2x display
// gets). Each row of kStates is one picture: a name, how to set the processor and
// the editor up, and the base of the output file names (BASE-1x.png, BASE-2x.png).
// To show another state of the editor or the panel, add a row. A row marked
// panel-only writes just the panel's area of the editor (docs/panel-*.png).
//
// The panel states are reached the way a user and the audio reach them: clicks
// and a drag delivered to the panel's own handles, and gain reduction published
// by the product and taken by the panel's meter timer (run on a simulated clock
// so that the needle settles without waiting).

#include "editor/Editor.h"
#include "editor/PresetPicker.h"
#include "product/ParameterIds.h"
#include "product/panel/PanelProbe.h"
#include "shell/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>

namespace
{
struct State
{
    const char* name;
    std::function<void (zep::Processor&, zep::Editor&)> setUp;
    const char* fileBase;
    bool panelOnly = false;
};

// The panel's control for a parameter ID (the n-th, for the five ratio buttons).
juce::Component* panelControl (zep::Editor& editor, const juce::String& id, int n = 0)
{
    if (auto* panel = editor.getPanel())
        for (auto* child : panel->getChildren())
            if (child->getComponentID() == id && n-- == 0)
                return child;
    return nullptr;
}

juce::MouseEvent mouseAt (juce::Component& target, float y)
{
    const juce::Point<float> position (static_cast<float> (target.getWidth()) / 2.0f, y);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target,
                             &target, now, position, now, 1, false);
}

void click (zep::Editor& editor, const juce::String& id, int n = 0)
{
    if (auto* control = panelControl (editor, id, n))
        control->mouseDown (mouseAt (*control, 2.0f));
}

// INPUT held after an upward drag from 0 dB to +6.5 dB: 6.5 of its 60 dB span is
// 6.5 / 60 * 220 design units of travel, and the editor shows the panel at scale 1.
void dragInputToPlus6_5 (zep::Processor&, zep::Editor& editor)
{
    if (auto* knob = panelControl (editor, "fetInput"))
    {
        const float start = 80.0f;
        knob->mouseDown (mouseAt (*knob, start));
        knob->mouseDrag (mouseAt (*knob, start - 6.5f / 60.0f * 220.0f));
    }
}

// The audio publishes 10 dB of reduction at every meter tick until the needle has settled.
void reduceBy10dB (zep::Processor& processor, zep::Editor& editor)
{
    auto* meter = vt::probe (editor.getPanel());
    if (meter == nullptr)
        return;

    double now = meter->lastTickMs();
    for (int tick = 0; tick < 125; ++tick) // two seconds of 16 ms ticks
    {
        processor.product->publishMeterPeak (10.0f);
        meter->tickAt (now += 16.0);
    }
}

void bypass (zep::Processor& processor, zep::Editor& editor)
{
    if (auto* parameter = processor.parameters.getParameter (zep::ShellParamID::bypass))
        parameter->setValueNotifyingHost (1.0f);
    if (auto* meter = vt::probe (editor.getPanel()))
        meter->tickAt (meter->lastTickMs() + 16.0);
}

const State kStates[] = {
    { "at rest", [] (zep::Processor&, zep::Editor&) {}, "editor" },
    { "ALL pressed, clean on", [] (zep::Processor&, zep::Editor& e) { click (e, "ratio", client::kRatioAll); click (e, "clean"); }, "editor-all-clean" },
    { "INPUT dragged to +6.5 dB", dragInputToPlus6_5, "editor-input-drag" },
    { "10 dB of gain reduction", reduceBy10dB, "editor-gain-reduction" },
    { "bypass on", bypass, "editor-bypass" },
    { "the panel at rest", [] (zep::Processor&, zep::Editor&) {}, "panel", true },
};

juce::Image render (const State& state, float pixelScale)
{
    zep::Processor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    auto* editor = dynamic_cast<zep::Editor*> (created.get());
    if (editor == nullptr)
        return {};

    state.setUp (processor, *editor);
    // The picker notices edited values on its own 100 ms timer, which a user would see run.
    editor->getPresetPicker().timerCallback();
    if (state.panelOnly)
        return editor->getPanel() != nullptr ? editor->createComponentSnapshot (editor->getPanel()->getBounds(), true, pixelScale)
                                             : juce::Image();
    return editor->createComponentSnapshot (editor->getLocalBounds(), true, pixelScale);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        return false;
    out.flush();
    return out.getStatus().wasOk();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vantrel-screenshots OUTDIR\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto outDir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    if (! outDir.createDirectory())
    {
        std::cerr << "vantrel-screenshots: cannot create " << outDir.getFullPathName() << "\n";
        return 1;
    }

    for (const auto& state : kStates)
    {
        for (const int scale : { 1, 2 })
        {
            const auto image = render (state, static_cast<float> (scale));
            const auto file = outDir.getChildFile (juce::String (state.fileBase) + "-" + juce::String (scale) + "x.png");

            if (! image.isValid() || ! writePng (image, file))
            {
                std::cerr << "vantrel-screenshots: cannot render \"" << state.name << "\" into " << file.getFullPathName() << "\n";
                return 1;
            }

            std::cout << file.getFullPathName() << " (" << state.name << ", " << image.getWidth() << " x " << image.getHeight() << ")\n";
        }
    }

    return 0;
}
