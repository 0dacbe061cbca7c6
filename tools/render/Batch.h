#pragma once

// Batches: the inputs of `vantrel-render IN... -o FOLDER` (files, and the audio
// files found in folders), where each result goes, and rendering them on several
// threads. Every file gets its own processor, so the results are the same bits as
// single-file renders, whatever the order or the number of threads.

#include "tools/render/Options.h"
#include "tools/render/OutputFile.h"
#include "tools/render/Renderer.h"

#include <vector>

namespace vrender
{

struct BatchItem
{
    juce::String name; // the relative name the summary shows: "kick.wav", "drums/snare.flac"
    RenderJob job;
    Status planned; // a problem found while planning (duplicate output, output is the input)
};

struct BatchPlan
{
    std::vector<BatchItem> items;
    juce::StringArray ignored; // files in folders that hold no audio the renderer reads
    juce::StringArray skipped; // files inside the output folder, where it lies inside an input folder
    Status status;             // a problem with the batch as a whole (missing input, unusable FOLDER)
};

/** Finds the inputs and decides each output's name and type; touches no output. A file
    argument's result is FOLDER/NAME; a folder's audio files keep their path below the
    folder. The output type is --format's, else the one the input's name gives (.wav,
    .aiff, .flac, .ogg), else its content's (AIFF-C as AIFF; MP3 and others as WAV);
    the name's extension changes only when the type does. */
BatchPlan planBatch (const Options& options);

/** Told about the batch as it runs. Calls come from the rendering threads, except
    idle(), which the waiting thread calls about ten times a second. */
class BatchObserver
{
public:
    virtual ~BatchObserver() = default;
    virtual void started (size_t item, int worker) = 0;
    virtual void progressed (size_t item, int worker, juce::int64 done, juce::int64 total, double sampleRate) = 0;
    virtual void finished (size_t item, int worker, const RenderResult& result) = 0;
    virtual void idle() = 0;
};

/** Renders every item that has no planned problem, with `jobs` threads (at least
    one), longest inputs first, making the folders the results need (remembered in
    `folders`). Returns one result per item, in the plan's order. When interrupted,
    no new item starts, the ones being rendered stop, and every item not finished
    gets the interrupted status. */
std::vector<RenderResult> runBatch (const BatchPlan& plan, const Settings& settings, int jobs, BatchObserver& observer,
                                    CreatedFolders& folders);

/** The threads a batch uses: --jobs, or one per processor core; never more than items. */
int batchThreads (const Options& options, size_t items);

} // namespace vrender
