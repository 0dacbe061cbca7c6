// One processor, two threads, as in a host: the audio thread processes blocks
// while the message thread moves parameters, changes programs, saves and restores
// the state, and opens and closes the editor with its timers running. Under
// ThreadSanitizer this shows any data race between the two; in every build the
// audio stays finite and the meter moves, within the engine's bounds.

#include "product/CompressorProduct.h"
#include "shell/Processor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace
{
using testing_support::pumpFor;

class AudioThread
{
public:
    explicit AudioThread (zep::Processor& p) : processor (p), thread ([this] { run(); }) {}

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    int blocks() const { return processed.load(); }
    bool allFinite() const { return finite.load(); }
    float largestMeterPeak() const { return meterPeak.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        double phase = 0.0;

        while (! stop)
        {
            for (int s = 0; s < kBlock; ++s, phase += 0.0576)
            {
                const auto v = static_cast<float> (0.9 * std::sin (phase));
                buffer.setSample (0, s, v);
                buffer.setSample (1, s, -v);
            }

            processor.processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < kBlock; ++s)
                    if (! std::isfinite (buffer.getSample (c, s)))
                        finite = false;

            meterPeak = std::max (meterPeak.load(), processor.product->takeMeterPeak());

            ++processed;
        }
    }

    static constexpr int kBlock = 256;
    zep::Processor& processor;
    std::atomic<bool> stop { false };
    std::atomic<int> processed { 0 };
    std::atomic<bool> finite { true };
    std::atomic<float> meterPeak { 0.0f };
    std::thread thread;
};
} // namespace

TEST (Concurrency, AudioBlocksRunWhileTheMessageThreadMovesParametersProgramsStateAndEditor)
{
    zep::Processor processor;
    processor.prepareToPlay (48000.0, 256);
    std::mt19937 random (3);
    std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
    const auto parameters = processor.getParameters();

    {
        AudioThread audio (processor);
        std::unique_ptr<juce::AudioProcessorEditor> editor;

        for (int round = 0; round < 48; ++round)
        {
            for (auto* parameter : parameters)
            {
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (normalised (random));
                parameter->endChangeGesture();
            }

            processor.setCurrentProgram (round % processor.getNumPrograms());

            juce::MemoryBlock blob;
            processor.getStateInformation (blob);
            processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

            if (round % 6 == 0)
            {
                editor.reset (processor.createEditorIfNeeded());
                ASSERT_NE (editor, nullptr);
            }
            else if (round % 6 == 1)
            {
                // Painting reads what the audio thread publishes (meters, lamps).
                editor->createComponentSnapshot (editor->getLocalBounds());
            }
            else if (round % 6 == 3)
            {
                editor.reset();
            }

            pumpFor (std::chrono::milliseconds (25)); // timers and async updates, beside the audio
        }

        editor.reset();

        // However slow the build, the audio thread ran alongside all of it.
        EXPECT_TRUE (testing_support::waitUntil ([&audio] { return audio.blocks() >= 200; }, "200 audio blocks processed",
                                                 std::chrono::seconds (60)));

        EXPECT_TRUE (audio.allFinite());
        EXPECT_GT (audio.largestMeterPeak(), 0.0f) << "the meter never moved";
        EXPECT_LE (audio.largestMeterPeak(), 40.0f);
    }

    processor.releaseResources();
}
