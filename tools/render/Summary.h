#pragma once

// What the renderer prints at the end: for one file, a few lines on the files,
// levels and gain reduction; for a batch, a table with one row per file.

#include "tools/render/Batch.h"
#include "tools/render/Options.h"
#include "tools/render/Renderer.h"

namespace vrender
{

/** Several lines: files, duration, levels in dBFS, gain reduction, settings. */
juce::String formatSummary (const Options& options, const RenderReport& report);

/** The batch's table (file, length, peak in and out, max and mean gain reduction,
    status), then the files skipped or ignored, the reasons of the failures and a
    closing count. Items an interruption stopped show as "interrupted". */
juce::String formatBatchSummary (const Options& options, const Settings& settings, const BatchPlan& plan,
                                 const std::vector<RenderResult>& results);

/** Why the output sounds different from what the processor made: it peaked above
    0 dBFS and the file's format clipped it. Empty when it did not. A warning, shown
    also under --quiet. */
juce::String clippingNote (const RenderReport& report);

/** "-3.2" or "-inf" for a level in dBFS. */
juce::String formatDecibels (float linear);

/** "8.000 s", "1:02.500", "1:02:03.0" for a length of audio. */
juce::String formatLength (juce::int64 samples, double sampleRate);

} // namespace vrender
