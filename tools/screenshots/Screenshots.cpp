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
//
// The manual's labelled picture (editor-labelled-*.png) is the editor at rest with
// numbered callouts in a margin around it, each joined by a line to the part it
// names; the parts' places come from the editor's own children, the panel's
// controls (by the parameter IDs they carry) and the panel's layout.

#include "editor/Editor.h"
#include "editor/EditorLayout.h"
#include "editor/PresetPicker.h"
#include "product/ParameterIds.h"
#include "product/panel/DesignSpace.h"
#include "product/panel/PanelProbe.h"
#include "shell/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <vector>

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

// The labelled picture -------------------------------------------------------

enum class Side
{
    top,
    bottom,
    left,
    right,
};

struct Callout
{
    juce::Rectangle<int> target; // in the editor's coordinates
    Side side;                   // the margin the number sits in
    float along = 0.0f;          // how far the number sits along its margin from the target's centre
};

juce::Rectangle<int> inEditor (zep::Editor& editor, juce::Component* part)
{
    return part != nullptr ? editor.getLocalArea (part, part->getLocalBounds()) : juce::Rectangle<int>();
}

// A rectangle of the panel's design space, in the editor's coordinates.
juce::Rectangle<int> designArea (zep::Editor& editor, const vt::chassis::Rect& area)
{
    auto* panel = editor.getPanel();
    if (panel == nullptr)
        return {};
    return vt::DesignTransform::forSize (panel->getWidth(), panel->getHeight()).mapToComponent (area) + panel->getPosition();
}

// The callouts in the manual's numbering: 1 preset picker, 2 version, 3 INPUT, 4 OUTPUT,
// 5 meter and readout, 6 COLOR lamp, 7 CLEAN, 8 ATTACK, 9 RELEASE, 10 RATIO, 11 MIX, 12 resize corner.
std::vector<Callout> callouts (zep::Editor& editor, const zep::ProductInfo& info)
{
    const auto layout = zep::layoutEditor (editor.getWidth(), editor.getHeight(), editor.getPresetPicker().isVisible(),
                                           info.showShellControls, info.theme.lineWidth);
    juce::Rectangle<int> ratios;
    for (int n = 0; n < client::kNumRatios; ++n)
        ratios = n == 0 ? inEditor (editor, panelControl (editor, client::ParamID::ratio, n))
                        : ratios.getUnion (inEditor (editor, panelControl (editor, client::ParamID::ratio, n)));
    // The header writes "v" and the version at the right of its area.
    const auto versionWidth = juce::roundToInt (std::ceil (info.theme.monoFont().getStringWidthFloat ("v" + info.version)));
    const auto version = layout.version.withLeft (layout.version.getRight() - versionWidth).withSizeKeepingCentre (versionWidth, 12);
    const auto corner = editor.resizableCorner != nullptr ? inEditor (editor, editor.resizableCorner.get())
                                                          : editor.getLocalBounds().removeFromBottom (16).removeFromRight (16);

    return {
        { inEditor (editor, &editor.getPresetPicker()), Side::top },
        { version, Side::top },
        { inEditor (editor, panelControl (editor, client::ParamID::input)), Side::left },
        { inEditor (editor, panelControl (editor, client::ParamID::output)), Side::right },
        { designArea (editor, vt::chassis::kMeterRect), Side::top },
        // Below their captions, so that the lines do not cross them.
        { designArea (editor, vt::chassis::kLampRect), Side::left, 30.0f },
        { inEditor (editor, panelControl (editor, client::ParamID::clean)), Side::right, 30.0f },
        { inEditor (editor, panelControl (editor, client::ParamID::attack)), Side::bottom },
        { inEditor (editor, panelControl (editor, client::ParamID::release)), Side::bottom },
        { ratios, Side::bottom },
        { inEditor (editor, panelControl (editor, client::ParamID::mix)), Side::bottom },
        { corner, Side::right },
    };
}

juce::Image renderLabelled (float pixelScale)
{
    zep::Processor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    auto* editor = dynamic_cast<zep::Editor*> (created.get());
    if (editor == nullptr)
        return {};
    editor->getPresetPicker().timerCallback();

    constexpr float margin = 34.0f; // editor units on every side, where the numbers sit
    constexpr float radius = 10.0f;
    const auto& theme = processor.info.theme;
    const auto width = static_cast<float> (editor->getWidth());
    const auto height = static_cast<float> (editor->getHeight());

    juce::Image image (juce::Image::ARGB, juce::roundToInt ((width + 2 * margin) * pixelScale),
                       juce::roundToInt ((height + 2 * margin) * pixelScale), true);
    juce::Graphics g (image);
    g.fillAll (theme.background);
    g.drawImageAt (editor->createComponentSnapshot (editor->getLocalBounds(), true, pixelScale), juce::roundToInt (margin * pixelScale),
                   juce::roundToInt (margin * pixelScale));

    g.addTransform (juce::AffineTransform::scale (pixelScale).translated (margin * pixelScale, margin * pixelScale));
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.5f, juce::Font::bold));

    int number = 0;
    for (const auto& callout : callouts (*editor, processor.info))
    {
        ++number;
        const auto target = callout.target.toFloat();
        juce::Point<float> circle;
        switch (callout.side)
        {
            case Side::top: circle = { target.getCentreX() + callout.along, -margin / 2 }; break;
            case Side::bottom: circle = { target.getCentreX() + callout.along, height + margin / 2 }; break;
            case Side::left: circle = { -margin / 2, target.getCentreY() + callout.along }; break;
            case Side::right: circle = { width + margin / 2, target.getCentreY() + callout.along }; break;
        }
        // The line ends on the target's edge, at its point nearest to the number.
        const juce::Point<float> end { juce::jlimit (target.getX(), target.getRight(), circle.x),
                                       juce::jlimit (target.getY(), target.getBottom(), circle.y) };

        // A dark casing under the accent line keeps it visible over the light parts of the panel.
        const juce::Line<float> leader (circle, end);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawLine (leader, 3.0f);
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (end));
        g.setColour (theme.accent);
        g.drawLine (leader, 1.5f);
        g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (end));

        const auto disc = juce::Rectangle<float> (2 * radius, 2 * radius).withCentre (circle);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillEllipse (disc.expanded (1.5f));
        g.setColour (theme.accent);
        g.fillEllipse (disc);
        g.setColour (theme.background);
        g.drawText (juce::String (number), disc, juce::Justification::centred, false);
    }

    return image;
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

    for (const int scale : { 1, 2 })
    {
        const auto image = renderLabelled (static_cast<float> (scale));
        const auto file = outDir.getChildFile ("editor-labelled-" + juce::String (scale) + "x.png");

        if (! image.isValid() || ! writePng (image, file))
        {
            std::cerr << "vantrel-screenshots: cannot render the labelled editor into " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << file.getFullPathName() << " (the editor labelled, " << image.getWidth() << " x " << image.getHeight() << ")\n";
    }

    return 0;
}
