#pragma once

// The output types: chosen by the output file's extension, their sample formats,
// and the writers that fill a pending output file.

#include "tools/render/OutputFile.h"
#include "tools/render/Status.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vrender
{

enum class FileType
{
    unknown,
    wav,
    aiff,
    flac,
    ogg,
};

/** The sample format requested with --bits; `automatic` picks the file type's default. */
enum class SampleFormat
{
    automatic,
    int16,
    int24,
    float32,
};

/** The type chosen by the file's extension (.wav, .aif, .aiff, .flac, .ogg, .oga; any case). */
FileType fileTypeFor (const juce::File& file);

/** The type named on the command line ("wav", "aiff", "flac", "ogg"); unknown for anything else. */
FileType fileTypeNamed (const juce::String& name);

/** "WAV", "AIFF", "FLAC", "Ogg Vorbis". */
juce::String fileTypeName (FileType type);

/** ".wav", ".aiff", ".flac", ".ogg". */
juce::String extensionFor (FileType type);

/** The bit depth for the requested sample format, 0 when the type cannot store it.
    `automatic` gives 32-bit float for WAV and 24-bit for AIFF and FLAC; Ogg Vorbis
    takes no bit depth (0 for anything but `automatic`, which gives 32). */
int bitsFor (FileType type, SampleFormat format);

/** "32-bit float", "24-bit", "16-bit"; for Ogg Vorbis the quality ("quality 8"). */
juce::String sampleFormatName (FileType type, int bits, int oggQuality);

/** Whether the written file clips samples beyond full scale (everything but float WAV). */
bool clipsAboveFullScale (FileType type, int bits);

inline constexpr int kDefaultOggQuality = 8; // Vorbis quality 0.8, about 256 kbit/s for stereo

/** A writer for `type` on the pending file's temporary file. */
std::unique_ptr<juce::AudioFormatWriter> createAudioWriter (const PendingFile& file, FileType type, double sampleRate, int numChannels,
                                                            int bits, int oggQuality, Status& status);

/** Rewrites the header that JUCE gives a 32-bit float WAV file into the form the
    format's description asks for and that every reader takes without a warning: a
    18-byte "fmt " chunk (with its empty extension) and a "fact" chunk with the
    frame count. The audio data does not move: the two take the place of JUCE's
    padding chunk. Files of any other form are left alone. */
Status finishFloatWavHeader (const juce::File& file);

} // namespace vrender
