// The frame around the product: layouts, trims, the latency-aligned dry path and
// the bypass crossfade, sample by sample.

#include "TestProduct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace testing_products;

namespace
{
// At this rate the ramps are whole numbers of samples: 0.03 s gives 1323 and 0.02 s gives 882.
constexpr double kRate = 44100.0;

juce::AudioBuffer<float> constantBuffer (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);
    return buffer;
}

juce::AudioBuffer<float> rampBuffer (int channels, int samples, int start)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int s = 0; s < samples; ++s)
            buffer.setSample (c, s, static_cast<float> (start + s + 1 + 1000 * c));
    return buffer;
}

void run (zep::Processor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

TestProductConfig silentProduct (int latency = 0)
{
    auto config = passThroughProduct();
    config.latency = latency;
    // The product outputs silence, so any sound in the output must have come through the frame's
    // dry path.
    config.processFn = [] (juce::AudioBuffer<float>& buffer, const zep::ParamView&) { buffer.clear(); };
    return config;
}
} // namespace

TEST (AudioFrame, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    auto processor = makeProcessor (passThroughProduct());
    using Set = juce::AudioChannelSet;

    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::disabled(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (AudioFrame, PrepareHandsTheProductTheHostsFigures)
{
    Recorder recorder;
    auto processor = makeProcessor (passThroughProduct(), &recorder);
    processor->prepareToPlay (48000.0, 333);

    EXPECT_EQ (recorder.prepareCalls, 1);
    EXPECT_EQ (recorder.preparedRate, 48000.0);
    EXPECT_EQ (recorder.preparedBlockSize, 333);
    // No layout was set, so prepare reports two channels.
    EXPECT_EQ (recorder.preparedChannels, 2);
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
}

TEST (AudioFrame, UnityTrimsAndPassThroughProductLeaveAudioBitExact)
{
    auto processor = makeProcessor (passThroughProduct());
    processor->prepareToPlay (kRate, 256);

    auto buffer = rampBuffer (2, 256, 0);
    // Scaling gives small non-round values, so exact equality below fails on any rounding the
    // frame introduces at unity.
    buffer.applyGain (1.0e-3f);
    const juce::AudioBuffer<float> input (buffer);
    run (*processor, buffer);

    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 256; ++s)
            ASSERT_EQ (buffer.getSample (c, s), input.getSample (c, s));
}

TEST (AudioFrame, BypassCrossfadeTakes30MillisecondsEachWay)
{
    auto processor = makeProcessor (silentProduct());
    processor->prepareToPlay (kRate, 2048);
    // floor(0.03 × 44100) = 1323, computed in double and pinned here.
    const int ramp = static_cast<int> (std::floor (0.03 * kRate));
    ASSERT_EQ (ramp, 1323);

    // bypass is set before the block, so the crossfade starts at sample 0 of this block.
    setParam (*processor, "bypass", 1.0f);
    auto on = constantBuffer (1, 2048, 1.0f);
    run (*processor, on);

    // The ramp is linear, reaching (s + 1)/1323 at sample s, so sample 1322 is exactly 1.
    for (int s = 0; s < ramp - 1; ++s)
        ASSERT_NEAR (on.getSample (0, s), static_cast<float> (s + 1) / static_cast<float> (ramp), 5.0e-5f) << s;
    // Sample 1321 is 1322/1323, still below 1, so the ramp does not end early.
    EXPECT_LT (on.getSample (0, ramp - 2), 1.0f);
    for (int s = ramp - 1; s < 2048; ++s)
        ASSERT_EQ (on.getSample (0, s), 1.0f) << s;

    setParam (*processor, "bypass", 0.0f);
    auto off = constantBuffer (1, 2048, 1.0f);
    run (*processor, off);

    // The reverse ramp: the dry share falls from 1322/1323 to 0, leaving the silent product's
    // zero.
    for (int s = 0; s < ramp - 1; ++s)
        ASSERT_NEAR (off.getSample (0, s), 1.0f - static_cast<float> (s + 1) / static_cast<float> (ramp), 5.0e-5f) << s;
    for (int s = ramp - 1; s < 2048; ++s)
        ASSERT_EQ (off.getSample (0, s), 0.0f) << s;
}

TEST (AudioFrame, InLv2TheHostsEnabledPortIsTheBypass)
{
    // The LV2 entry calls processBlockBypassed while the host's lv2:enabled port says
    // disabled; the processor names no bypass parameter of its own there.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    auto processor = makeProcessor (silentProduct());
    // Reset at once, so processors created later are not made as LV2 instances.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    EXPECT_EQ (processor->getBypassParameter(), nullptr);
    processor->prepareToPlay (kRate, 2048);
    const int ramp = 1323;
    juce::MidiBuffer midi;

    // A saved "bypass" on (what older LV2 states may hold) does not bypass: the port rules.
    setParam (*processor, "bypass", 1.0f);
    auto engaged = constantBuffer (1, 2048, 1.0f);
    processor->processBlock (engaged, midi);
    EXPECT_EQ (engaged.getMagnitude (0, 2048), 0.0f);
    // The live bypass stays 0 with the saved parameter on: in LV2 it follows the calls, not the
    // parameter.
    EXPECT_EQ (processor->liveBypass().load(), 0.0f);

    // Disabled: the same 30 ms crossfade as the parameter's.
    auto on = constantBuffer (1, 2048, 1.0f);
    processor->processBlockBypassed (on, midi);
    // processBlockBypassed sets the live bypass to 1 and runs the same 1323-sample ramp.
    EXPECT_EQ (processor->liveBypass().load(), 1.0f);
    for (int s = 0; s < ramp - 1; ++s)
        ASSERT_NEAR (on.getSample (0, s), static_cast<float> (s + 1) / static_cast<float> (ramp), 5.0e-5f) << s;
    for (int s = ramp - 1; s < 2048; ++s)
        ASSERT_EQ (on.getSample (0, s), 1.0f) << s;

    auto off = constantBuffer (1, 2048, 1.0f);
    // Back on processBlock the live bypass drops to 0 and the ramp runs down, although the saved
    // parameter is still 1.
    processor->processBlock (off, midi);
    EXPECT_EQ (processor->liveBypass().load(), 0.0f);
    for (int s = 0; s < ramp - 1; ++s)
        ASSERT_NEAR (off.getSample (0, s), 1.0f - static_cast<float> (s + 1) / static_cast<float> (ramp), 5.0e-5f) << s;

    // Every other format keeps the parameter as the host's bypass.
    auto elsewhere = makeProcessor (silentProduct());
    ASSERT_NE (elsewhere->getBypassParameter(), nullptr);
    EXPECT_EQ (elsewhere->getBypassParameter(), elsewhere->parameters.getParameter ("bypass"));
    // Outside LV2, liveBypass is the very atomic behind the bypass parameter, compared by address.
    EXPECT_EQ (&elsewhere->liveBypass(), elsewhere->parameters.getRawParameterValue ("bypass"));
}

TEST (AudioFrame, InputTrimGlidesOver20MillisecondsFromTheNextBlock)
{
    auto processor = makeProcessor (passThroughProduct());
    processor->prepareToPlay (kRate, 1024);
    // floor(0.02 × 44100) = 882.
    const int ramp = static_cast<int> (std::floor (0.02 * kRate));
    ASSERT_EQ (ramp, 882);

    auto first = constantBuffer (2, 1024, 1.0f);
    run (*processor, first);
    EXPECT_EQ (first.getSample (1, 1023), 1.0f);

    setParam (*processor, "inputTrimDb", 6.0f);
    // 6 dB gives 10^(6/20) = 10^0.3 ≈ 1.9953 in float.
    const float target = std::pow (10.0f, 0.3f);
    auto second = constantBuffer (2, 1024, 1.0f);
    run (*processor, second);

    for (int s = 0; s < ramp - 1; ++s)
    {
        // For example, s = 0 gives 1 + 0.9953/882 ≈ 1.00113.
        const float expected = 1.0f + (target - 1.0f) * static_cast<float> (s + 1) / static_cast<float> (ramp);
        ASSERT_NEAR (second.getSample (0, s), expected, 5.0e-5f) << s;
        ASSERT_EQ (second.getSample (1, s), second.getSample (0, s)) << "one step per sample, shared by all channels";
    }
    // From sample 881 the gain is the target exactly, not a value within rounding of it.
    for (int s = ramp - 1; s < 1024; ++s)
        ASSERT_EQ (second.getSample (0, s), target) << s;
}

TEST (AudioFrame, BypassKeepsTheInputTrimAndDropsOutputTrimAndProduct)
{
    auto config = passThroughProduct();
    // The product halves its input, so any trace of it would show as a factor of 0.5.
    config.processFn = [] (juce::AudioBuffer<float>& buffer, const zep::ParamView&) { buffer.applyGain (0.5f); };
    auto processor = makeProcessor (config);
    setParam (*processor, "bypass", 1.0f);
    setParam (*processor, "inputTrimDb", 6.0f);
    setParam (*processor, "outputTrimDb", -12.0f);
    // Values set before prepareToPlay take effect without a ramp or crossfade in the first block.
    processor->prepareToPlay (kRate, 64);

    auto buffer = rampBuffer (2, 64, 1);
    const juce::AudioBuffer<float> input (buffer);
    run (*processor, buffer);

    const float gain = std::pow (10.0f, 0.3f);
    EXPECT_NEAR (gain, 1.9953f, 1.0e-4f);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 64; ++s)
            ASSERT_EQ (buffer.getSample (c, s), input.getSample (c, s) * gain);
}

TEST (AudioFrame, DryPathLagsByTheProductLatency)
{
    Recorder recorder;
    auto processor = makeProcessor (silentProduct (100), &recorder);
    setParam (*processor, "bypass", 1.0f);
    processor->prepareToPlay (kRate, 512);
    EXPECT_EQ (processor->getLatencySamples(), 100) << "the host is told the product's latency";

    // Blocks of the announced size, then larger and smaller ones.
    int position = 0;
    // 2000 exceeds the announced 512, and 7 and 1 follow it, so the delay must stay aligned across
    // oversize and tiny blocks alike.
    for (int blockSize : { 512, 512, 2000, 7, 1 })
    {
        auto buffer = rampBuffer (2, blockSize, position);
        run (*processor, buffer);

        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < blockSize; ++s)
            {
                // For example, position 512 and s = 0 give source 412, so channel 1 expects 412 +
                // 1 + 1000 = 1413. The first 100 samples ever output are zero.
                const int source = position + s - 100;
                const float expected = source < 0 ? 0.0f : static_cast<float> (source + 1 + 1000 * c);
                ASSERT_EQ (buffer.getSample (c, s), expected) << "block " << blockSize << " sample " << s;
            }

        position += blockSize;
    }
}

// While the crossfade rests on the processed signal the frame may skip the dry
// copy; the copy a crossfade then starts from must still be the right input.
TEST (AudioFrame, BypassEngagedAfterSettledBlocksCrossfadesToTheAlignedInput)
{
    for (int latency : { 0, 100 })
    {
        auto processor = makeProcessor (silentProduct (latency));
        processor->prepareToPlay (kRate, 64);

        int position = 0;
        for (int block = 0; block < 40; ++block)
        {
            // At 64 samples a block, a crossfade starting at sample 320 covers samples 320..1642,
            // which fall in blocks 5 through 25. From block 26 the output is fully dry.
            if (block == 5)
                setParam (*processor, "bypass", 1.0f); // ramps over 1323 samples: blocks 5 to 25

            auto buffer = rampBuffer (2, 64, position);
            run (*processor, buffer);

            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < 64; ++s)
                {
                    const int source = position + s - latency;
                    const float dry = source < 0 ? 0.0f : static_cast<float> (source + 1 + 1000 * c);
                    const float out = buffer.getSample (c, s);
                    if (block < 5)
                        ASSERT_EQ (out, 0.0f) << latency << " " << block << " " << s;
                    else if (block >= 26)
                        ASSERT_EQ (out, dry) << latency << " " << block << " " << s;
                    else
                    {
                        // The share is the count of samples since block 5 began, plus one, over
                        // 1323, capped at 1. For example, block 6, s = 0 gives 65/1323 ≈ 0.049.
                        const float share = std::min (1.0f, static_cast<float> ((block - 5) * 64 + s + 1) / 1323.0f);
                        // The tolerance scales with the dry value because channel 1 values exceed
                        // 1000.
                        ASSERT_NEAR (out, dry * share, 2.0e-4f * dry) << latency << " " << block << " " << s;
                    }
                }

            position += 64;
        }
    }
}

TEST (AudioFrame, BlocksLargerThanAnnouncedKeepTheDryCopyExact)
{
    auto processor = makeProcessor (silentProduct());
    setParam (*processor, "bypass", 1.0f);
    setParam (*processor, "inputTrimDb", 6.0f);
    // Prepared for 1 sample and handed 4, with bypass on and a 6 dB trim. Exact equality means the
    // dry copy held all four trimmed samples.
    processor->prepareToPlay (kRate, 1);

    auto buffer = rampBuffer (2, 4, 0);
    const juce::AudioBuffer<float> input (buffer);
    run (*processor, buffer);

    const float gain = std::pow (10.0f, 0.3f);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 4; ++s)
            ASSERT_EQ (buffer.getSample (c, s), input.getSample (c, s) * gain);
}

TEST (AudioFrame, ZeroSampleBlockDoesNotCallTheProduct)
{
    Recorder recorder;
    auto processor = makeProcessor (passThroughProduct(), &recorder);
    processor->prepareToPlay (kRate, 64);

    juce::AudioBuffer<float> empty (2, 0);
    // A zero-sample block must not reach the product, yet the next 8-sample block still calls it
    // once.
    run (*processor, empty);
    EXPECT_EQ (recorder.processCalls, 0);

    auto buffer = constantBuffer (2, 8, 0.5f);
    run (*processor, buffer);
    EXPECT_EQ (recorder.processCalls, 1);
}

TEST (AudioFrame, ChannelsWithoutInputAreCleared)
{
    auto processor = makeProcessor (passThroughProduct());
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor->setBusesLayout (mono));
    processor->prepareToPlay (kRate, 16);

    auto buffer = constantBuffer (2, 16, 0.25f);
    // The host passes two channels to a mono layout: channel 0 passes through, and channel 1,
    // which has no input, is zeroed.
    run (*processor, buffer);
    EXPECT_EQ (buffer.getSample (0, 5), 0.25f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 16), 0.0f);
}

TEST (AudioFrame, BlockBeforePrepareLeavesTheDryPathAlone)
{
    // No delay lines exist before the first prepare: the dry copy is skipped, so
    // a bypassed block is silent rather than reading memory that is not there.
    Recorder recorder;
    auto processor = makeProcessor (silentProduct (100), &recorder);
    setParam (*processor, "bypass", 1.0f);

    auto buffer = constantBuffer (2, 512, 1.0f);
    run (*processor, buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);

    auto unbypassed = makeProcessor (passThroughProduct());
    auto plain = constantBuffer (2, 64, 0.5f);
    // A processor that is not bypassed also runs before prepare and passes audio through
    // unchanged.
    run (*unbypassed, plain);
    EXPECT_EQ (plain.getSample (1, 63), 0.5f);
}

TEST (AudioFrame, ResetAndReleaseStartTheDryCopyFromSilence)
{
    for (bool release : { false, true })
    {
        Recorder recorder;
        auto processor = makeProcessor (silentProduct (100), &recorder);
        setParam (*processor, "bypass", 1.0f);
        processor->prepareToPlay (kRate, 256);

        auto loud = constantBuffer (2, 256, 1.0f);
        run (*processor, loud);

        if (release)
            processor->releaseResources();
        else
            processor->reset();
        // Both reset and releaseResources reach the product's reset exactly once.
        EXPECT_EQ (recorder.resetCalls, 1);

        auto next = constantBuffer (2, 256, 1.0f);
        run (*processor, next);
        // The 100-sample delay restarts from silence, not from the 1.0 of the earlier block; the
        // new input appears from sample 100.
        EXPECT_EQ (next.getMagnitude (0, 100), 0.0f) << (release ? "release" : "reset");
        EXPECT_EQ (next.getSample (0, 100), 1.0f);
    }
}

namespace
{
// The gain the frame derives from a trim value (10^(dB/20) in float).
float trimGain (float dB)
{
    // 0.05 × dB equals dB / 20, so 6 dB gives 10^0.3 ≈ 1.9953.
    return std::pow (10.0f, 0.05f * dB);
}

// A trim value just above `from` whose gain is exactly one float step above its gain.
float trimOneGainStepAbove (float from)
{
    // The float just above the gain at `from`.
    const float wanted = std::nextafter (trimGain (from), 2.0f);
    // Steps the trim one float at a time through a 0.001 dB window. It returns `from` when no trim
    // in that window hits the wanted gain exactly, and the callers' assertions catch that.
    for (float dB = from; dB < from + 1.0e-3f; dB = std::nextafter (dB, 100.0f))
        if (trimGain (dB) == wanted)
            return dB;
    return from;
}

// Renders blocks of constant 1.0 while the trim's live value follows `trims`
// (one value per block, written directly into the raw value as a host would
// leave it); returns the first channel of all blocks, end to end.
std::vector<float> renderWithTrim (const juce::String& id, std::initializer_list<float> trims, int blockSize)
{
    auto processor = makeProcessor (passThroughProduct());
    auto* raw = processor->parameters.getRawParameterValue (id);
    // Stored before prepare, so the frame starts on the first trim without a ramp.
    raw->store (*trims.begin());
    processor->prepareToPlay (kRate, blockSize);

    std::vector<float> out;
    for (float trim : trims)
    {
        // Written straight into the atomic without notifying, as a host would leave it between
        // blocks.
        raw->store (trim);
        auto buffer = constantBuffer (2, blockSize, 1.0f);
        run (*processor, buffer);
        // Only channel 0 is kept; all channels share one gain step per sample.
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    return out;
}
} // namespace

TEST (AudioFrame, TrimTargetsApproximatelyEqualToThePresentOneChangeNothing)
{
    const float start = 0.5f;
    const float oneStep = trimOneGainStepAbove (start);
    ASSERT_NE (oneStep, start) << "fixture: a trim one gain step away";
    ASSERT_EQ (trimGain (oneStep), std::nextafter (trimGain (start), 2.0f));

    // Blocks of 256 samples; a ramp takes 882, so a change in the second block
    // lands mid-ramp when the first block already moved the trim.
    const float moved = 3.0f;
    const float movedOneStep = trimOneGainStepAbove (moved);
    ASSERT_EQ (trimGain (movedOneStep), std::nextafter (trimGain (moved), 2.0f));
    struct Case
    {
        const char* what;
        std::initializer_list<float> trims, unchanged;
    };
    // Each case pairs a trim sequence with one that must render identically. At rest, a one-step
    // gain change is ignored. In the mid-ramp case, a nudge in block 2 and the return in block 3
    // leave the ramp toward 3 dB unchanged.
    const Case cases[] = {
        { "at rest", { start, oneStep, oneStep, oneStep, oneStep, oneStep }, { start, start, start, start, start, start } },
        { "mid-ramp", { 0.0f, moved, movedOneStep, moved, moved, moved }, { 0.0f, moved, moved, moved, moved, moved } },
    };

    for (const char* id : { "inputTrimDb", "outputTrimDb" })
        for (const auto& c : cases)
        {
            const auto changed = renderWithTrim (id, c.trims, 256);
            const auto reference = renderWithTrim (id, c.unchanged, 256);
            // Every sample of all six blocks must match, for both trims.
            ASSERT_EQ (changed, reference) << id << ", " << c.what;
        }

    // At rest, the output stays on the old gain exactly, not the new one.
    const auto atRest = renderWithTrim ("outputTrimDb", { start, oneStep, oneStep, oneStep, oneStep }, 256);
    // The output ends exactly on the start gain, not one step above it.
    EXPECT_EQ (atRest.back(), trimGain (start));

    // A clear step away still ramps: from the next block, over 882 samples, onto the new gain.
    const float clearStep = start + 1.0f;
    const auto ramped = renderWithTrim ("outputTrimDb", { start, clearStep, clearStep, clearStep, clearStep, clearStep }, 256);
    // Sample 255 closes the first block on the old gain. The ramp then fills samples 256..1137 and
    // lands exactly on the new gain at 256 + 881.
    EXPECT_EQ (ramped[255], trimGain (start));
    EXPECT_GT (ramped[256], trimGain (start));
    EXPECT_LT (ramped[256 + 880], trimGain (clearStep));
    EXPECT_EQ (ramped[256 + 881], trimGain (clearStep));
}

TEST (AudioFrame, TrimsGlideBackToUnityAndThenLeaveTheAudioExact)
{
    // A trim returning to 0 dB ramps onto unity like any other target; only once
    // it has settled there may the frame leave the samples alone.
    for (const char* id : { "inputTrimDb", "outputTrimDb" })
    {
        // Six 256-sample blocks: 6 dB, then 0 dB from the second block. The ramp down ends at
        // sample 1137, and the remaining 399 samples must be exactly 1.
        const auto out = renderWithTrim (id, { 6.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 256);
        EXPECT_EQ (out[255], trimGain (6.0f)) << id;
        EXPECT_LT (out[256], trimGain (6.0f)) << id;
        EXPECT_GT (out[256 + 880], 1.0f) << id;
        for (size_t s = 256 + 881; s < out.size(); ++s)
            ASSERT_EQ (out[s], 1.0f) << id << " sample " << s;
    }
}
