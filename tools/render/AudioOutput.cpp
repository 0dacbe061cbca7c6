/*
 * Maps output file types to names, extensions and bit depths, and opens JUCE writers for them. A
 * FileType comes from an extension or a command-line name, and bitsFor turns the requested sample
 * format into a depth, with 0 meaning the pair cannot be written. createAudioWriter combines these
 * with a pending file's stream. finishFloatWavHeader works separately on a finished file on disk:
 * it reads the file's first 104 bytes and overwrites bytes 12 to 95 in place.
 */
#include "tools/render/AudioOutput.h"

#include "shell/NumberText.h"

#include <cstring>

namespace vrender
{

// hasFileExtension takes a semicolon-separated list, so .aif and .aiff both give AIFF and .ogg and
// .oga both give Ogg; any other extension, or none, gives unknown.
FileType fileTypeFor (const juce::File& file)
{
    if (file.hasFileExtension ("wav"))
        return FileType::wav;
    if (file.hasFileExtension ("aif;aiff"))
        return FileType::aiff;
    if (file.hasFileExtension ("flac"))
        return FileType::flac;
    if (file.hasFileExtension ("ogg;oga"))
        return FileType::ogg;
    return FileType::unknown;
}

FileType fileTypeNamed (const juce::String& name)
{
    // Lower-casing makes the match case-insensitive, so "WAV" and "Flac" are accepted; unlike
    // fileTypeFor, "oga" is not accepted here.
    const auto n = name.toLowerCase();
    if (n == "wav")
        return FileType::wav;
    if (n == "aiff" || n == "aif")
        return FileType::aiff;
    if (n == "flac")
        return FileType::flac;
    if (n == "ogg")
        return FileType::ogg;
    return FileType::unknown;
}

juce::String fileTypeName (FileType type)
{
    switch (type)
    {
        case FileType::wav: return "WAV";
        case FileType::aiff: return "AIFF";
        case FileType::flac: return "FLAC";
        case FileType::ogg: return "Ogg Vorbis";
        case FileType::unknown: break;
    }
    return "unknown";
}

juce::String extensionFor (FileType type)
{
    switch (type)
    {
        case FileType::wav: return ".wav";
        case FileType::aiff: return ".aiff";
        case FileType::flac: return ".flac";
        case FileType::ogg: return ".ogg";
        case FileType::unknown: break;
    }
    return {};
}

// Example: WAV with automatic gives 32, AIFF with automatic gives 24, FLAC with float32 gives 0,
// and Ogg with int16 gives 0.
int bitsFor (FileType type, SampleFormat format)
{
    if (type == FileType::unknown)
        return 0;

    if (type == FileType::ogg)
        return format == SampleFormat::automatic ? 32 : 0;

    switch (format)
    {
        case SampleFormat::automatic: return type == FileType::wav ? 32 : 24;
        case SampleFormat::int16: return 16;
        case SampleFormat::int24: return 24;
        case SampleFormat::float32: return type == FileType::wav ? 32 : 0; // JUCE writes 32-bit WAV as float only
    }
    return 0;
}

// Ogg ignores bits and shows the quality instead. Only WAV at 32 bits is called float, which
// matches bitsFor, since bitsFor never gives 32 for AIFF or FLAC.
juce::String sampleFormatName (FileType type, int bits, int oggQuality)
{
    if (type == FileType::ogg)
        return "quality " + juce::String (oggQuality);
    if (type == FileType::wav && bits == 32)
        return "32-bit float";
    return juce::String (bits) + "-bit";
}

bool clipsAboveFullScale (FileType type, int bits)
{
    // Returns true for Ogg as well, since only the type and bit depth are tested.
    return ! (type == FileType::wav && bits == 32);
}

std::unique_ptr<juce::AudioFormatWriter> createAudioWriter (const PendingFile& file, FileType type, double sampleRate, int numChannels,
                                                            int bits, int oggQuality, Status& status)
{
    std::unique_ptr<juce::AudioFormat> format;
    // Stays 0 for WAV and AIFF; for FLAC it is the compression level and for Ogg the caller's
    // Vorbis quality, both passed as the writer's quality argument.
    int quality = 0;

    switch (type)
    {
        case FileType::wav: format = std::make_unique<juce::WavAudioFormat>(); break;
        case FileType::aiff: format = std::make_unique<juce::AiffAudioFormat>(); break;
        case FileType::flac:
            format = std::make_unique<juce::FlacAudioFormat>();
            quality = 5; // libFLAC's default compression level
            break;
        case FileType::ogg:
            format = std::make_unique<juce::OggVorbisAudioFormat>();
            quality = oggQuality;
            break;
        case FileType::unknown: break;
    }

    if (format == nullptr)
    {
        status = Status::usage ("'" + file.target().getFullPathName() + "': unknown output type");
        return {};
    }

    // openStream sets status itself when it fails, so a null stream is returned without
    // overwriting that status.
    auto stream = file.openStream (status);
    if (stream == nullptr)
        return {};

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), bits, {}, quality));

    if (writer == nullptr)
    {
        status = Status::io ("cannot write '" + file.target().getFullPathName() + "' as " + fileTypeName (type) + ", "
                             + sampleFormatName (type, bits, oggQuality) + " at " + zep::formatGeneral (sampleRate) + " Hz");
        return {};
    }

    // The stream is released only once a writer exists, so on every failure path above the
    // unique_ptr still deletes it.
    stream.release(); // the writer owns the stream now
    status = Status::success();
    return writer;
}

Status finishFloatWavHeader (const juce::File& file)
{
    // JUCE's layout: "RIFF" size "WAVE", "JUNK" with 52 bytes (room for an RF64
    // header), "fmt " with 16 bytes, then "data" at byte 96.
    unsigned char header[104] {};
    {
        // A file that cannot be opened, or is shorter than 104 bytes, is left unchanged and
        // reported as success.
        juce::FileInputStream in (file);
        if (! in.openedOk() || in.read (header, sizeof header) != static_cast<int> (sizeof header))
            return Status::success(); // nothing of the expected form to mend
    }

    auto at = [&] (size_t offset, const char* id) { return std::memcmp (header + offset, id, 4) == 0; };
    const auto u32 = [&] (size_t offset) { return juce::ByteOrder::littleEndianInt (header + offset); };
    const auto u16 = [&] (size_t offset) { return juce::ByteOrder::littleEndianShort (header + offset); };

    // Checks every field the rewrite depends on, including format tag 3 at byte 80; any mismatch
    // means the layout differs and the file is left alone.
    if (! at (0, "RIFF") || ! at (8, "WAVE") || ! at (12, "JUNK") || u32 (16) != 52 || ! at (72, "fmt ") || u32 (76) != 16 || u16 (80) != 3
        || ! at (96, "data"))
        return Status::success();

    // The fmt body starts at 80, so block align is at 92 and the data size at 100. Example: stereo
    // 32-bit float has block align 8, so 800 data bytes give 100 frames. A block align of 0 gives
    // 0 frames instead of a division.
    const auto blockAlign = u16 (92);
    const auto frames = blockAlign > 0 ? u32 (100) / blockAlign : 0u;

    // The replacement is fmt (8+18), fact (8+4) and JUNK (8+38), 84 bytes in all, the same as the
    // old JUNK (8+52) plus fmt (8+16). This keeps "data" at byte 96.
    juce::MemoryOutputStream out;
    out.write ("fmt ", 4);
    out.writeInt (18);
    out.write (header + 80, 16); // format 3, channels, rate, bytes per second, block align, bits
    out.writeShort (0);          // no extension bytes
    out.write ("fact", 4);
    out.writeInt (4);
    out.writeInt (static_cast<int> (frames));
    out.write ("JUNK", 4);
    out.writeInt (38);
    out.writeRepeatedByte (0, 38);
    jassert (out.getDataSize() == 84);

    // A juce::FileOutputStream keeps the existing contents, so seeking to 12 overwrites only the
    // header and leaves the audio intact.
    juce::FileOutputStream patch (file);
    if (patch.failedToOpen() || ! patch.setPosition (12) || ! patch.write (out.getData(), out.getDataSize()))
        return Status::io ("cannot finish the header of '" + file.getFullPathName() + "'");

    // Write errors may show only on flush, so the status is checked after it.
    patch.flush();
    return patch.getStatus().failed() ? Status::io ("cannot finish the header of '" + file.getFullPathName() + "'") : Status::success();
}

} // namespace vrender
