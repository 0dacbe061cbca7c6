// The block callback allocates nothing and takes no lock: not with automation
// every block, program changes and state restores between blocks, bypass and
// trims ramping, varying and empty blocks, mono or stereo.

#include "CallCounter.h"

#include "shell/Processor.h"

#include <gtest/gtest.h>

#include <mutex>
#include <random>

namespace
{
// Drives a Processor as a host would: one buffer reused for every block, and a fixed seed so a
// failure repeats.
struct Host
{
    zep::Processor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::mt19937 random { 5 };

    Host (int channels, double sampleRate, int blockSize)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
        // The buffer is later shrunk within this prepared size.
        processor.prepareToPlay (sampleRate, blockSize);
        buffer.setSize (channels, blockSize);
    }

    // What a host does between blocks: every parameter moves.
    void automate()
    {
        std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
        // Parameters move outside any CountingScope, so their notifications do not count against
        // the block.
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (normalised (random));
    }

    // One block of `numSamples`, counting what the callback itself does.
    realtime::CallCounts processCounted (int numSamples)
    {
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
        // avoidReallocating keeps the storage from the constructor for shorter blocks. The resize
        // also happens before the scope opens.
        buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int s = 0; s < numSamples; ++s)
                buffer.setSample (c, s, sample (random));

        // Only processBlock runs inside the scope; the random fill above is excluded.
        realtime::CountingScope scope;
        processor.processBlock (buffer, midi);
        return scope.counts();
    }
};
} // namespace

// Without this check, counters that never fire would let the zero-count tests pass without proving
// anything.
TEST (RealtimeSafety, TheCounterSeesAllocationsAndLocks)
{
    std::mutex mutex;
    realtime::CountingScope scope;
    auto allocated = std::make_unique<std::vector<float>> (100);
    {
        const std::lock_guard<std::mutex> lock (mutex);
    }
    juce::CriticalSection section;
    {
        const juce::ScopedLock lock (section);
    }

    EXPECT_GE (scope.counts().allocations, 2) << "the vector and its storage";
    // std::mutex and juce::CriticalSection each lock a pthread mutex on Linux, so each guard adds
    // at least one.
    EXPECT_GE (scope.counts().locks, 2);
}

TEST (RealtimeSafety, BlocksNeitherAllocateNorLock)
{
    for (int channels : { 1, 2 })
    {
        Host host (channels, 48000.0, 512);
        std::uniform_int_distribution<int> blockSize (1, 512);

        for (int block = 0; block < 400; ++block)
        {
            host.automate();

            // Program changes come at blocks 10, 60, 110 and so on, cycling through the programs.
            // State round trips come at 30, 80 and so on, and resets at 60, 160, 260 and 360. All
            // of them happen outside the scope; only the block that follows is checked.
            if (block % 50 == 10)
                host.processor.setCurrentProgram (block / 50 % host.processor.getNumPrograms());

            if (block % 50 == 30)
            {
                juce::MemoryBlock state;
                host.processor.getStateInformation (state);
                host.processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            }

            if (block % 100 == 60)
                host.processor.reset();

            // Blocks 0, 37, 74 and so on are empty, other multiples of 5 use the full 512, and the
            // rest draw 1..512.
            const int n = block % 37 == 0 ? 0 : (block % 5 == 0 ? 512 : blockSize (host.random));
            const auto counts = host.processCounted (n);
            ASSERT_EQ (counts.allocations, 0) << channels << " channels, block " << block << " of " << n;
            ASSERT_EQ (counts.locks, 0) << channels << " channels, block " << block << " of " << n;
        }
    }
}

TEST (RealtimeSafety, ABlockLargerThanAnnouncedAllocatesOnceOnly)
{
    Host host (2, 44100.0, 64);
    // A first block at the announced size, so any later allocation comes from the jump to 4096.
    host.processCounted (64);

    host.automate();
    EXPECT_GT (host.processCounted (4096).allocations, 0) << "the dry buffer grows: the one allowed allocation";

    for (int block = 0; block < 20; ++block)
    {
        host.automate();
        // Blocks of 4096 and 100 alternate once the buffer has grown, and none of them may
        // allocate.
        const auto counts = host.processCounted (block % 2 == 0 ? 4096 : 100);
        ASSERT_EQ (counts.allocations, 0) << block;
        ASSERT_EQ (counts.locks, 0) << block;
    }
}
