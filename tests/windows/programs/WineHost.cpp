// vantrel-wine-host: the Windows build's VST3 loaded through JUCE's VST3 hosting,
// as a Windows host loads it; the Wine tests (tests/windows) run it. Nothing of
// the plug-in's own code is linked: it loads the built Vantrel.vst3.
//
//   vantrel-wine-host describe PLUGIN
//   vantrel-wine-host process PLUGIN IN.wav OUT.wav [--state FILE] [--program N]
//   vantrel-wine-host state PLUGIN LOAD SAVE
//   vantrel-wine-host editor PLUGIN [HOLD_MS]
//
// PLUGIN is the module inside the bundle (Vantrel.vst3/Contents/x86_64-win/Vantrel.vst3):
// JUCE 7.0.5 opens bundle folders only on Linux and macOS.

#include "HostedPlugin.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>

namespace
{
int fail (const juce::String& message)
{
    std::fprintf (stderr, "vantrel-wine-host: %s\n", message.toRawUTF8());
    return 1;
}

using hosted::drainMessages;
using hosted::Instance;
using hosted::kBlock;

// Runs the message loop for a while, so that a window is drawn and stays up.
void runMessagesFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

Instance load (const juce::String& path, juce::String& error)
{
    juce::VST3PluginFormat format;
    return hosted::load (format, path, error);
}

juce::MemoryBlock readFile (const juce::String& path)
{
    juce::MemoryBlock data;
    juce::File (path).loadFileAsData (data);
    return data;
}

// What JUCE's VST3 hosting keeps for a plug-in: a document with the component's
// state, which for Vantrel is its own state blob ("VC2!", length, XML text) and
// what JUCE's VST3 wrapper appends to it. The blob alone, as vantrel-render saves
// it, goes in as the component's state.
juce::MemoryBlock hostStateFor (const juce::MemoryBlock& pluginBlob)
{
    juce::XmlElement document ("VST3PluginState");
    document.createNewChildElement ("IComponent")->addTextElement (pluginBlob.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (document, hostState);
    return hostState;
}

// Every parameter as "index<TAB>name<TAB>value text<TAB>normalised value", then every program.
int describe (juce::AudioPluginInstance& instance)
{
    juce::String text;
    const auto& parameters = instance.getParameters();
    text << "parameters " << parameters.size() << "\n";
    for (auto* parameter : parameters)
        text << parameter->getParameterIndex() << "\t" << parameter->getName (1024) << "\t" << parameter->getCurrentValueAsText() << "\t"
             << juce::String (parameter->getValue(), 9) << "\n";

    text << "programs " << instance.getNumPrograms() << "\n";
    for (int i = 0; i < instance.getNumPrograms(); ++i)
        text << i << "\t" << instance.getProgramName (i) << "\n";

    std::fputs (text.toRawUTF8(), stdout);
    return 0;
}

// The input through the plug-in in blocks of 512, as vantrel-render processes it:
// the settings are applied first and carried by a block of silence, then a reset
// starts the audio from a clean state.
int process (const juce::String& plugin, const juce::StringArray& args)
{
    if (args.size() < 2)
        return fail ("process needs IN.wav and OUT.wav");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (args[0])));
    if (reader == nullptr)
        return fail ("cannot read '" + args[0] + "'");

    const int channels = static_cast<int> (reader->numChannels);
    const int length = static_cast<int> (reader->lengthInSamples);
    juce::AudioBuffer<float> audio (channels, length);
    reader->read (&audio, 0, length, 0, true, true);

    juce::String error;
    auto instance = load (plugin, error);
    if (instance == nullptr)
        return fail (error);

    const auto layout = juce::AudioChannelSet::canonicalChannelSet (channels);
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout);
    buses.outputBuses.add (layout);
    if (! instance->setBusesLayout (buses))
        return fail ("the plug-in refuses " + layout.getDescription());

    for (int i = 2; i + 1 < args.size(); i += 2)
    {
        if (args[i] == "--state")
        {
            const auto hostState = hostStateFor (readFile (args[i + 1]));
            instance->setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
        }
        else if (args[i] == "--program")
            instance->setCurrentProgram (args[i + 1].getIntValue());
        else
            return fail ("unknown option '" + args[i] + "'");
    }

    instance->prepareToPlay (reader->sampleRate, kBlock);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> silence (channels, kBlock);
    silence.clear();
    instance->processBlock (silence, midi);
    drainMessages();
    instance->reset();

    for (int start = 0; start < length; start += kBlock)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), channels, start, std::min (kBlock, length - start));
        instance->processBlock (block, midi);
    }
    instance->releaseResources();

    const juce::File outFile (args[1]);
    outFile.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (outFile), reader->sampleRate, static_cast<unsigned int> (channels), 32, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, length))
        return fail ("cannot write '" + args[1] + "'");
    return 0;
}

// Restores a state blob saved elsewhere (vantrel-render --save-state), lists the
// values it gave, and saves the plug-in's blob again.
int state (juce::AudioPluginInstance& instance, const juce::StringArray& args)
{
    if (args.size() != 2)
        return fail ("state needs LOAD and SAVE");

    const auto blob = readFile (args[0]);
    if (blob.isEmpty())
        return fail ("cannot read '" + args[0] + "'");
    const auto hostState = hostStateFor (blob);
    instance.setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
    drainMessages();

    juce::MemoryBlock saved;
    instance.getStateInformation (saved);
    const auto savedBlob = hosted::pluginStateIn (saved);
    if (savedBlob.isEmpty())
        return fail ("the plug-in's saved state holds no state blob");
    if (! juce::File (args[1]).replaceWithData (savedBlob.getData(), savedBlob.getSize()))
        return fail ("cannot write '" + args[1] + "'");
    return describe (instance);
}

// The editor in a window at the screen's top left corner for HOLD_MS; the test
// takes its picture from the screen, as Wine shows it.
int editor (juce::AudioPluginInstance& instance, const juce::StringArray& args)
{
    const int hold = args.isEmpty() ? 3000 : args[0].getIntValue();

    std::unique_ptr<juce::AudioProcessorEditor> view (instance.createEditorIfNeeded());
    if (view == nullptr)
        return fail ("the plug-in has no editor");

    juce::DocumentWindow window ("Vantrel under Wine", juce::Colours::black, 0);
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (view.get(), true);
    window.setTopLeftPosition (0, 0);
    window.setVisible (true);
    runMessagesFor (500);
    std::printf ("editor %d x %d\n", view->getWidth(), view->getHeight());
    std::fflush (stdout);
    runMessagesFor (hold);

    window.clearContentComponent();
    view = nullptr;
    drainMessages();
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juceSetup;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    if (args.size() < 2)
        return fail ("usage: vantrel-wine-host describe|process|state|editor PLUGIN ...");

    const auto command = args[0];
    const auto plugin = args[1];
    args.removeRange (0, 2);

    if (command == "process")
        return process (plugin, args);

    juce::String error;
    auto instance = load (plugin, error);
    if (instance == nullptr)
        return fail (error);

    if (command == "describe")
        return describe (*instance);
    if (command == "state")
        return state (*instance, args);
    if (command == "editor")
        return editor (*instance, args);
    return fail ("unknown command '" + command + "'");
}
