// hosts_fixture_writer FOLDER: writes the forms in which hosts keep a project's Vantrel
// state, from FOLDER/state.vc2 (the plug-in's own state blob), into FOLDER:
//   vst3.vstpreset  the built VST3 restored with that state, saved as JUCE's VST3
//                   hosting saves a preset file
//   lv2-state.ttl   the built LV2 restored with it, saved as lilv saves a state
// tests/fixtures/write_fixtures.py runs it; see tests/fixtures/README.

#include "HostedPlugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
int fail (const juce::String& message)
{
    std::fprintf (stderr, "hosts_fixture_writer: %s\n", message.toRawUTF8());
    return 1;
}

// Processes one block, so that a host's pending changes reach the plug-in.
void runOneBlock (juce::AudioPluginInstance& instance)
{
    instance.prepareToPlay (hosted::kRate, hosted::kBlock);
    juce::AudioBuffer<float> silence (2, hosted::kBlock);
    silence.clear();
    juce::MidiBuffer midi;
    instance.processBlock (silence, midi);
    instance.releaseResources();
    hosted::drainMessages();
}

juce::MemoryBlock vst3PresetFrom (const juce::MemoryBlock& blob, juce::String& error)
{
    juce::VST3PluginFormat format;
    auto instance = hosted::load (format, hosted::environment ("VANTREL_VST3_BUNDLE"), error);
    if (instance == nullptr)
        return {};

    // JUCE's VST3 hosting takes back the document it saves: the component's state inside.
    juce::XmlElement document ("VST3PluginState");
    document.createNewChildElement ("IComponent")->addTextElement (blob.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (document, hostState);
    instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
    runOneBlock (*instance);

    struct PresetVisitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { preset = client.getPreset(); }
        juce::MemoryBlock preset;
    } visitor;
    instance->getExtensions (visitor);
    if (visitor.preset.isEmpty())
        error = "the VST3 gave no preset";
    return visitor.preset;
}

juce::MemoryBlock lv2StateFrom (const juce::MemoryBlock& blob, juce::String& error)
{
    juce::LV2PluginFormat format;
    auto instance = hosted::load (format, hosted::kLv2Uri, error);
    if (instance == nullptr)
        return {};

    // A state as lilv reads it: the plug-in's one property, its state string.
    const auto turtle = "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                        "<urn:vantrel:fixture>\n"
                        "\ta <http://lv2plug.in/ns/ext/presets#Preset> ;\n"
                        "\t<http://lv2plug.in/ns/lv2core#appliesTo> <"
        + hosted::kLv2Uri
        + "> ;\n"
          "\tstate:state [\n"
          "\t\t<"
        + hosted::kLv2Uri + ":StateString> \"" + blob.toBase64Encoding()
        + "\"\n"
          "\t] .\n";
    instance->setStateInformation (turtle.toRawUTF8(), (int) turtle.getNumBytesAsUTF8() + 1);
    runOneBlock (*instance);

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    if (hosted::pluginStateIn (state) != blob)
        error = "the LV2 did not take the state";
    return state;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
        return fail ("usage: hosts_fixture_writer FOLDER (with FOLDER/state.vc2)");

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    juce::MemoryBlock blob;
    if (! folder.getChildFile ("state.vc2").loadFileAsData (blob) || hosted::readState (blob).program < 0)
        return fail ("no Vantrel state in " + folder.getChildFile ("state.vc2").getFullPathName());

    juce::String error;
    const auto preset = vst3PresetFrom (blob, error);
    if (error.isNotEmpty())
        return fail (error);
    const auto lv2State = lv2StateFrom (blob, error);
    if (error.isNotEmpty())
        return fail (error);

    if (! folder.getChildFile ("vst3.vstpreset").replaceWithData (preset.getData(), preset.getSize())
        || ! folder.getChildFile ("lv2-state.ttl").replaceWithData (lv2State.getData(), lv2State.getSize()))
        return fail ("cannot write into " + folder.getFullPathName());
    return 0;
}
