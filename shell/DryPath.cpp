/*
 * Delays each channel's input by the reported latency into a dry buffer, using one circular line
 * per channel and one write position shared by all channels. prepare sizes and zeroes the lines,
 * process writes each sample before reading the delayed one, and clear wipes the history.
 */
#include "shell/DryPath.h"

#include <algorithm>

namespace zep
{

void DryPath::prepare (int numChannels, int latency, int blockSize)
{
    channelCount = numChannels;
    delaySamples = std::max (0, latency);
    // Sized so the read position never meets the write position. For example, latency 64 with
    // block 512 gives 64 + 512 + 1 = 577, and the length is never below 8.
    length = std::max (8, delaySamples + std::max (1, blockSize) + 1);

    lines.resize (static_cast<size_t> (channelCount));
    for (auto& line : lines)
        line.assign (static_cast<size_t> (length), 0.0f);

    writeIndex = 0;
}

void DryPath::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);

    writeIndex = 0;
}

void DryPath::process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& dry, int numSamples) noexcept
{
    const int copied = std::min ({ input.getNumChannels(), channelCount, static_cast<int> (lines.size()) });
    // The read position trails the write position by the delay. For example, writeIndex 0, length
    // 577 and delay 64 give a read position of 513.
    const int firstRead = (writeIndex + length - delaySamples) % length;

    for (int c = 0; c < copied; ++c)
    {
        // With zero delay the line is not touched, but writeIndex still advances below.
        if (delaySamples == 0)
        {
            // The line would hand back each sample as soon as it is written.
            juce::FloatVectorOperations::copy (dry.getWritePointer (c), input.getReadPointer (c), numSamples);
            continue;
        }

        const float* in = input.getReadPointer (c);
        float* out = dry.getWritePointer (c);
        float* line = lines[static_cast<size_t> (c)].data();
        int write = writeIndex, read = firstRead;

        for (int s = 0; s < numSamples; ++s)
        {
            line[write] = in[s];
            out[s] = line[read];
            if (++write == length)
                write = 0;
            if (++read == length)
                read = 0;
        }
    }

    // Advanced once for every channel after the loop. Widening to long long keeps writeIndex +
    // numSamples from overflowing int.
    writeIndex = static_cast<int> ((static_cast<long long> (writeIndex) + numSamples) % length);
}

} // namespace zep
