// The compressor inside the shell, as a host sees it: parameters, presets as
// programs, the saved state, and audio through the whole processor.

#include "product/CompressorProduct.h"
#include "product/Presets.h"
#include "shell/Processor.h"
#include "support/Bits.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using testing_support::drumLoop;

namespace
{
// Reads a parameter's raw atomic, which holds the value in its own units, not normalised. A choice
// parameter reads as its index, so ratio "ALL" reads 4.
float value (zep::Processor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

} // namespace

// The host sees ten parameters: the seven product parameters in a fixed order, then the shell's
// two trims and bypass. The order is checked because hosts and saved automation address parameters
// by position.
TEST (CompressorPlugin, DeclaresSevenParametersThenTheShells)
{
    zep::Processor processor;
    EXPECT_EQ (processor.getName(), "Vantrel");

    const char* ids[] = { "fetInput", "fetOutput", "attack", "release", "ratio", "mix", "clean", "inputTrimDb", "outputTrimDb", "bypass" };
    const char* labels[] = { "dB", "dB", "", "", "", "%", "", "dB", "dB", "" };
    const auto& hostParameters = processor.getParameters();
    ASSERT_EQ (hostParameters.size(), 10);

    for (int i = 0; i < 10; ++i)
    {
        auto& p = dynamic_cast<juce::RangedAudioParameter&> (*hostParameters[i]);
        EXPECT_EQ (p.getParameterID(), ids[i]);
        EXPECT_EQ (p.getLabel(), labels[i]) << ids[i];
    }

    // The view the product reads holds pointers to the first seven raw atomics, in declaration
    // order. The product's indices depend on that order, so each pointer must be the very atomic,
    // not a copy.
    const auto& view = processor.parameterView();
    ASSERT_EQ (view.values.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (view.values[static_cast<size_t> (i)], processor.parameters.getRawParameterValue (ids[i]));

    auto* ratio = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("ratio"));
    ASSERT_NE (ratio, nullptr);
    // The choices run from 4 to ALL, and a fresh processor starts at index 0, the first choice.
    EXPECT_EQ (ratio->choices, juce::StringArray ({ "4", "8", "12", "20", "ALL" }));
    EXPECT_EQ (ratio->getIndex(), 0);

    EXPECT_EQ (processor.specs[0].tooltip, "How hard you drive it. More input, more compression.");
    EXPECT_EQ (processor.specs[6].tooltip, "The same compressor without the Vantrel colour: no low-end grit, no hiss.");
    // Every spec carries a skew centre of exactly 1.
    for (const auto& spec : processor.specs)
        EXPECT_EQ (spec.skewCentre, 1.0f) << spec.id;
}

// Thirteen presets appear as host programs. Asking for index 13, one past the end, gives an empty
// name rather than failing.
TEST (CompressorPlugin, FactoryPresetsAreTheThirteenPrograms)
{
    zep::Processor processor;
    ASSERT_EQ (processor.getNumPrograms(), 13);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getProgramName (1), "Drums / Glue");
    EXPECT_EQ (processor.getProgramName (12), "Vocal / Clean Leveler");
    EXPECT_EQ (processor.getProgramName (13), "");

    // Preset 0 equals the defaults; every preset value lies inside its parameter's range.
    for (const auto& [id, v] : processor.presets[0].values)
    {
        // Preset 0 stores plain values, so each one is compared with the parameter's default after
        // converting it out of the 0..1 range.
        auto* p = processor.parameters.getParameter (id);
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), v) << id;
    }

    for (const auto& preset : processor.presets)
    {
        // Each preset has exactly seven entries, one per product parameter in declaration order.
        // That is why index 6 is the clean switch.
        ASSERT_EQ (preset.values.size(), 7u);
        for (const auto& [id, v] : preset.values)
        {
            const auto range = processor.parameters.getParameter (id)->getNormalisableRange();
            EXPECT_GE (v, range.start) << preset.name << " " << id;
            EXPECT_LE (v, range.end) << preset.name << " " << id;
        }
        // The clean flag is exactly 0 or 1, and it is 1 only for the preset whose name is "Clean
        // Leveler".
        const float clean = preset.values[6].second;
        EXPECT_EQ (clean, preset.name == "Clean Leveler" ? 1.0f : 0.0f);
    }
}

// A program change sets only the seven product parameters. The input trim set to -3 dB beforehand
// must survive it, and the out-of-range program 13 afterwards is ignored, leaving program 4
// current.
TEST (CompressorPlugin, SelectingSmashParallelSetsTheProductParametersOnly)
{
    zep::Processor processor;
    auto* trim = processor.parameters.getParameter ("inputTrimDb");
    trim->setValueNotifyingHost (trim->convertTo0to1 (-3.0f));

    processor.setCurrentProgram (4);
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    EXPECT_FLOAT_EQ (value (processor, "fetInput"), 16.5f);
    EXPECT_FLOAT_EQ (value (processor, "fetOutput"), 7.5f);
    EXPECT_FLOAT_EQ (value (processor, "attack"), 5.0f);
    EXPECT_FLOAT_EQ (value (processor, "release"), 7.0f);
    EXPECT_FLOAT_EQ (value (processor, "ratio"), 4.0f);
    // Mix is compared with a tolerance because 0.4 passes through the normalised range and back.
    EXPECT_NEAR (value (processor, "mix"), 0.4f, 1.0e-6f);
    EXPECT_FLOAT_EQ (value (processor, "clean"), 0.0f);
    EXPECT_FLOAT_EQ (value (processor, "inputTrimDb"), -3.0f);

    processor.setCurrentProgram (13);
    EXPECT_EQ (processor.getCurrentProgram(), 4);
}

TEST (CompressorPlugin, FreshStateTextAndRoundTrip)
{
    zep::Processor processor;
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    // The binary state is a header followed by the text. The first 8 bytes hold a marker and the
    // text length, and the last byte is a terminating zero, hence the +8 offset and the -9 length.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, static_cast<int> (blob.getSize()) - 9);
    // The saved version is the one the plug-in formats report to hosts.
    EXPECT_TRUE (
        text.startsWith (R"(<?xml version="1.0" encoding="UTF-8"?> <ZEPSTATE schema="1" engine="" version=")" JucePlugin_VersionString
                         R"(" width="750" height="440" program="0"><PARAMETERS><PARAM id="attack" value=")"))
        << text;
    // The first PARAM must follow <PARAMETERS> directly: 12 characters, with no whitespace in
    // between.
    EXPECT_EQ (text.indexOf ("<PARAM "), text.indexOf ("<PARAMETERS>") + 12);

    // Saving with program 12 current, restoring into a new processor and saving again must give a
    // byte-identical blob, including the program number and the clean flag that preset sets.
    processor.setCurrentProgram (12);
    processor.getStateInformation (blob);
    zep::Processor restored;
    restored.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_EQ (restored.getCurrentProgram(), 12);
    EXPECT_FLOAT_EQ (value (restored, "clean"), 1.0f);

    juce::MemoryBlock again;
    restored.getStateInformation (again);
    EXPECT_EQ (again, blob);
}

// For each rate, two fresh processors render the same half-second drum loop through program 3 in
// 480-sample blocks. Both channels must match bit for bit and stay finite, and the magnitude check
// shows the output is not silent.
TEST (CompressorPlugin, RendersDeterministicallyAtEverySampleRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        auto render = [rate] {
            zep::Processor processor;
            processor.setCurrentProgram (3);
            processor.prepareToPlay (rate, 480);
            auto audio = drumLoop (2, static_cast<int> (rate / 2), rate);
            juce::MidiBuffer midi;
            for (int offset = 0; offset < audio.getNumSamples(); offset += 480)
            {
                // The block wraps the loop's own channel memory at the offset, so processing
                // writes into audio in place. The last block is shorter: 22050 samples at 44100 Hz
                // end with 450.
                juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, offset, std::min (480, audio.getNumSamples() - offset));
                processor.processBlock (block, midi);
            }
            return audio;
        };

        const auto first = render();
        const auto second = render();
        for (int c = 0; c < 2; ++c)
        {
            ASSERT_EQ (std::memcmp (first.getReadPointer (c), second.getReadPointer (c),
                                    sizeof (float) * static_cast<size_t> (first.getNumSamples())),
                       0)
                << rate;
            for (int s = 0; s < first.getNumSamples(); ++s)
                ASSERT_TRUE (std::isfinite (first.getSample (c, s))) << rate;
        }
        EXPECT_GT (first.getMagnitude (0, first.getNumSamples()), 0.1f) << rate;
    }
}

// Forty blocks of digital silence must come out exactly zero, not merely small, with clean both
// off and on.
TEST (CompressorPlugin, SilenceInGivesSilenceOutInBothVoicings)
{
    for (float clean : { 0.0f, 1.0f })
    {
        zep::Processor processor;
        auto* p = processor.parameters.getParameter ("clean");
        p->setValueNotifyingHost (clean);
        processor.prepareToPlay (48000.0, 256);

        juce::AudioBuffer<float> silence (2, 256);
        juce::MidiBuffer midi;
        for (int block = 0; block < 40; ++block)
        {
            silence.clear();
            processor.processBlock (silence, midi);
            ASSERT_EQ (silence.getMagnitude (0, 256), 0.0f) << "clean " << clean << " block " << block;
        }
    }
}

TEST (CompressorPlugin, CompressesAndPublishesTheReduction)
{
    zep::Processor processor;
    processor.setCurrentProgram (3); // "Drums / Vantrel": +12 dB into 8:1
    processor.prepareToPlay (48000.0, 512);

    // Half a second at 48 kHz gives 46 blocks of 512 samples and a final one of 448. The meter
    // peak is taken after every block, and the largest must fall between 6 and 40 dB of reduction.
    auto audio = drumLoop (2, 24000, 48000.0);
    juce::MidiBuffer midi;
    float largest = 0.0f;
    for (int offset = 0; offset < 24000; offset += 512)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, offset, std::min (512, 24000 - offset));
        processor.processBlock (block, midi);
        largest = std::max (largest, processor.product->takeMeterPeak());
    }

    EXPECT_GT (largest, 6.0f);
    EXPECT_LT (largest, 40.0f);
}

TEST (CompressorPlugin, NonFiniteSavedValuesRestoreAsDefaults)
{
    zep::Processor processor;
    // A hand-written state without the usual attributes stores NaN and both infinities. Each of
    // those parameters must come back at its default, while the finite mix value is kept.
    const juce::String text = R"(<ZEPSTATE><PARAMETERS><PARAM id="ratio" value="nan"/><PARAM id="fetInput" value="inf"/>)"
                              R"(<PARAM id="inputTrimDb" value="-inf"/><PARAM id="mix" value="0.5"/></PARAMETERS></ZEPSTATE>)";
    juce::MemoryBlock blob;
    // The XML is wrapped in the same binary form getStateInformation produces, so it enters
    // through the host path.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), blob);
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    EXPECT_EQ (value (processor, "ratio"), 0.0f);
    EXPECT_EQ (value (processor, "fetInput"), 0.0f);
    EXPECT_EQ (value (processor, "inputTrimDb"), 0.0f);
    EXPECT_FLOAT_EQ (value (processor, "mix"), 0.5f);

    // Processing after such a restore must still give finite samples.
    processor.prepareToPlay (48000.0, 64);
    auto audio = drumLoop (2, 64, 48000.0);
    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);
    for (int s = 0; s < 64; ++s)
        ASSERT_TRUE (std::isfinite (audio.getSample (0, s)));
}

// One NaN or infinite sample in a block must not leave the processor's internal state non-finite.
// The next clean block must be finite on both channels.
TEST (CompressorPlugin, NonFiniteInputDoesNotPoisonLaterBlocks)
{
    zep::Processor processor;
    processor.prepareToPlay (48000.0, 64);
    juce::MidiBuffer midi;

    for (float poison : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto bad = drumLoop (2, 64, 48000.0);
        bad.setSample (0, 10, poison);
        processor.processBlock (bad, midi);

        auto good = drumLoop (2, 64, 48000.0);
        processor.processBlock (good, midi);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 64; ++s)
                ASSERT_TRUE (std::isfinite (good.getSample (c, s))) << poison << " " << c << ":" << s;
    }
}

TEST (CompressorPlugin, OutputBitsDoNotDependOnTheHostsBlockSize)
{
    // Parameter changes every 1792 frames, a multiple of every block size below, so
    // that each render sees them at the same frames: the voicing, "ALL", attack and
    // mix, the trims away from unity and back, bypass on and off, and a trim that a
    // host sends as NaN. The per-block shortcuts (settled trims, unchanged settings,
    // one-sample engine calls) must give exactly the bits of the per-sample work.
    constexpr int kSpacing = 1792;
    struct Change
    {
        const char* id;
        float value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(); // stored as the live value, as a host might
    // There are fifteen changes, applied one every 1792 frames. A NaN entry is written raw instead
    // of through the normalised setter.
    const Change changes[] = { { "attack", 7.0f },        { "ratio", 4.0f },       { "inputTrimDb", 6.0f },  { "clean", 1.0f },
                               { "outputTrimDb", -3.0f }, { "outputTrimDb", nan }, { "bypass", 1.0f },       { "bypass", 0.0f },
                               { "mix", 0.5f },           { "inputTrimDb", 0.0f }, { "outputTrimDb", 0.0f }, { "clean", 0.0f },
                               { "fetInput", 30.0f },     { "ratio", 1.0f },       { "mix", 1.0f } };
    // 1792 x (15 + 2) = 30464 frames: change k lands at frame 1792 x k, the last at 26880, leaving
    // 3584 frames after it. 1792 = 7 x 256 divides by every block size used, and so does 30464.
    constexpr int kFrames = kSpacing * (static_cast<int> (std::size (changes)) + 2);

    auto render = [&] (int blockSize) {
        zep::Processor processor;
        processor.setCurrentProgram (3);
        processor.prepareToPlay (48000.0, blockSize);
        auto audio = drumLoop (2, kFrames, 48000.0);
        juce::MidiBuffer midi;
        for (int offset = 0; offset < kFrames; offset += blockSize)
        {
            // Changes fire only at block starts that are multiples of the spacing, skipping frame
            // 0, so each block size applies change k at the same frame.
            if (offset % kSpacing == 0 && offset > 0 && offset / kSpacing <= static_cast<int> (std::size (changes)))
            {
                const auto& change = changes[static_cast<size_t> (offset / kSpacing - 1)];
                auto* parameter = processor.parameters.getParameter (change.id);
                // NaN goes straight into the raw value the processor reads, the way a host writing
                // it directly would, bypassing the range conversion of setValueNotifyingHost.
                if (std::isnan (change.value))
                    processor.parameters.getRawParameterValue (change.id)->store (change.value);
                else
                    parameter->setValueNotifyingHost (parameter->convertTo0to1 (change.value));
            }

            // Every block is a full blockSize long, because the frame count divides evenly by 1,
            // 7, 32 and 256.
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, offset, blockSize);
            processor.processBlock (block, midi);
        }
        return audio;
    };

    const auto reference = render (256);
    EXPECT_GT (reference.getMagnitude (0, kFrames), 0.1f);
    for (int blockSize : { 1, 7, 32 })
    {
        const auto output = render (blockSize);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < kFrames; ++s)
                ASSERT_EQ (testing_support::bitsOf (output.getSample (c, s)), testing_support::bitsOf (reference.getSample (c, s)))
                    << "block " << blockSize << ", channel " << c << ", frame " << s;
    }
}
