// vantrel-lv2-turtle BUNDLE_DIR BINARY: writes the LV2 bundle's turtle files (see
// Lv2Turtle.h) from the processor itself, so that the description follows the
// parameter declarations and presets. Runs right after the LV2 module is linked.

#include "plugin/lv2/Lv2Turtle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::fputs ("Usage: vantrel-lv2-turtle BUNDLE_DIR BINARY_NAME\n", stderr);
        return 2;
    }

    // The parameter state's timer needs JUCE's message set-up; no display is opened.
    const juce::ScopedJuceInitialiser_GUI juceSetup;
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (! bundle.isDirectory())
    {
        std::fprintf (stderr, "vantrel-lv2-turtle: %s is not a folder\n", argv[1]);
        return 1;
    }

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    zep::Processor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    vantrel::lv2::BundleIdentity identity;
    identity.uri = JucePlugin_LV2URI;
    identity.name = JucePlugin_Name;
    identity.maker = JucePlugin_Manufacturer;
    identity.website = JucePlugin_ManufacturerWebsite;
    identity.email = JucePlugin_ManufacturerEmail;
    identity.binary = juce::String::fromUTF8 (argv[2]);
    identity.minorVersion = (JucePlugin_VersionCode >> 8) & 0xff;
    identity.microVersion = JucePlugin_VersionCode & 0xff;

    const auto files = vantrel::lv2::bundleTurtle (processor, identity);

    // Turtle that an earlier build left in the bundle would describe the plug-in twice.
    for (const auto& stale : bundle.findChildFiles (juce::File::findFiles, false, "*.ttl"))
        if (files.count (stale.getFileName()) == 0)
            stale.deleteFile();

    for (const auto& [name, text] : files)
    {
        if (! bundle.getChildFile (name).replaceWithText (text, false, false, "\n"))
        {
            std::fprintf (stderr, "vantrel-lv2-turtle: cannot write %s\n", bundle.getChildFile (name).getFullPathName().toRawUTF8());
            return 1;
        }
    }
    return 0;
}
