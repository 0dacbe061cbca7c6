/*
 * Parses the chunk headers of RIFF/RF64 WAV and AIFF/AIFF-C streams by hand into a PcmHeader: the
 * declared sample format, where the audio begins, how many bytes the header claims for it, and a
 * readable reason in `unsupported` when the format cannot be decoded. Both readers walk chunks
 * from offset 12, each a 4-byte id and a 32-bit size padded to an even length. The WAV reader
 * stops at its data chunk, while the AIFF reader walks to the end and then derives dataBytes from
 * COMM's frame count. announcedFrames and framesPresent then compare the header's claim with the
 * stream's real length.
 */
#include "tools/render/PcmHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vrender
{

juce::int64 PcmHeader::announcedFrames() const noexcept
{
    // Counts whole frames only: with 4-byte frames, 10 announced bytes give 2 frames. A header
    // without a format (bytesPerFrame 0) announces none rather than dividing by zero.
    return bytesPerFrame > 0 ? static_cast<juce::int64> (dataBytes / static_cast<juce::uint64> (bytesPerFrame)) : 0;
}

juce::int64 PcmHeader::framesPresent() const noexcept
{
    // Counts from the stream's length rather than dataBytes, so a truncated file reports fewer
    // frames than announcedFrames. A data offset at or past the end gives 0.
    if (bytesPerFrame <= 0 || streamLength <= dataOffset)
        return 0;
    return (streamLength - dataOffset) / bytesPerFrame;
}

namespace
{
    // Reads a 4-byte chunk id and terminates it as a C string. It returns false when fewer than 4
    // bytes remain, which ends the chunk walks.
    bool readId (juce::InputStream& in, char (&id)[5])
    {
        id[4] = 0;
        return in.read (id, 4) == 4;
    }

    // Compares only the first four bytes, so `name` must have at least four characters.
    bool is (const char (&id)[5], const char* name)
    {
        return std::memcmp (id, name, 4) == 0;
    }

    // What follows the announced audio: another chunk (metadata such as LIST or id3,
    // which many writers put last), or bytes that belong to no chunk.
    juce::int64 bytesOutsideChunks (juce::InputStream& in, const PcmHeader& h)
    {
        // The end of the audio includes the pad byte an odd-sized chunk carries: 1001 data bytes
        // at offset 44 end at 1046.
        const auto end = h.dataOffset + static_cast<juce::int64> (h.dataBytes) + static_cast<juce::int64> (h.dataBytes & 1);
        const auto after = h.streamLength - end;
        // A remainder smaller than 8 bytes or one frame, whichever is larger, counts as nothing,
        // as does a remainder that cannot be reached by seeking.
        if (h.bytesPerFrame <= 0 || after < std::max<juce::int64> (8, h.bytesPerFrame) || ! in.setPosition (end))
            return 0;

        char id[5] {};
        if (! readId (in, id))
            return 0;
        const auto size = static_cast<juce::uint32> (in.readInt());
        const bool printableName = std::all_of (id, id + 4, [] (char c) { return c >= 0x20 && c < 0x7f; });
        // A printable id whose size fits in what remains is taken as a trailing chunk and gives 0.
        // Anything else makes every remaining byte uncounted.
        return printableName && size <= after - 8 ? 0 : after;
    }

    // Maps a WAV format tag to the text stored in `unsupported`. An unlisted tag is shown as four
    // hex digits, so tag 34 gives "audio in format 0x0022".
    juce::String wavCodecName (int tag)
    {
        switch (tag)
        {
            case 0x0002: return "Microsoft ADPCM audio";
            case 0x0006: return "A-law audio";
            case 0x0007: return "mu-law audio";
            case 0x0011: return "IMA ADPCM audio";
            case 0x0031: return "GSM 6.10 audio";
            case 0x0050: return "MPEG audio";
            case 0x0055: return "MP3 audio";
            case 0x00FF: return "AAC audio";
            case 0x0160:
            case 0x0161:
            case 0x0162: return "Windows Media audio";
            case 0x674f:
            case 0x6750:
            case 0x6751:
            case 0x676f:
            case 0x6770:
            case 0x6771: return "Ogg Vorbis audio";
            case 0xF1AC: return "FLAC audio";
            default: break;
        }
        return "audio in format 0x" + juce::String::toHexString (tag).paddedLeft ('0', 4);
    }

    // The sample formats JUCE's WAV reader decodes, plus 64-bit float (read by our own reader).
    void checkWavSampleFormat (PcmHeader& h, int tag)
    {
        // Tag 1 is integer PCM and 3 is floating point, whether the tag came from the chunk or
        // from an extensible sub-format. isFloat is set for 3 even when its bit depth is refused.
        if (tag == 1)
        {
            if (h.bitsPerSample != 8 && h.bitsPerSample != 16 && h.bitsPerSample != 24 && h.bitsPerSample != 32)
                h.unsupported = "PCM audio with " + juce::String (h.bitsPerSample) + " bits per sample";
        }
        else if (tag == 3)
        {
            h.isFloat = true;
            if (h.bitsPerSample != 32 && h.bitsPerSample != 64)
                h.unsupported = "floating-point audio with " + juce::String (h.bitsPerSample) + " bits per sample";
        }
        else
        {
            h.unsupported = wavCodecName (tag);
        }
    }

    void readWavFormat (juce::InputStream& in, juce::uint32 size, PcmHeader& h)
    {
        h.hasFormat = true;
        // Fields are read in chunk order: tag, channels, rate, then bits per sample after a 6-byte
        // skip. The uint16 casts keep the shorts unsigned.
        int tag = static_cast<juce::uint16> (in.readShort());
        h.channels = static_cast<juce::uint16> (in.readShort());
        h.sampleRate = static_cast<juce::uint32> (in.readInt());
        in.skipNextBytes (6); // bytes per second, block align
        h.bitsPerSample = static_cast<juce::uint16> (in.readShort());

        if (tag == 0xFFFE) // WAVE_FORMAT_EXTENSIBLE: the real format is in the sub-format GUID
        {
            // 40 bytes cover the basic fields plus the extension read below. A shorter chunk
            // returns here with bytesPerFrame still 0, so no frames are announced.
            if (size < 40)
            {
                h.unsupported = "an extensible format chunk that is too short";
                return;
            }

            in.skipNextBytes (8); // extension size, valid bits, channel mask
            // The first four bytes of the sub-format GUID hold the real tag, which replaces 0xFFFE
            // for the checks below. The other 12 bytes must match one of the two tables.
            tag = static_cast<int> (static_cast<juce::uint32> (in.readInt()));
            static const unsigned char base[12] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
            unsigned char rest[12] {};
            in.read (rest, 12);

            if (std::memcmp (rest, base, 12) != 0)
            {
                // JUCE reads the ambisonic sub-format as PCM; anything else is foreign.
                static const unsigned char ambisonic[12] = { 0x21, 0x07, 0xd3, 0x11, 0x86, 0x44, 0xc8, 0xc1, 0xca, 0x00, 0x00, 0x00 };
                // The second table is accepted only with tag 1 or 3; checkWavSampleFormat then
                // judges the bit depth as for a plain chunk.
                if (std::memcmp (rest, ambisonic, 12) != 0 || (tag != 1 && tag != 3))
                {
                    h.unsupported = "an unknown extensible sub-format";
                    return;
                }
            }
        }

        // Only the first problem is recorded: channels, then rate, then the tag and bit depth.
        if (h.channels == 0)
            h.unsupported = "no channels";
        else if (! (h.sampleRate > 0.0))
            h.unsupported = "a sample rate of 0 Hz";
        else
            checkWavSampleFormat (h, tag);

        // Computed even when `unsupported` is set. The integer division rounds each sample down,
        // so 2 channels of 12 bits give 2 bytes per frame.
        h.bytesPerFrame = h.channels * (h.bitsPerSample / 8);
    }

    // An 80-bit IEEE 754 extended number, as AIFF stores its sample rate.
    double readExtended (juce::InputStream& in)
    {
        // The 10 bytes are big-endian: a sign bit, a 15-bit exponent biased by 16383, then a
        // 64-bit mantissa with an explicit integer bit, so value = mantissa × 2^(exponent − 16383
        // − 63). For 44100 Hz the exponent is 16398 and the mantissa 0xAC44 shifted left by 48.
        unsigned char b[10] {};
        in.read (b, 10);
        const int exponent = ((b[0] & 0x7F) << 8) | b[1];
        juce::uint64 mantissa = 0;
        for (int i = 2; i < 10; ++i)
            mantissa = (mantissa << 8) | b[i];

        if (exponent == 0 && mantissa == 0)
            return 0.0;
        if (exponent == 0x7FFF)
            return 0.0; // infinity or NaN: no usable rate

        const double value = std::ldexp (static_cast<double> (mantissa), exponent - 16383 - 63);
        return (b[0] & 0x80) != 0 ? -value : value;
    }

    // Returns an empty string when the compression type and bit depth can be read, otherwise the
    // reason. Only fl32/FL32 set isFloat, and the 64-bit float types are always refused.
    // Unprintable bytes in the type show as '?'.
    juce::String aiffCompressionProblem (const char (&type)[5], int bits, bool& isFloat)
    {
        if (is (type, "NONE") || is (type, "twos") || is (type, "sowt"))
            return (bits == 8 || bits == 16 || bits == 24 || bits == 32) ? juce::String()
                                                                         : "PCM audio with " + juce::String (bits) + " bits per sample";
        if (is (type, "fl32") || is (type, "FL32"))
        {
            isFloat = true;
            return bits == 32 ? juce::String() : "floating-point audio with " + juce::String (bits) + " bits per sample";
        }
        if (is (type, "fl64") || is (type, "FL64"))
            return "64-bit floating-point audio ('fl64')";

        juce::String printable;
        for (int i = 0; i < 4; ++i)
            printable << (type[i] >= 0x20 && type[i] < 0x7F
                              ? juce::String::charToString (static_cast<juce::juce_wchar> (static_cast<unsigned char> (type[i])))
                              : juce::String ("?"));
        return "'" + printable + "' compression";
    }
} // namespace

PcmHeader readWavHeader (juce::InputStream& in)
{
    PcmHeader h;
    h.streamLength = in.getTotalLength();
    // The stream is read from byte 0. The first id is used only to detect RF64; only the WAVE form
    // type is required, and a stream without one returns with hasFormat and hasData false.
    in.setPosition (0);

    char id[5];
    if (! readId (in, id))
        return h;

    const bool rf64 = is (id, "RF64");
    in.skipNextBytes (4); // RIFF size
    if (! readId (in, id) || ! is (id, "WAVE"))
        return h;

    juce::uint64 rf64DataSize = 0;
    juce::int64 position = 12;

    // Each pass reads one chunk header at `position`. The walk ends when fewer than 8 bytes
    // remain, a seek fails or an id cannot be read.
    while (position + 8 <= h.streamLength && in.setPosition (position) && readId (in, id))
    {
        const auto size = static_cast<juce::uint32> (in.readInt());
        const auto body = position + 8;

        // The ds64 chunk's 64-bit data size follows its 8-byte RIFF size. It takes effect only if
        // ds64 comes before the data chunk, because the walk stops at data.
        if (rf64 && is (id, "ds64") && size >= 28)
        {
            in.skipNextBytes (8); // RIFF size
            rf64DataSize = static_cast<juce::uint64> (in.readInt64());
        }
        else if (is (id, "fmt "))
        {
            readWavFormat (in, size, h);
        }
        else if (is (id, "data"))
        {
            h.hasData = true;
            h.dataOffset = body;
            // In RF64 a data size of 0xFFFFFFFF defers to ds64. In plain WAV the same value is
            // kept as dataBytes but marked lengthUnknown, and no uncounted bytes are looked for.
            h.dataBytes = (rf64 && size == 0xFFFFFFFFu) ? rf64DataSize : size;
            h.lengthUnknown = ! rf64 && size == 0xFFFFFFFFu;
            if (! h.lengthUnknown)
                h.uncountedBytes = bytesOutsideChunks (in, h);
            break; // the audio is what matters; chunks after it are metadata
        }

        // Chunks are padded to an even length: a 7-byte chunk at 12 moves the walk to 12 + 8 + 7 +
        // 1 = 28.
        position = body + size + (size & 1);
    }

    return h;
}

PcmHeader readAiffHeader (juce::InputStream& in)
{
    PcmHeader h;
    h.streamLength = in.getTotalLength();
    in.setPosition (0);

    char id[5];
    if (! readId (in, id) || ! is (id, "FORM"))
        return h;

    // Skips the FORM size. Only the AIFC form type lets COMM carry a compression id; any other
    // form type is read as plain AIFF.
    in.skipNextBytes (4);
    if (! readId (in, id))
        return h;
    const bool aifc = is (id, "AIFC");

    juce::uint32 frames = 0;
    juce::uint64 soundBytes = 0;
    juce::int64 position = 12;

    while (position + 8 <= h.streamLength && in.setPosition (position) && readId (in, id))
    {
        // AIFF sizes and fields are big-endian, unlike WAV's.
        const auto size = static_cast<juce::uint32> (in.readIntBigEndian());
        const auto body = position + 8;

        // 18 bytes hold channels, frame count, bits and the 10-byte rate. AIFF-C's 4-byte
        // compression id follows them and is read only when the chunk has at least 22 bytes.
        if (is (id, "COMM") && size >= 18)
        {
            h.hasFormat = true;
            h.channels = static_cast<juce::uint16> (in.readShortBigEndian());
            frames = static_cast<juce::uint32> (in.readIntBigEndian());
            h.bitsPerSample = static_cast<juce::uint16> (in.readShortBigEndian());
            h.sampleRate = readExtended (in);

            char compression[5] = { 'N', 'O', 'N', 'E', 0 };
            if (aifc && size >= 22)
                readId (in, compression);

            // The compression verdict is overwritten by a channel or rate problem, so those take
            // precedence. A rate below 1 Hz is refused, including the 0 that readExtended returns
            // for infinity or NaN.
            h.unsupported = aiffCompressionProblem (compression, h.bitsPerSample, h.isFloat);
            if (h.channels == 0)
                h.unsupported = "no channels";
            else if (! (h.sampleRate >= 1.0))
                h.unsupported = "no usable sample rate";

            // Multiplies before dividing, so 2 channels of 12 bits give 3 bytes per frame, unlike
            // WAV's per-sample rounding.
            h.bytesPerFrame = static_cast<int> ((static_cast<juce::uint32> (h.channels) * static_cast<juce::uint32> (h.bitsPerSample)) / 8);
        }
        else if (is (id, "SSND") && size >= 8)
        {
            h.hasData = true;
            const auto offset = static_cast<juce::uint32> (in.readIntBigEndian());
            // The audio starts after SSND's 8-byte offset and block-size fields plus the offset.
            // An offset larger than the body leaves soundBytes at 0.
            h.dataOffset = body + 8 + offset;
            soundBytes = size - 8 >= offset ? size - 8 - offset : 0;
        }

        position = body + size + (size & 1);
    }

    // The frame count is COMM's, bounded by what the SSND chunk says it holds.
    if (h.bytesPerFrame > 0)
        h.dataBytes = std::min<juce::uint64> (frames, soundBytes / static_cast<juce::uint64> (h.bytesPerFrame))
            * static_cast<juce::uint64> (h.bytesPerFrame);

    // With several COMM or SSND chunks the last one read wins, since this walk continues to the
    // end of the stream.
    return h;
}

} // namespace vrender
