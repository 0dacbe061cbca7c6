#pragma once

// What a file holds, judged from its first bytes rather than its name: the audio
// types the renderer reads, and enough of the common others to say what a refused
// file is.

#include <juce_core/juce_core.h>

namespace vrender
{

enum class ContentType
{
    empty,
    wav,  // RIFF/WAVE or RF64/WAVE
    aiff, // FORM/AIFF or FORM/AIFC
    flac, // native FLAC, also after an ID3v2 tag
    oggVorbis,
    mp3,   // MPEG-1/2 audio layer I, II or III, also after an ID3v2 tag
    other, // recognised, but not audio the renderer reads
    unknown,
};

struct Signature
{
    ContentType type = ContentType::unknown;
    /** For `other` and `unknown`: what the file looks like ("an MPEG-4 audio file (AAC or ALAC)",
        "a PNG image", "a text file"). For the readable types: "WAV", "AIFF", "AIFF-C", ... */
    juce::String description;
};

/** Judges the content from the stream's first bytes (and, after an ID3v2 tag, the
    bytes that follow it). Leaves the stream at the position it had. */
Signature identifyContent (juce::InputStream& stream);

} // namespace vrender
