// The whole processor block as a host runs it: zep::Processor with the
// compressor, 48 kHz stereo, driven into about 10 dB of gain reduction by the
// "Drums / Vantrel" preset, in host blocks of 1, 32, 256 and 1024 frames; and
// 256-frame blocks of digital silence after the state has come to rest.
// Reported: thread CPU time per stereo frame (ns_per_frame) and the average
// applied reduction as a check of the operating point.
//
//   time:          build/bench/processor_bench
//   instructions:  valgrind --tool=callgrind --toggle-collect='*runFixed*'
//                      build/bench/processor_bench --callgrind BLOCK [silence]  (one command line)
//                  (instructions per frame = the collected total / kFixedFrames; scripts/bench.sh does this)

#include "product/CompressorProduct.h"
#include "shell/Processor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kSourceFrames = 48000;
constexpr int kMaxBlock = 1024;

// A kick-and-noise loop around -6 dBFS: enough level for steady compression.
juce::AudioBuffer<float> testSignal (int samples)
{
    juce::AudioBuffer<float> buffer (2, samples);
    juce::Random random (3);
    for (int s = 0; s < samples; ++s)
    {
        const double t = s / kRate;
        const double beat = std::fmod (t, 0.25);
        const float kick = static_cast<float> (0.5 * std::exp (-beat * 12.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * t));
        buffer.setSample (0, s, kick + 0.05f * (random.nextFloat() * 2.0f - 1.0f));
        buffer.setSample (1, s, kick + 0.05f * (random.nextFloat() * 2.0f - 1.0f));
    }
    return buffer;
}

struct Rig
{
    Rig (int blockFrames, bool silentInput)
        : blockSize (blockFrames),
          source (silentInput ? juce::AudioBuffer<float> (2, kSourceFrames) : testSignal (kSourceFrames))
    {
        if (silentInput)
            source.clear();
        processor.setCurrentProgram (3);
        processor.prepareToPlay (kRate, blockSize);
        // Settle the envelopes (and, for silence, let every state come to rest).
        run (silentInput ? 4 * kSourceFrames : kSourceFrames);
        grSum = 0.0;
        grCount = 0;
    }

    // Processes `frames` frames in host blocks, copying each block from the looped source.
    void run (int frames)
    {
        for (int done = 0; done < frames; done += blockSize)
        {
            if (position + blockSize > kSourceFrames)
                position = 0;
            for (int c = 0; c < 2; ++c)
                std::memcpy (block.getWritePointer (c), source.getReadPointer (c, position),
                             sizeof (float) * static_cast<size_t> (blockSize));
            processor.processBlock (block, midi);
            position += blockSize;
            if (engine != nullptr)
            {
                grSum += engine->grDb;
                ++grCount;
            }
        }
    }

    const int blockSize;
    juce::ScopedJuceInitialiser_GUI juce;
    // The compressor is made here so that the figures can read its engine's reduction.
    std::unique_ptr<client::Product> made = std::make_unique<client::Product>();
    const vt::FetCompressor* engine = &made->engine;
    zep::Processor processor { std::move (made) };
    juce::AudioBuffer<float> source;
    juce::AudioBuffer<float> block { 2, blockSize };
    juce::MidiBuffer midi;
    int position = 0;
    double grSum = 0.0;
    long grCount = 0;
};

double threadSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double> (ts.tv_sec) + 1e-9 * static_cast<double> (ts.tv_nsec);
}

void processorBlocks (benchmark::State& state, bool silentInput)
{
    const int blockSize = static_cast<int> (state.range (0));
    Rig rig (blockSize, silentInput);
    const int framesPerIteration = std::max (blockSize, 1024);

    const double start = threadSeconds();
    for (auto _ : state)
    {
        rig.run (framesPerIteration);
        benchmark::DoNotOptimize (rig.block.getReadPointer (0)[0]);
    }
    const double elapsed = threadSeconds() - start;

    const double frames = static_cast<double> (state.iterations()) * framesPerIteration;
    state.counters["ns_per_frame"] = frames > 0.0 ? 1e9 * elapsed / frames : 0.0;
    state.counters["avg_gr_dB"] = rig.grSum / static_cast<double> (std::max (1L, rig.grCount));
    state.SetItemsProcessed (static_cast<int64_t> (frames));
}

void processorMusic (benchmark::State& state)
{
    processorBlocks (state, false);
}
void processorSilence (benchmark::State& state)
{
    processorBlocks (state, true);
}

// The fastest of the repetitions is the figure least disturbed by other work on the machine.
double fastest (const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element (values.begin(), values.end());
}

BENCHMARK (processorMusic)->Name ("processor/block")->Arg (1)->Arg (32)->Arg (256)->Arg (kMaxBlock)->ComputeStatistics ("min", fastest);
BENCHMARK (processorSilence)->Name ("processor/silence")->Arg (256)->ComputeStatistics ("min", fastest);

constexpr int kFixedFrames = 98304; // 96 blocks of 1024

// The fixed amount of work that callgrind counts (kept out of line so that it
// can be selected by name).
__attribute__ ((noinline)) void runFixed (Rig& rig)
{
    rig.run (kFixedFrames);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc >= 3 && std::strcmp (argv[1], "--callgrind") == 0)
    {
        const int blockSize = std::atoi (argv[2]);
        if (blockSize < 1 || blockSize > kMaxBlock || kFixedFrames % blockSize != 0)
        {
            std::fprintf (stderr, "block size must divide %d and be 1 to %d\n", kFixedFrames, kMaxBlock);
            return 1;
        }
        Rig rig (blockSize, argc >= 4 && std::strcmp (argv[3], "silence") == 0);
        runFixed (rig);
        std::printf ("%d frames in blocks of %d\n", kFixedFrames, blockSize);
        return 0;
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
