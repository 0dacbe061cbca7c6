/*
 * Turns interleaved little-endian 64-bit float WAV data into the 32-bit float channels of a
 * juce::AudioFormatReader. The constructor takes the layout from a PcmHeader and sizes one read
 * buffer. readSamples seeks to the requested frame, reads in buffer-sized chunks and converts each
 * channel's samples.
 */
#include "tools/render/Float64WavReader.h"

#include <cstring>

namespace vrender
{

Float64WavReader::Float64WavReader (juce::InputStream* stream, const PcmHeader& header)
    : juce::AudioFormatReader (stream, "WAV file"),
      dataOffset (header.dataOffset),
      frameBytes (std::max (1, header.bytesPerFrame)),
      framesPerRead (std::max (1, 65536 / frameBytes))
{
    sampleRate = header.sampleRate;
    numChannels = static_cast<unsigned int> (header.channels);
    bitsPerSample = 32; // what the reader hands out: 32-bit floats
    usesFloatingPointData = true;
    lengthInSamples = header.announcedFrames();
    // One buffer reused by every read: a stereo file has 16-byte frames, so 4096 frames fill 65536
    // bytes.
    block.malloc (static_cast<size_t> (frameBytes) * static_cast<size_t> (framesPerRead));
}

bool Float64WavReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                    juce::int64 startSampleInFile, int numSamples)
{
    // JUCE's helper zeroes the destination past lengthInSamples and shortens numSamples to the
    // part inside the file.
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples,
                                       lengthInSamples);
    if (numSamples <= 0)
        return true;

    if (! input->setPosition (dataOffset + startSampleInFile * frameBytes))
        return false;

    const int channels = static_cast<int> (numChannels);

    while (numSamples > 0)
    {
        const int frames = std::min (numSamples, framesPerRead);
        const int wanted = frames * frameBytes;
        const int got = input->read (block.get(), wanted);
        // A short read leaves the missing bytes zeroed, so frames past the end of the stream come
        // out as silence and the call still succeeds.
        if (got < wanted)
            std::memset (block.get() + std::max (0, got), 0, static_cast<size_t> (wanted - std::max (0, got)));

        // Destination channels beyond the file's channel count are not written.
        for (int c = 0; c < std::min (numDestChannels, channels); ++c)
        {
            if (destChannels[c] == nullptr)
                continue;

            auto* out = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer;
            for (int f = 0; f < frames; ++f)
            {
                // Channel c's sample starts at byte c * 8 of its frame; memcpy turns the bits into
                // a double without breaking aliasing rules.
                const auto bits = juce::ByteOrder::littleEndianInt64 (block.get() + f * frameBytes + c * 8);
                double value;
                std::memcpy (&value, &bits, sizeof value);
                out[f] = static_cast<float> (value);
            }
        }

        startOffsetInDestBuffer += frames;
        numSamples -= frames;
    }

    return true;
}

} // namespace vrender
