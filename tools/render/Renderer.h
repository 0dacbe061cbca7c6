#pragma once

// One render: an input file through a fresh zep::Processor with the real
// compressor, block by block, into the output file (and the optional plot and
// saved state). Nothing at the output paths changes unless the whole render succeeds.

#include "tools/render/AudioOutput.h"
#include "tools/render/LevelAnalysis.h"
#include "tools/render/Options.h"
#include "tools/render/ProcessorSetup.h"
#include "tools/render/Status.h"

#include <functional>
#include <optional>

namespace vrender
{

/** What one render reads and writes. */
struct RenderJob
{
    juce::File input;
    juce::File output;
    FileType type = FileType::unknown;
    int bits = 0;
    int oggQuality = kDefaultOggQuality;
    juce::File plot;     // none when empty
    juce::File stateOut; // none when empty
    int blockSize = 512;
};

struct RenderReport
{
    juce::String inputFormat; // "WAV, 24-bit"
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 numSamples = 0;
    FileType outputType = FileType::unknown;
    int bits = 0;
    int oggQuality = kDefaultOggQuality;
    /** What the processor was set to: program name, state file and --set's. */
    juce::String settingsDescription;
    /** The processor's bypass was on: the output is the dry signal and no gain reduction is counted. */
    bool bypassed = false;
    std::optional<LevelAnalysis> analysis;
};

struct RenderResult
{
    Status status;
    RenderReport report;
    juce::StringArray warnings;
};

/** Called after every block with the samples done so far and the total. */
using ProgressCallback = std::function<void (juce::int64 done, juce::int64 total, double sampleRate)>;

/** Renders one job with settings already resolved. Safe to call from several threads at
    once: each call has its own processor, reader and writer. */
RenderResult renderJob (const RenderJob& job, const Settings& settings, const ProgressCallback& progress = {});

/** The single-file command: resolves the settings, checks the output paths, renders. */
RenderResult renderFile (const Options& options, const ProgressCallback& progress = {});

/** The job a single-file command line describes. */
RenderJob jobFor (const Options& options);

/** Whether two paths name the same file (after resolving links and "..", or by
    device and inode when both exist). */
bool isSameFile (const juce::File& a, const juce::File& b);

} // namespace vrender
