/*
 * Works out what a stream holds from its first 512 bytes. identifyContent reads that head and puts
 * the stream back. Without an ID3v2 tag, identifyHead tries a fixed list of signatures and the
 * first match wins, ending with frame-header and text checks. With a tag, only the four bytes
 * right after it choose between FLAC and MP3. Bytes is a bounds-checked view of the head that
 * every check shares, so a head shorter than a signature just fails to match.
 */
#include "tools/render/FileSignature.h"

#include "shell/StateFormat.h"

#include <cstring>

namespace vrender
{
namespace
{
    // Room for every signature below, including an Ogg identification packet behind a segment
    // table of up to 255 entries (27 + 255 + 8 bytes).
    constexpr size_t kHeadSize = 512;

    struct Bytes
    {
        const unsigned char* data;
        size_t size;

        // True only when all of `text` lies inside the buffer and matches there; the length comes
        // from strlen, so a signature ends at its first zero byte.
        bool has (size_t offset, const char* text) const
        {
            const auto n = std::strlen (text);
            return offset + n <= size && std::memcmp (data + offset, text, n) == 0;
        }

        // Reads past the end give 0 instead of touching memory, so header checks on a short head
        // fail rather than overrun.
        unsigned char operator[] (size_t i) const { return i < size ? data[i] : 0; }
    };

    // An MPEG audio frame header: 11 sync bits, a valid version, layer, bit rate and sample rate.
    bool isMpegAudioFrame (const Bytes& b, size_t at)
    {
        // The sync bytes are read through operator[], so a head shorter than the frame header
        // fails here without reading past its end.
        if (b[at] != 0xFF || (b[at + 1] & 0xE0) != 0xE0 || at + 4 > b.size)
            return false;

        // Fields of the second and third header bytes: 0xFF 0xFB 0x90 gives version 3, layer 1,
        // bit-rate index 9 and rate index 0, which passes.
        const int version = (b[at + 1] >> 3) & 3;
        const int layer = (b[at + 1] >> 1) & 3;
        const int bitRate = b[at + 2] >> 4;
        const int rate = (b[at + 2] >> 2) & 3;
        // Version 1, layer 0, bit-rate index 15 and sample-rate index 3 are the reserved or
        // invalid values of the MPEG audio header.
        return version != 1 && layer != 0 && bitRate != 15 && rate != 3;
    }

    // AAC in ADTS frames: the same sync bits as MPEG audio, with layer 0.
    bool isAdtsFrame (const Bytes& b)
    {
        // The mask keeps the sync bits and the two layer bits and ignores the version and
        // protection bits, so 0xFF 0xF1 and 0xFF 0xF9 both match.
        return b[0] == 0xFF && (b[1] & 0xF6) == 0xF0;
    }

    bool looksLikeText (const Bytes& b)
    {
        // Zero bytes never count as text.
        if (b.size == 0)
            return false;

        for (size_t i = 0; i < b.size; ++i)
        {
            const auto c = b.data[i];
            // Any control byte other than line feed, carriage return and tab marks the head as
            // binary; bytes from 0x80 up are left to the UTF-8 test.
            if (c < 0x20 && c != '\n' && c != '\r' && c != '\t')
                return false;
        }

        return juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (b.data), static_cast<int> (b.size))
            || b.size == kHeadSize; // a multi-byte character may be cut at the end of the head
    }

    Signature identifyOgg (const Bytes& b)
    {
        // The first page carries the codec's identification packet right after its segment table.
        const size_t packet = 27 + static_cast<size_t> (b[26]);

        // Byte 26 is the page's segment count, and one table byte per segment follows the 27-byte
        // header, so with one segment the packet starts at 28. A packet beyond the head fails
        // every test and ends in the last return.
        if (b.has (packet, "\x01vorbis"))
            return { ContentType::oggVorbis, "Ogg Vorbis" };
        if (b.has (packet, "OpusHead"))
            return { ContentType::other, "an Ogg Opus file (Opus audio is not supported)" };
        if (b.has (packet,
                   "\x7f"
                   "FLAC"))
            return { ContentType::other, "an Ogg FLAC file (FLAC inside Ogg is not supported; native FLAC is)" };
        if (b.has (packet, "Speex   "))
            return { ContentType::other, "an Ogg Speex file (Speex audio is not supported)" };
        if (b.has (packet, "\x80theora"))
            return { ContentType::other, "an Ogg Theora video" };
        return { ContentType::other, "an Ogg file that holds no Vorbis audio" };
    }

    Signature identifyRiff (const Bytes& b)
    {
        // Only the form type at offset 8 decides; the caller has already seen RIFF or RF64 at 0
        // and at least 12 bytes.
        if (b.has (8, "WAVE"))
            return { ContentType::wav, b.has (0, "RF64") ? "WAV (RF64)" : "WAV" };
        if (b.has (8, "AVI "))
            return { ContentType::other, "an AVI video" };
        if (b.has (8, "WEBP"))
            return { ContentType::other, "a WebP image" };

        // The four type bytes can be read whole because the head has at least 12 bytes;
        // surrounding spaces are trimmed for the message.
        const auto type = juce::String (reinterpret_cast<const char*> (b.data + 8), 4).trim();
        return { ContentType::other, "a RIFF file of type '" + type + "', not WAV" };
    }

    Signature identifyHead (const Bytes& b)
    {
        if (b.size == 0)
            return { ContentType::empty, "an empty file" };

        // The first match wins. Fixed magics come first, ADTS before MPEG audio because both share
        // the sync bits, and text last, so any binary signature takes precedence. A RIFF or RF64
        // head shorter than 12 bytes goes on to the later checks.
        if ((b.has (0, "RIFF") || b.has (0, "RF64")) && b.size >= 12)
            return identifyRiff (b);
        if (b.has (0, "BW64") && b.has (8, "WAVE"))
            return { ContentType::other, "a BW64 broadcast WAV file (not supported; RIFF and RF64 WAV are)" };
        if (b.has (0, "RIFX"))
            return { ContentType::other, "a big-endian RIFX WAV file (not supported)" };
        if (b.has (0, "FORM") && b.has (8, "AIFF"))
            return { ContentType::aiff, "AIFF" };
        if (b.has (0, "FORM") && b.has (8, "AIFC"))
            return { ContentType::aiff, "AIFF-C" };
        if (b.has (0, "FORM") && b.has (8, "8SVX"))
            return { ContentType::other, "an IFF 8SVX sound (not supported)" };
        if (b.has (0, "fLaC"))
            return { ContentType::flac, "FLAC" };
        if (b.has (0, "OggS"))
            return identifyOgg (b);
        // The box type follows a 4-byte box size, hence offset 4.
        if (b.has (4, "ftyp"))
            return { ContentType::other, "an MPEG-4 file (AAC, ALAC or video; not supported)" };
        if (b.has (0, "caff"))
            return { ContentType::other, "a Core Audio (CAF) file (not supported)" };
        if (b.has (0, "wvpk"))
            return { ContentType::other, "a WavPack file (not supported)" };
        if (b.has (0, "MAC "))
            return { ContentType::other, "a Monkey's Audio (APE) file (not supported)" };
        if (b.has (0, "\x30\x26\xb2\x75"))
            return { ContentType::other, "a Windows Media (ASF/WMA) file (not supported)" };
        if (b.has (0, "\x1a\x45\xdf\xa3"))
            return { ContentType::other, "a Matroska/WebM file (not supported)" };
        if (b.has (0, ".snd"))
            return { ContentType::other, "a Sun/NeXT AU sound (not supported)" };
        if (b.has (0, "MThd"))
            return { ContentType::other, "a MIDI file (notes, not audio)" };
        if (b.has (0, "\x89PNG"))
            return { ContentType::other, "a PNG image" };
        if (b.has (0, "\xff\xd8\xff"))
            return { ContentType::other, "a JPEG image" };
        if (b.has (0, "%PDF"))
            return { ContentType::other, "a PDF document" };
        if (b.has (0, "PK\x03\x04"))
            return { ContentType::other, "a ZIP archive" };
        // Compared with the shell's state-file magic, so that a state file given as audio gets a
        // message pointing to --state.
        if (b.has (0, zep::kStateMagic))
            return { ContentType::other, "a Vantrel state file (give it with --state)" };
        if (isAdtsFrame (b))
            return { ContentType::other, "AAC audio in ADTS frames (not supported)" };
        if (isMpegAudioFrame (b, 0))
            return { ContentType::mp3, "MP3" };
        if (looksLikeText (b))
            return { ContentType::other, "a text file" };

        // Nothing matched: `unknown`, as opposed to the recognised `other` types.
        return { ContentType::unknown, "not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file" };
    }

    // An ID3v2 tag: "ID3", version, flags, then a 28-bit "synchsafe" size.
    bool readId3Size (const Bytes& b, juce::int64& tagSize)
    {
        // All four size bytes must have their top bit clear, because a synchsafe integer carries 7
        // bits per byte; otherwise the head is not taken as a tag.
        if (! b.has (0, "ID3") || b.size < 10 || ((b[6] | b[7] | b[8] | b[9]) & 0x80) != 0)
            return false;

        // Example: size bytes 00 00 02 01 give 2 << 7 | 1 = 257, so the tag spans 10 + 257 = 267
        // bytes.
        const auto body = (juce::int64 (b[6]) << 21) | (juce::int64 (b[7]) << 14) | (juce::int64 (b[8]) << 7) | juce::int64 (b[9]);
        // Flag bit 0x10 of byte 5 announces a 10-byte footer after the body.
        const bool footer = (b[5] & 0x10) != 0;
        tagSize = 10 + body + (footer ? 10 : 0);
        return true;
    }

    juce::MemoryBlock readHead (juce::InputStream& stream)
    {
        const auto start = stream.getPosition();
        juce::MemoryBlock head (kHeadSize, true);
        // A stream shorter than 512 bytes gives a shorter head, and a failed read with a negative
        // count gives an empty one.
        const int got = stream.read (head.getData(), static_cast<int> (kHeadSize));
        head.setSize (static_cast<size_t> (std::max (0, got)));
        // Rewinds so that looking at the head leaves the stream where it was.
        stream.setPosition (start);
        return head;
    }
} // namespace

Signature identifyContent (juce::InputStream& stream)
{
    const auto start = stream.getPosition();
    // readHead has already restored the position; `start` is kept for the seek past the tag.
    const auto head = readHead (stream);
    const Bytes bytes { static_cast<const unsigned char*> (head.getData()), head.getSize() };

    juce::int64 tagSize = 0;
    if (! readId3Size (bytes, tagSize))
        return identifyHead (bytes);

    // What follows the tag decides: FLAC and MP3 both may carry one.
    unsigned char after[4] {};
    // If the seek or the read fails, `next` is empty and both tests below fail, which ends in MP3.
    const bool readAfter = stream.setPosition (start + tagSize) && stream.read (after, 4) == 4;
    stream.setPosition (start);

    const Bytes next { after, readAfter ? size_t (4) : size_t (0) };
    if (next.has (0, "fLaC"))
        return { ContentType::flac, "FLAC" };
    if (isMpegAudioFrame (next, 0))
        return { ContentType::mp3, "MP3" };

    // Some MP3 files pad the tag or start with a stray byte: let the decoder look for frames.
    return { ContentType::mp3, "MP3" };
}

} // namespace vrender
