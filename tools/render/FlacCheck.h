#pragma once

// Whether a FLAC stream really holds the samples its STREAMINFO announces. JUCE's
// FLAC reader takes the announced length and pads whatever is missing with silence,
// so a file cut short would otherwise render as if complete.

#include <juce_core/juce_core.h>

namespace vrender
{

struct FlacCompleteness
{
    bool readable = false;          // the decoder accepted the stream's metadata
    juce::int64 announced = 0;      // total samples in STREAMINFO, 0 when unknown
    bool lastSampleDecodes = false; // the frame holding the announced last sample decodes
};

/** Seeks the decoder to the announced last sample (a binary search over the frames,
    so cheap even for long files). Leaves the stream's position anywhere. */
FlacCompleteness checkFlacCompleteness (juce::InputStream& stream);

} // namespace vrender
