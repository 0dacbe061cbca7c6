// vantrel-screenshots OUTDIR
//
// Renders the real editor, as a host gets it from the processor's createEditor,
// into PNG files at pixel scales 1 and 2 (the software renderer takes the pixel
// scale from the transform, so the 2x images and fonts are the ones a 2x display
// gets). Each row of kStates is one picture: a name, how to set the processor and
// the editor up, and the base of the output file names (BASE-1x.png, BASE-2x.png).
// To show another state of the editor or the panel, add a row.

#include "editor/Editor.h"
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
};

const State kStates[] = {
    { "at rest", [] (zep::Processor&, zep::Editor&) {}, "editor" },
};

juce::Image render (const State& state, float pixelScale)
{
    zep::Processor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    auto* editor = dynamic_cast<zep::Editor*> (created.get());
    if (editor == nullptr)
        return {};

    state.setUp (processor, *editor);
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
                std::cerr << "vantrel-screenshots: cannot render \"" << state.name << "\" into "
                          << file.getFullPathName() << "\n";
                return 1;
            }

            std::cout << file.getFullPathName() << " (" << state.name << ", " << image.getWidth() << " x "
                      << image.getHeight() << ")\n";
        }
    }

    return 0;
}
