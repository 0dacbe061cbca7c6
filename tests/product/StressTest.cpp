// The whole plug-in under whatever a host can do: sample rates from 8 kHz to
// 384 kHz (and 0 Hz), blocks from 1 to 8192 samples, larger than announced and
// changing every block, mono and stereo, prepare/reset/release cycles, extreme
// parameter values (beyond the range, NaN, infinity) moving every block. The
// output stays finite and free of denormals, and the published meter peak stays
// within the engine's bounds (0 to 40 dB of reduction).

#include "product/CompressorProduct.h"
#include "shell/Processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct StressHost
{
    zep::Processor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::mt19937 random;
    long long sampleClock = 0;
    juce::String failure;

    explicit StressHost (int channels, unsigned seed = 1) : random (seed)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
        buffer.setSize (channels, 8192);
    }

    // Every parameter to a value a careless host might send: the ends of the
    // range, beyond them, NaN, infinity, or anywhere in between.
    void automateExtremes()
    {
        const float extremes[] = { 0.0f, 1.0f, -1.0f, 2.0f, kNaN, kInf, -kInf, 0.5f };
        std::uniform_int_distribution<int> pick (0, 9);
        std::uniform_real_distribution<float> anywhere (0.0f, 1.0f);

        for (auto* parameter : processor.getParameters())
        {
            const int choice = pick (random);
            parameter->setValueNotifyingHost (choice < 8 ? extremes[choice] : anywhere (random));
        }
    }

    // Loud, quiet, silent and impulsive input in turn, always finite.
    void fillInput (int numSamples)
    {
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        const int kind = static_cast<int> ((sampleClock / 4096) % 5);

        for (int s = 0; s < numSamples; ++s, ++sampleClock)
        {
            float v = 0.0f;
            switch (kind)
            {
                case 0: v = 100.0f * noise (random); break; // +40 dBFS
                case 1: v = static_cast<float> (std::sin (static_cast<double> (sampleClock) * 0.01)); break;
                case 2: v = 0.0f; break;
                case 3: v = sampleClock % 977 == 0 ? 1.0f : 0.0f; break;
                default: v = 1.0e-30f * noise (random); break; // tiny, still normal
            }
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, s, c == 0 ? v : -v);
        }
    }

    // One block; records the first thing that breaks.
    void process (int numSamples, const juce::String& where)
    {
        fillInput (numSamples);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
        processor.processBlock (block, midi);

        for (int c = 0; c < block.getNumChannels() && failure.isEmpty(); ++c)
            for (int s = 0; s < numSamples; ++s)
            {
                const float v = block.getSample (c, s);
                if (! std::isfinite (v) || std::fpclassify (v) == FP_SUBNORMAL)
                {
                    failure = where + ": sample " + juce::String (s) + " of channel " + juce::String (c) + " is " + juce::String (v, 40);
                    break;
                }
            }

        const float peak = processor.product->takeMeterPeak();
        if (failure.isEmpty() && ! (peak >= 0.0f && peak <= 40.0f))
            failure = where + ": meter peak " + juce::String (peak);
    }
};
} // namespace

TEST (Stress, EverySampleRateAndBlockSizeWithExtremeAutomation)
{
    const double rates[] = { 0.0, 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };
    const int sizes[] = { 1, 2, 7, 31, 32, 33, 64, 500, 512, 513, 1024, 2048, 4096, 8191, 8192 };

    for (int channels : { 1, 2 })
        for (double rate : rates)
        {
            StressHost host (channels, static_cast<unsigned> (rate) + static_cast<unsigned> (channels));
            host.processor.prepareToPlay (rate, 512);

            // About a quarter of a second (or 30000 samples at 0 Hz), in every block size in turn.
            const long long total = rate > 0.0 ? static_cast<long long> (rate / 4.0) : 30000;
            std::size_t block = 0;
            for (long long done = 0; done < total && host.failure.isEmpty(); ++block)
            {
                const int n = sizes[block % std::size (sizes)];
                host.automateExtremes();
                host.process (n, juce::String (channels) + " ch at " + juce::String (rate) + " Hz, block " + juce::String (n));
                done += n;
            }

            EXPECT_EQ (host.failure, "");
        }
}

TEST (Stress, PrepareResetReleaseCyclesWithAnyAnnouncedSize)
{
    StressHost host (2, 99);
    std::uniform_int_distribution<int> size (1, 8192), cycleKind (0, 3);
    const double rates[] = { 44100.0, 0.0, 384000.0, 8000.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 96000.0 };

    for (int cycle = 0; cycle < 60 && host.failure.isEmpty(); ++cycle)
    {
        const double rate = rates[static_cast<std::size_t> (cycle) % std::size (rates)];
        const int announced = cycle % 9 == 0 ? 0 : size (host.random);
        host.processor.prepareToPlay (rate, announced);
        const auto where = "cycle " + juce::String (cycle) + " at " + juce::String (rate) + " Hz, announced " + juce::String (announced);

        for (int block = 0; block < 4; ++block)
        {
            host.automateExtremes();
            // Larger than announced every other block.
            host.process (block % 2 == 0 ? std::max (1, announced) : size (host.random), where);
        }

        switch (cycleKind (host.random))
        {
            case 0: host.processor.reset(); break;
            case 1: host.processor.releaseResources(); break;
            case 2:
                host.processor.reset();
                host.processor.releaseResources();
                break;
            default: break; // straight into the next prepare
        }

        host.process (size (host.random), where + ", after reset/release");
    }

    EXPECT_EQ (host.failure, "");
}
