// The built VST3 bundle loaded through JUCE's VST3 hosting, as a host loads it:
// nothing of the plug-in's own code is linked here. Needs a display for the
// editor (ctest runs it under Xvfb) and vantrel-render for the audio reference.

#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
using namespace hosted;

std::unique_ptr<juce::PluginDescription> describe()
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto description = hosted::describe (format, environment ("VANTREL_VST3_BUNDLE"), error);
    EXPECT_NE (description, nullptr) << error;
    return description;
}

Instance load()
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = hosted::load (format, environment ("VANTREL_VST3_BUNDLE"), error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

// What the host shows and stores: the parameters in order, their VST3 IDs (which
// saved projects refer to: JUCE hashes the parameter ID), names and labels.
struct ParameterRow
{
    const char* id;
    const char* name;
    const char* label;
};

const ParameterRow kParameters[] = {
    { "fetInput", "INPUT", "dB" },      { "fetOutput", "OUTPUT", "dB" }, { "attack", "ATTACK", "" }, { "release", "RELEASE", "" },
    { "ratio", "RATIO", "" },           { "mix", "MIX", "%" },           { "clean", "CLEAN", "" },   { "inputTrimDb", "INPUT", "dB" },
    { "outputTrimDb", "OUTPUT", "dB" }, { "bypass", "BYPASS", "" },
};

const char* const kPrograms[] = { "Default",
                                  "Drums / Glue",
                                  "Drums / Punch",
                                  "Drums / Vantrel",
                                  "Drums / Smash Parallel",
                                  "Drums / Crushed",
                                  "Bass / Steady",
                                  "Bass / Growl",
                                  "Bass / Thick Parallel",
                                  "Vocal / Up Front",
                                  "Vocal / Aggressive",
                                  "Vocal / Parallel Grit",
                                  "Vocal / Clean Leveler" };

juce::String vst3ParameterId (const juce::String& id)
{
    return juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu);
}

TEST (Vst3Host, DescribesTheBundle)
{
    const auto description = describe();
    ASSERT_NE (description, nullptr);
    EXPECT_EQ (description->name, "Vantrel");
    EXPECT_EQ (description->manufacturerName, "Orlind LLC");
    EXPECT_EQ (description->version, VANTREL_VERSION);
    EXPECT_EQ (description->category, "Fx|Dynamics");
    EXPECT_FALSE (description->isInstrument);
    EXPECT_EQ (description->numInputChannels, 2);
    EXPECT_EQ (description->numOutputChannels, 2);
}

TEST (Vst3Host, ParametersInOrderWithIdsNamesAndLabels)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    // Ours in declaration order, then the program parameter that JUCE's VST3 wrapper adds.
    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), (int) std::size (kParameters) + 1);
    EXPECT_EQ (parameters.getLast()->getName (1024), "Program");
    for (int i = 0; i < (int) std::size (kParameters); ++i)
    {
        const auto& row = kParameters[i];
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[i]);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), vst3ParameterId (row.id)) << row.id;
        EXPECT_EQ (hosted->getName (1024), row.name) << row.id;
        EXPECT_EQ (hosted->getLabel(), row.label) << row.id;
    }

    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
}

TEST (Vst3Host, TextConversionsBothWays)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    struct Case
    {
        const char* name;
        int occurrence;
        float minimum, maximum;
        float value;
        const char* text;
    };
    // value -> text, as the plug-in shows it
    const Case shown[] = {
        { "INPUT", 1, -24.0f, 24.0f, 0.0f, "0.0" },     { "INPUT", 1, -24.0f, 24.0f, 3.5f, "+3.5" },
        { "INPUT", 1, -24.0f, 24.0f, -24.0f, "-24.0" }, { "OUTPUT", 0, -24.0f, 24.0f, 5.0f, "+5.0" },
        { "MIX", 0, 0.0f, 1.0f, 0.35f, "35" },          { "MIX", 0, 0.0f, 1.0f, 1.0f, "100" },
        { "RATIO", 0, 0.0f, 4.0f, 4.0f, "ALL" },        { "RATIO", 0, 0.0f, 4.0f, 2.0f, "12" },
    };
    for (const auto& c : shown)
    {
        auto* parameter = parameterNamed (*instance, c.name, c.occurrence);
        ASSERT_NE (parameter, nullptr) << c.name;
        EXPECT_EQ (parameter->getText ((c.value - c.minimum) / (c.maximum - c.minimum), 1024), c.text) << c.name << " " << c.value;
    }

    // text -> value, as a host passes what the user typed
    const Case typed[] = {
        { "INPUT", 1, -24.0f, 24.0f, 6.0f, "+6 dB" }, { "INPUT", 1, -24.0f, 24.0f, -24.0f, "-30" },
        { "INPUT", 1, -24.0f, 24.0f, 0.0f, "loud" },  { "MIX", 0, 0.0f, 1.0f, 0.4f, "40%" },
        { "MIX", 0, 0.0f, 1.0f, 0.4f, "+40" },        { "MIX", 0, 0.0f, 1.0f, 1.0f, "150" },
    };
    for (const auto& c : typed)
    {
        auto* parameter = parameterNamed (*instance, c.name, c.occurrence);
        ASSERT_NE (parameter, nullptr) << c.name;
        const float normalised = parameter->getValueForText (c.text);
        EXPECT_NEAR (c.minimum + normalised * (c.maximum - c.minimum), c.value, 1.0e-4f) << c.name << " '" << c.text << "'";
    }
}

TEST (Vst3Host, ExactlyOneBypassAndItIsTheHostsBypass)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    int bypassParameters = 0;
    for (auto* parameter : instance->getParameters())
        bypassParameters += parameter->getName (1024).containsIgnoreCase ("bypass") ? 1 : 0;

    EXPECT_EQ (bypassParameters, 1);
    ASSERT_NE (instance->getBypassParameter(), nullptr);
    EXPECT_EQ (instance->getBypassParameter(), instance->getParameters()[9]);
}

TEST (Vst3Host, ThirteenProgramsByName)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    ASSERT_EQ (instance->getNumPrograms(), (int) std::size (kPrograms));
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        EXPECT_EQ (instance->getProgramName (i), kPrograms[i]) << i;

    instance->setCurrentProgram (4);
    drainMessages();
    EXPECT_EQ (instance->getCurrentProgram(), 4);
    // The program's values are checked through a saved state below: after a program change
    // that the host itself makes, JUCE 7.0.5's VST3 wrapper does not send the host the new
    // parameter values, so the host's own view of them is stale until it reads them again.
}

// Counts the host's restart handling: JUCE's VST3 host ends every restartComponent
// request from the plug-in with a host-display update that says the program changed.
struct RestartCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++restarts;
    }
    int restarts = 0;
};

TEST (Vst3Host, AProgramTheHostSetsIsNotCalledBackFromAnotherThread)
{
    // The host sets the program through the "Program" parameter on its own thread; the
    // plug-in must not answer with a restartComponent call from a thread of its own,
    // which a host handles late and, once the instance is gone, on freed memory.
    {
        auto instance = load();
        ASSERT_NE (instance, nullptr);
        RestartCounter counter;
        instance->addListener (&counter);

        instance->setCurrentProgram (4);
        // Nothing is expected to arrive; a restart request would within a few milliseconds.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        EXPECT_EQ (counter.restarts, 0);
        EXPECT_EQ (instance->getCurrentProgram(), 4);

        instance->removeListener (&counter);
    }

    // A host that deletes the instance right after changing the program, over and over.
    const auto description = describe();
    ASSERT_NE (description, nullptr);
    juce::VST3PluginFormat format;
    for (int round = 0; round < 40; ++round)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (*description, kRate, kBlock, error);
        ASSERT_NE (instance, nullptr) << error;
        instance->setCurrentProgram (1 + round % 12);
        instance.reset();
    }
    drainMessages();
}

TEST (Vst3Host, StateRoundTripBetweenTwoInstancesIsByteIdentical)
{
    auto first = load();
    auto second = load();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    first->setCurrentProgram (7);
    parameterNamed (*first, "OUTPUT", 1)->setValueNotifyingHost (0.25f); // output trim -12 dB
    drainMessages();

    juce::MemoryBlock saved, restored;
    first->getStateInformation (saved);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    drainMessages();
    second->getStateInformation (restored);

    EXPECT_GT (saved.getSize(), 100u);
    EXPECT_TRUE (saved == restored) << saved.getSize() << " vs " << restored.getSize() << " bytes";
    EXPECT_EQ (second->getCurrentProgram(), 7);

    // "Bass / Growl" with the output trim at -12 dB, normalised as the host holds them.
    const float expected[] = { 31.5f / 60.0f, 25.5f / 48.0f, 0.5f, 5.0f / 6.0f, 0.25f, 1.0f, 0.0f, 0.5f, 0.25f, 0.0f };
    for (int i = 0; i < (int) std::size (expected); ++i)
        EXPECT_NEAR (second->getParameters()[i]->getValue(), expected[i], 1.0e-6f) << kParameters[i].id;
}

TEST (Vst3Host, AProjectReopenedAfterItsProgramKeepsItsEdits)
{
    // What a DAW does when it reopens a project: the plug-in is created, the host sets
    // the program it remembers (through the "Program" parameter, so the program's values
    // are applied), then restores the saved state, which holds the user's edits made after
    // choosing that program. Once audio runs, the host must hear the edits, not the program.
    juce::MemoryBlock saved;
    {
        auto original = load();
        ASSERT_NE (original, nullptr);
        original->setCurrentProgram (1);                                           // "Drums / Glue": attack 2, ratio 4, mix 100 %
        parameterNamed (*original, "ATTACK")->setValueNotifyingHost (5.0f / 6.0f); // 6
        parameterNamed (*original, "RATIO")->setValueNotifyingHost (1.0f);         // ALL
        parameterNamed (*original, "MIX")->setValueNotifyingHost (0.5f);
        drainMessages();
        original->getStateInformation (saved);
    }

    auto reopened = load();
    ASSERT_NE (reopened, nullptr);
    reopened->setCurrentProgram (1);
    reopened->setStateInformation (saved.getData(), (int) saved.getSize());
    drainMessages();

    reopened->prepareToPlay (kRate, kBlock);
    juce::AudioBuffer<float> silence (2, kBlock);
    silence.clear();
    juce::MidiBuffer midi;
    reopened->processBlock (silence, midi); // the host reads what the plug-in reports back
    drainMessages();

    EXPECT_NEAR (parameterNamed (*reopened, "ATTACK")->getValue(), 5.0f / 6.0f, 1.0e-6f);
    EXPECT_NEAR (parameterNamed (*reopened, "RATIO")->getValue(), 1.0f, 1.0e-6f);
    EXPECT_NEAR (parameterNamed (*reopened, "MIX")->getValue(), 0.5f, 1.0e-6f);
    EXPECT_EQ (reopened->getCurrentProgram(), 1);

    juce::MemoryBlock after;
    reopened->getStateInformation (after);
    EXPECT_TRUE (after == saved) << "the plug-in itself holds the edits";
    reopened->releaseResources();
}

TEST (Vst3Host, AcceptsOnlyMatchingMonoAndStereoLayouts)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();
    struct Case
    {
        juce::AudioChannelSet in, out;
        bool accepted;
    };
    const Case cases[] = { { mono, mono, true }, { stereo, stereo, true }, { mono, stereo, false }, { stereo, mono, false } };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

// A deterministic test signal: drum-like bursts over a low tone, different per channel.
juce::AudioBuffer<float> testSignal (int channels)
{
    juce::AudioBuffer<float> signal (channels, (int) kRate * 3 / 2);
    juce::Random random (20240611);
    for (int c = 0; c < channels; ++c)
    {
        auto* samples = signal.getWritePointer (c);
        for (int i = 0; i < signal.getNumSamples(); ++i)
        {
            const double t = i / kRate;
            const double sinceHit = std::fmod (t + 0.05 * c, 0.25);
            const double burst = std::exp (-sinceHit * 30.0) * (random.nextFloat() * 2.0f - 1.0f);
            samples[i] = (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * (55.0 + 27.5 * c) * t) + 0.6 * burst);
        }
    }
    return signal;
}

juce::AudioBuffer<float> renderWithVantrelRender (const juce::AudioBuffer<float>& input, const juce::StringArray& settings)
{
    const juce::TemporaryFile in (".wav"), out (".wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (in.getFile()), kRate, (unsigned) input.getNumChannels(), 32, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (input, 0, input.getNumSamples()))
            return {};
    }

    juce::StringArray command { environment ("VANTREL_RENDER"),  in.getFile().getFullPathName(),
                                out.getFile().getFullPathName(), "--block",
                                juce::String (kBlock),           "--quiet" };
    command.addArray (settings);
    juce::ChildProcess render;
    EXPECT_TRUE (render.start (command)) << command.joinIntoString (" ");
    const auto messages = render.readAllProcessOutput();
    EXPECT_EQ (render.getExitCode(), 0u) << messages;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (out.getFile()));
    EXPECT_NE (reader, nullptr);
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> output ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&output, 0, output.getNumSamples(), 0, true, true);
    return output;
}

// The same settings on both sides: as vantrel-render's --set writes them (the
// plug-in's own text forms), and normalised for the host.
struct Setting
{
    const char* id;
    const char* name;
    int occurrence;
    const char* text;
    float normalised;
};

const Setting kSettings[] = {
    { "fetInput", "INPUT", 0, "12", 36.0f / 60.0f },
    { "attack", "ATTACK", 0, "6", 5.0f / 6.0f },
    { "release", "RELEASE", 0, "2", 1.0f / 6.0f },
    { "ratio", "RATIO", 0, "ALL", 1.0f },
    { "mix", "MIX", 0, "50", 0.5f },
    { "outputTrimDb", "OUTPUT", 1, "-6", 18.0f / 48.0f },
};

void expectHostedMatchesVantrelRender (const juce::AudioChannelSet& layout)
{
    const int channels = layout.size();
    const auto input = testSignal (channels);

    juce::StringArray renderSettings;
    for (const auto& setting : kSettings)
        renderSettings.addArray ({ "--set", juce::String (setting.id) + "=" + setting.text });
    const auto reference = renderWithVantrelRender (input, renderSettings);
    ASSERT_EQ (reference.getNumChannels(), channels);
    ASSERT_EQ (reference.getNumSamples(), input.getNumSamples());

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout);
    buses.outputBuses.add (layout);
    ASSERT_TRUE (instance->setBusesLayout (buses));
    instance->prepareToPlay (kRate, kBlock);
    EXPECT_EQ (instance->getLatencySamples(), 0);

    // The settings reach the plug-in with the next block: a block of silence
    // carries them, then a reset starts the audio from a clean state, as the renderer does.
    for (const auto& setting : kSettings)
        parameterNamed (*instance, setting.name, setting.occurrence)->setValueNotifyingHost (setting.normalised);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> silence (channels, kBlock);
    silence.clear();
    instance->processBlock (silence, midi);
    drainMessages();
    instance->reset();

    juce::AudioBuffer<float> hosted (input);
    for (int start = 0; start < hosted.getNumSamples(); start += kBlock)
    {
        const int length = std::min (kBlock, hosted.getNumSamples() - start);
        juce::AudioBuffer<float> block (hosted.getArrayOfWritePointers(), channels, start, length);
        instance->processBlock (block, midi);
    }
    instance->releaseResources();

    float largest = 0.0f, changed = 0.0f;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < hosted.getNumSamples(); ++i)
        {
            largest = std::max (largest, std::abs (hosted.getSample (c, i) - reference.getSample (c, i)));
            changed = std::max (changed, std::abs (hosted.getSample (c, i) - input.getSample (c, i)));
        }

    EXPECT_LE (largest, 1.0e-6f) << layout.getDescription();
    EXPECT_GT (changed, 0.05f) << "the settings change the sound, so the comparison shows they reached the plug-in";
}

TEST (Vst3Host, ProcessesMonoAsVantrelRenderDoes)
{
    expectHostedMatchesVantrelRender (juce::AudioChannelSet::mono());
}

TEST (Vst3Host, ProcessesStereoAsVantrelRenderDoes)
{
    expectHostedMatchesVantrelRender (juce::AudioChannelSet::stereo());
}

TEST (Vst3Host, EditorOpensAndCloses)
{
    ASSERT_TRUE (environment ("DISPLAY").isNotEmpty()) << "the editor needs a display (ctest runs this under Xvfb)";

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton);
    editor->setVisible (true);
    drainMessages();
    drainMessages();

    EXPECT_TRUE (editor->isShowing());
    EXPECT_EQ (editor->getWidth(), 750);
    EXPECT_EQ (editor->getHeight(), 440);

    editor.reset();
    drainMessages();
    EXPECT_EQ (instance->getActiveEditor(), nullptr);
}
} // namespace
