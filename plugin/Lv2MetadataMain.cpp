// vantrel-lv2-metadata BUNDLE: corrects the turtle files that JUCE's LV2 wrapper
// has just written into the LV2 bundle (see Lv2Metadata.h). The facts come from
// the processor itself, so the turtle follows the parameter declarations.
// Runs as a post-build step of the LV2 format, after JUCE's own turtle writer.

#include "plugin/Lv2Metadata.h"
#include "shell/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
vantrel::lv2::PluginFacts factsOf (zep::Processor& processor)
{
    vantrel::lv2::PluginFacts facts;
    facts.uri = JucePlugin_LV2URI;
    facts.pluginClass = "lv2:CompressorPlugin";
    facts.email = JucePlugin_ManufacturerEmail;

    if (auto* bypass = dynamic_cast<juce::RangedAudioParameter*> (processor.getBypassParameter()))
        facts.hostBypassId = bypass->getParameterID();

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        vantrel::lv2::ParameterFacts entry;
        entry.id = ranged->getParameterID();
        entry.unit = ranged->getLabel();
        entry.range = ranged->isBoolean() ? "atom:Bool" : ranged->isDiscrete() ? "atom:Int" : "atom:Float";

        // The wrapper writes one scale point per step of a discrete parameter
        // with 2 to 999 steps, at the normalised values i / (steps - 1).
        const int steps = ranged->getNumSteps();
        if (ranged->isDiscrete() && steps >= 2 && steps < 1000)
            for (int i = 0; i < steps; ++i)
                entry.scalePointValues.push_back (ranged->convertFrom0to1 ((float) i / (float) (steps - 1)));

        facts.parameters.push_back (std::move (entry));
    }
    return facts;
}

bool fixFile (const juce::File& file, const std::function<juce::Result (juce::String&)>& fix)
{
    auto text = file.loadFileAsString();
    if (text.isEmpty())
    {
        std::fprintf (stderr, "vantrel-lv2-metadata: cannot read %s\n", file.getFullPathName().toRawUTF8());
        return false;
    }

    const auto result = fix (text);
    if (result.failed())
    {
        std::fprintf (stderr, "vantrel-lv2-metadata: %s: %s\n", file.getFileName().toRawUTF8(), result.getErrorMessage().toRawUTF8());
        return false;
    }

    if (! file.replaceWithText (text, false, false, "\n"))
    {
        std::fprintf (stderr, "vantrel-lv2-metadata: cannot write %s\n", file.getFullPathName().toRawUTF8());
        return false;
    }
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fputs ("Usage: vantrel-lv2-metadata BUNDLE_DIR\n", stderr);
        return 2;
    }

    // The parameter state's timer needs JUCE's message set-up; no display is opened.
    const juce::ScopedJuceInitialiser_GUI juceSetup;
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));

    zep::Processor processor;
    const auto facts = factsOf (processor);

    const bool ok = fixFile (bundle.getChildFile ("dsp.ttl"), [&] (auto& text) { return vantrel::lv2::fixDspTurtle (text, facts); })
        && fixFile (bundle.getChildFile ("manifest.ttl"), [&] (auto& text) { return vantrel::lv2::fixManifestTurtle (text, facts); })
        && fixFile (bundle.getChildFile ("ui.ttl"), [] (auto& text) { return vantrel::lv2::fixUiTurtle (text); });
    return ok ? 0 : 1;
}
