#include "tools/render/Mp3Padding.h"

#include <algorithm>
#include <cstring>

namespace vrender
{
namespace
{
    juce::uint32 bigEndian32 (const juce::uint8* p)
    {
        return (juce::uint32 (p[0]) << 24) | (juce::uint32 (p[1]) << 16) | (juce::uint32 (p[2]) << 8) | juce::uint32 (p[3]);
    }

    // An ID3v2 tag's total size from its 10-byte header (0 when there is none).
    juce::int64 id3v2Size (const juce::uint8* header)
    {
        if (header[0] != 'I' || header[1] != 'D' || header[2] != '3')
            return 0;
        const juce::int64 body = (juce::int64 (header[6] & 0x7f) << 21) | (juce::int64 (header[7] & 0x7f) << 14)
            | (juce::int64 (header[8] & 0x7f) << 7) | juce::int64 (header[9] & 0x7f);
        const bool footer = (header[5] & 0x10) != 0;
        return 10 + body + (footer ? 10 : 0);
    }

    bool isTagName (const juce::uint8* p)
    {
        for (int i = 0; i < 4; ++i)
            if (! juce::CharacterFunctions::isLetterOrDigit (static_cast<char> (p[i])))
                return false;
        return true;
    }
} // namespace

std::optional<Mp3Padding> readMp3Padding (juce::InputStream& stream)
{
    juce::uint8 id3[10] {};
    if (stream.read (id3, sizeof id3) != sizeof id3)
        return {};
    if (! stream.setPosition (id3v2Size (id3)))
        return {};

    // The first frame's header, its side information, the Xing/Info header (at most
    // 120 bytes) and the LAME tag's first 24 bytes.
    juce::uint8 frame[4 + 32 + 120 + 24] {};
    if (stream.read (frame, sizeof frame) != static_cast<int> (sizeof frame))
        return {};

    const bool sync = frame[0] == 0xff && (frame[1] & 0xe0) == 0xe0;
    const bool layer3 = ((frame[1] >> 1) & 3) == 1;
    if (! sync || ! layer3)
        return {};

    const bool mpeg1 = (frame[1] & 0x08) != 0 && (frame[1] & 0x10) != 0;
    const bool mono = ((frame[3] >> 6) & 3) == 3;
    const int sideInformation = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const juce::uint8* p = frame + 4 + sideInformation;

    if (std::memcmp (p, "Xing", 4) != 0 && std::memcmp (p, "Info", 4) != 0)
        return {};

    const auto flags = bigEndian32 (p + 4);
    p += 8;
    if ((flags & 1) == 0)
        return {}; // no frame count: the length cannot be known
    const auto frames = bigEndian32 (p);
    p += 4;
    p += (flags & 2) != 0 ? 4 : 0;   // byte count
    p += (flags & 4) != 0 ? 100 : 0; // seek table
    p += (flags & 8) != 0 ? 4 : 0;   // quality

    // The LAME tag: a 9-character encoder name ("LAME3.100", "Lavc59.37"), then
    // at byte 21 the delay and the padding, 12 bits each.
    if (! isTagName (p))
        return {};

    Mp3Padding padding;
    padding.frames = frames;
    padding.samplesPerFrame = mpeg1 ? 1152 : 576;
    padding.encoderDelay = (p[21] << 4) | (p[22] >> 4);
    padding.padding = ((p[22] & 0x0f) << 8) | p[23];

    if (padding.frames == 0 || padding.audioLength() <= 0)
        return {};
    return padding;
}

TrimmedReader::TrimmedReader (std::unique_ptr<juce::AudioFormatReader> sourceToUse, juce::int64 offsetToUse, juce::int64 length)
    : AudioFormatReader (nullptr, sourceToUse->getFormatName()),
      source (std::move (sourceToUse)),
      offset (offsetToUse)
{
    sampleRate = source->sampleRate;
    bitsPerSample = source->bitsPerSample;
    numChannels = source->numChannels;
    usesFloatingPointData = source->usesFloatingPointData;
    lengthInSamples = length;
}

bool TrimmedReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                                 int numSamples)
{
    clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples,
                                       lengthInSamples);
    if (numSamples <= 0)
        return true;

    // Past the source's end the decoder has nothing: silence (the source says false there).
    const auto available = source->lengthInSamples - (startSampleInFile + offset);
    const int fromSource = static_cast<int> (juce::jlimit<juce::int64> (0, numSamples, available));
    for (int c = 0; c < numDestChannels; ++c)
        if (destSamples[c] != nullptr)
            std::fill (destSamples[c] + startOffsetInDestBuffer + fromSource, destSamples[c] + startOffsetInDestBuffer + numSamples, 0);

    return fromSource == 0
        || source->readSamples (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile + offset, fromSource);
}

} // namespace vrender
