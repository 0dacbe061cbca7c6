#pragma once

// The headers of the uncompressed containers (WAV, RF64, AIFF, AIFF-C), read
// without JUCE: the sample format they declare, where their audio starts and how
// much of it the header announces. The renderer uses this to refuse what JUCE's
// readers would misread (a truncated file padded with silence, a codec it cannot
// decode) with a message that names the problem, and to read 64-bit float WAV.

#include <juce_core/juce_core.h>

namespace vrender
{

struct PcmHeader
{
    bool hasFormat = false; // a "fmt " or "COMM" chunk was read
    bool hasData = false;   // a "data" or "SSND" chunk was found
    int channels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0; // per sample as stored (container size)
    int bytesPerFrame = 0;
    bool isFloat = false;
    /** Why the sample format cannot be read, empty when it can ("IMA ADPCM audio", "'ulaw' compression"). */
    juce::String unsupported;
    juce::int64 dataOffset = 0;   // first byte of the audio
    juce::uint64 dataBytes = 0;   // as the header announces it
    juce::int64 streamLength = 0; // the bytes that are really there
    /** The size field holds the placeholder a writer leaves when it streams the file and
        never comes back to fill it in (0xFFFFFFFF): the header gives no length at all. */
    bool lengthUnknown = false;
    /** Bytes after the announced audio that are no chunk (WAV): audio the header does
        not count, as a recorder that stopped before it finished the file leaves it. */
    juce::int64 uncountedBytes = 0;

    /** Frames the header announces, and the whole frames the stream really holds after dataOffset. */
    juce::int64 announcedFrames() const noexcept;
    juce::int64 framesPresent() const noexcept;
};

/** Reads a WAV or RF64 header from the stream's start. */
PcmHeader readWavHeader (juce::InputStream& stream);

/** Reads an AIFF or AIFF-C header from the stream's start. */
PcmHeader readAiffHeader (juce::InputStream& stream);

} // namespace vrender
