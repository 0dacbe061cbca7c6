#pragma once

// MP3's added silence. An MP3 encoder delays the audio (576 samples for lame) and
// pads its end to fill whole frames of 1152 samples, and the decoder adds a delay
// of its own (529 samples). Encoders that know this record their delay and padding
// in the file's first frame: the LAME tag that follows the Xing/Info header (lame
// and ffmpeg write it). With those numbers the decoded audio can be trimmed to line
// up sample for sample with the audio that was encoded. (MPEG-2 files, at 16 to
// 24 kHz, have frames of 576 samples instead.)

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

namespace vrender
{

/** The decoder's own delay, in samples: JUCE's MP3 decoder, like every decoder of its
    family, gives the first encoded sample 529 samples into its output. */
inline constexpr int kMp3DecoderDelay = 529;

struct Mp3Padding
{
    int encoderDelay = 0; // samples of silence before the audio
    int padding = 0;      // samples of silence after it
    juce::int64 frames = 0;
    int samplesPerFrame = 1152;

    /** The audio's own length: the frames' samples without the delay and padding. */
    juce::int64 audioLength() const noexcept { return frames * samplesPerFrame - encoderDelay - padding; }
};

/** The delay and padding the first frame of an MP3 stream records (after any ID3v2
    tag), or nothing when it records none or the numbers cannot be right. */
std::optional<Mp3Padding> readMp3Padding (juce::InputStream& stream);

/** The decoded audio of `source` without the delay and padding: `length` samples
    starting `offset` samples into the source. Samples past the source's end read as
    silence. */
class TrimmedReader : public juce::AudioFormatReader
{
public:
    TrimmedReader (std::unique_ptr<juce::AudioFormatReader> source, juce::int64 offset, juce::int64 length);

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override;

private:
    std::unique_ptr<juce::AudioFormatReader> source;
    juce::int64 offset;
};

} // namespace vrender
