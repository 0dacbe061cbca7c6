#pragma once

// Reads WAV files that store 64-bit floating-point samples, which JUCE's WAV reader
// does not decode. Each sample is rounded to the nearest 32-bit float, the
// precision the processor works in.

#include "tools/render/PcmHeader.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vrender
{

class Float64WavReader : public juce::AudioFormatReader
{
public:
    /** Takes ownership of the stream. The header must describe 64-bit float samples. */
    Float64WavReader (juce::InputStream* stream, const PcmHeader& header);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override;

private:
    juce::int64 dataOffset;
    int frameBytes;
    int framesPerRead; // as many frames as fit in 64 kB, at least one
    juce::HeapBlock<char> block;
};

} // namespace vrender
