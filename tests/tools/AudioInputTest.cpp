// Reading inputs: the type judged from the content, not the name; every format the
// renderer takes (Ogg and MP3 files made here, MP3 with the system's encoder);
// refusals that say what a file is and why; and files cut short, which are refused
// rather than rendered with silence where the end should be.

#include "RenderTestSupport.h"

#include "tools/render/AudioInput.h"
#include "tools/render/Mp3Padding.h"

#include <cstdlib>
#include <cstring>

using namespace rendertest;

namespace
{
// Little-endian and big-endian byte writers for hand-made headers.
struct Bytes
{
    // Collects the bytes in the order the calls are made. Each writer returns *this so that a
    // header can be written as one chained expression.
    juce::MemoryOutputStream out;

    // Writes exactly four characters and no terminator, as chunk identifiers need.
    Bytes& id (const char* fourCC)
    {
        out.write (fourCC, 4);
        return *this;
    }
    // JUCE writes a short in little-endian order, as RIFF/WAV headers use. Values above 32767 keep
    // only their low 16 bits.
    Bytes& u16 (int v)
    {
        out.writeShort (static_cast<short> (v));
        return *this;
    }
    // Takes a 64-bit value so that callers can pass sizes and constants above INT_MAX. The cast
    // keeps the low 32 bits, and those are the bytes written.
    Bytes& u32 (juce::int64 v)
    {
        out.writeInt (static_cast<int> (v));
        return *this;
    }
    // Big-endian, for the AIFF and AIFF-C headers.
    Bytes& u16be (int v)
    {
        out.writeShortBigEndian (static_cast<short> (v));
        return *this;
    }
    Bytes& u32be (juce::int64 v)
    {
        out.writeIntBigEndian (static_cast<int> (v));
        return *this;
    }
    Bytes& raw (const void* data, size_t size)
    {
        out.write (data, size);
        return *this;
    }

    // A failed write fails the test through ASSERT_TRUE. That assertion returns only from save, so
    // the caller carries on.
    void save (const juce::File& file) const { ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize())); }
};

// A WAV file with a hand-written "fmt " chunk: the formats JUCE's writer never makes.
void writeWavWithFormat (const juce::File& file, const Bytes& fmt, const void* data, size_t size)
{
    Bytes b;
    // RIFF size = 4 ("WAVE") + 8 (fmt header) + fmt size + 8 (data header) + data size. For a
    // 101-frame float64 file: 4 + 8 + 16 + 8 + 1616 = 1652.
    b.id ("RIFF").u32 (4 + 8 + static_cast<juce::int64> (fmt.out.getDataSize()) + 8 + static_cast<juce::int64> (size)).id ("WAVE");
    // With a 16-byte fmt chunk, the "data" size field lands at byte offset 12 + 8 + 16 + 4 = 40.
    // The refusal test patches that offset.
    b.id ("fmt ").u32 (static_cast<juce::int64> (fmt.out.getDataSize())).raw (fmt.out.getData(), fmt.out.getDataSize());
    b.id ("data").u32 (static_cast<juce::int64> (size)).raw (data, size);
    b.save (file);
}

// The ramp -1 .. 1 that the hand-made files hold, frame f of n, channel c.
double ramp (int f, int n, int c)
{
    // Channel 0 rises from -1 at f = 0 to 1 at f = n - 1. Channel 1 is scaled by -0.5, so it falls
    // from 0.5 to -0.5. With n = 101, frame 50 is exactly 0.
    return (2.0 * f / (n - 1) - 1.0) * (c == 0 ? 1.0 : -0.5);
}

void writeFloat64Wav (const juce::File& file, int frames)
{
    Bytes fmt;
    // WAV fields in order: format tag 3 (IEEE float), 2 channels, 48000 Hz, byte rate 48000 * 16,
    // block align 16 (two 8-byte samples), 64 bits.
    fmt.u16 (3).u16 (2).u32 (48000).u32 (48000 * 16).u16 (16).u16 (64);
    juce::MemoryOutputStream data;
    // Samples are interleaved by frame, and JUCE's writeDouble stores them little-endian.
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < 2; ++c)
            data.writeDouble (ramp (f, frames, c));
    writeWavWithFormat (file, fmt, data.getData(), data.getDataSize());
}

void writeExtensible24BitWav (const juce::File& file, int frames)
{
    Bytes fmt;
    // Extensible header: tag 0xFFFE, 2 channels, 44100 Hz, byte rate 44100 * 6, block align 6, 24
    // bits, then 22 extension bytes. Those are the valid bits (24), the channel mask (3) and the
    // 16 bytes appended next, for a 40-byte fmt chunk.
    fmt.u16 (0xFFFE).u16 (2).u32 (44100).u32 (44100 * 6).u16 (6).u16 (24).u16 (22).u16 (24).u32 (3);
    const unsigned char pcm[16] = { 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
    fmt.raw (pcm, 16);
    juce::MemoryOutputStream data;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < 2; ++c)
        {
            // Scales to the 24-bit range and writes the three low bytes of the int, lowest first.
            // For example, -1 gives -8388607, stored as 01 00 80.
            const auto v = static_cast<int> (std::lround (ramp (f, frames, c) * 8388607.0));
            data.writeByte (static_cast<char> (v & 0xff));
            data.writeByte (static_cast<char> ((v >> 8) & 0xff));
            data.writeByte (static_cast<char> ((v >> 16) & 0xff));
        }
    writeWavWithFormat (file, fmt, data.getData(), data.getDataSize());
}

// AIFF-C with the given compression; 'sowt' is little-endian 16-bit PCM.
void writeAifc (const juce::File& file, const char* compression, int frames)
{
    // writeShort is little-endian, which matches 'sowt'. For 'ulaw' the same PCM bytes are only
    // mislabelled, because that file exists to be refused.
    juce::MemoryOutputStream data;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < 2; ++c)
            data.writeShort (static_cast<short> (std::lround (ramp (f, frames, c) * 32767.0)));

    const unsigned char rate44100[10] = { 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 };
    Bytes b;
    // SSND body = 8 bytes (offset and block size, both 0) + the samples.
    const auto ssnd = 8 + static_cast<juce::int64> (data.getDataSize());
    // FORM size = 4 ("AIFC") + 12 (FVER chunk) + 8 (COMM header) + 24 (COMM body) + 8 (SSND
    // header) + the SSND body.
    b.id ("FORM").u32be (4 + 12 + 8 + 24 + 8 + ssnd).id ("AIFC");
    b.id ("FVER").u32be (4).u32be (0xA2805140);
    // COMM body of 24 bytes: channels 2, frame count 4, bits 2, rate 10, compression 4, and an
    // empty Pascal name padded to 2.
    b.id ("COMM").u32be (24).u16be (2).u32be (frames).u16be (16).raw (rate44100, 10).id (compression).u16be (0);
    b.id ("SSND").u32be (ssnd).u32be (0).u32be (0).raw (data.getData(), data.getDataSize());
    b.save (file);
}

void truncate (const juce::File& file, double keep)
{
    auto data = contents (file);
    // Keeps the first `keep` fraction of the bytes, rounded down, so the header stays while the
    // audio ends early.
    data.setSize (static_cast<size_t> (static_cast<double> (data.getSize()) * keep));
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}

std::optional<vrender::InputAudio> open (const juce::File& file, vrender::Status& status)
{
    return vrender::openAudioFile (file, status);
}

juce::AudioBuffer<float> readAll (vrender::InputAudio& input)
{
    // Sizes the buffer to the whole length the reader reports. It reads from sample 0, taking the
    // reader's left and right channels.
    juce::AudioBuffer<float> buffer (static_cast<int> (input.reader->numChannels), static_cast<int> (input.reader->lengthInSamples));
    input.reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

// The system's MP3 encoder (Debian's lame, installed by scripts/setup.sh), with options.
bool encodeMp3 (const juce::File& wav, const juce::File& mp3, const juce::StringArray& options = { "-b", "192" })
{
    // --add-id3v2 puts an ID3v2 tag in front of the audio, so the reader has to get past it to
    // find the first frame.
    juce::StringArray command { "lame", "--quiet", "--tt", "Test tone", "--add-id3v2" };
    command.addArray (options);
    command.addArray ({ wav.getFullPathName(), mp3.getFullPathName() });
    juce::ChildProcess lame;
    // Fails without waiting when the encoder cannot be launched, for instance when it is not
    // installed.
    if (! lame.start (command))
        return false;
    lame.waitForProcessToFinish (60000);
    // Success needs both a zero exit code and the output file on disk.
    return lame.getExitCode() == 0 && mp3.existsAsFile();
}

// The lag (within +-range samples) at which `decoded` best matches `source`, by cross-correlation.
int bestLag (const juce::AudioBuffer<float>& source, const juce::AudioBuffer<float>& decoded, int range)
{
    // Starts far below any real sum, so the first lag tried always becomes the first best.
    int best = 0;
    double bestSum = -1.0e30;
    for (int lag = -range; lag <= range; ++lag)
    {
        double sum = 0.0;
        // Uses only channel 0. Starting at max(0, -lag) keeps i + lag from going negative, and the
        // bounds limit the sum to where the two buffers overlap.
        for (int i = std::max (0, -lag); i < source.getNumSamples() && i + lag < decoded.getNumSamples(); ++i)
            sum += double (source.getSample (0, i)) * decoded.getSample (0, i + lag);
        // A strict comparison, so on a tie the most negative lag keeps the win.
        if (sum > bestSum)
            std::tie (best, bestSum) = std::pair { lag, sum };
    }
    return best;
}

class AudioInputTest : public TempDirTest
{};
} // namespace

// Each file is written in one format and named with another format's extension, or with none, so
// only its content can identify it.
TEST_F (AudioInputTest, JudgesTheTypeByTheContentNotTheName)
{
    const auto signal = testSignal (2, 4000, 44100.0);

    struct Case
    {
        const char* name;
        const char* writtenAs;
        int bits;
        vrender::ContentType type;
        const char* format;
    };

    const Case cases[] = {
        { "wav-named.flac", "wav", 24, vrender::ContentType::wav, "WAV, 24-bit" },
        { "flac-named.wav", "flac", 16, vrender::ContentType::flac, "FLAC, 16-bit" },
        { "aiff-named.ogg", "aiff", 24, vrender::ContentType::aiff, "AIFF, 24-bit" },
        { "ogg-named.aif", "ogg", 16, vrender::ContentType::oggVorbis, "Ogg Vorbis" },
        { "no-extension", "wav", 32, vrender::ContentType::wav, "WAV, 32-bit float" },
    };

    for (const auto& c : cases)
    {
        writeAudio (file (c.name), signal, 44100.0, c.bits, c.writtenAs);
        vrender::Status status;
        auto input = open (file (c.name), status);
        ASSERT_TRUE (input.has_value()) << c.name << ": " << status.message;
        EXPECT_EQ (input->type, c.type) << c.name;
        EXPECT_EQ (input->format, c.format) << c.name;
        // Every case was written from the same two-channel, 44.1 kHz signal, so any other channel
        // count or rate means the header was misread.
        EXPECT_EQ (input->reader->numChannels, 2u) << c.name;
        EXPECT_EQ (input->reader->sampleRate, 44100.0) << c.name;

        // A whole render through it: the renderer takes it whatever its name.
        const auto result = render ({ path (c.name), path ("out.wav"), "-q" });
        ASSERT_TRUE (result.status.ok()) << c.name << ": " << result.status.message;
        // 4000 is the length of the signal written, so the render lost and added nothing.
        EXPECT_EQ (result.report.numSamples, 4000) << c.name;
    }
}

TEST_F (AudioInputTest, ReadsTheWavAndAiffVariantsJuceDoesNotWrite)
{
    // An odd count puts frame 50 exactly at the ramp's zero.
    constexpr int frames = 101;
    writeFloat64Wav (file ("double.wav"), frames);
    writeExtensible24BitWav (file ("extensible.wav"), frames);
    writeAifc (file ("little-endian.aifc"), "sowt", frames);
    {
        // Metadata after the audio, as many writers put it: a chunk, not uncounted audio.
        writeFloat64Wav (file ("metadata-last.wav"), frames);
        Bytes tail;
        // LIST size = 4 ("INFO") + 8 (ISFT header) + 6 (payload).
        tail.id ("LIST").u32 (4 + 8 + 6).id ("INFO").id ("ISFT").u32 (6).raw ("tool\0\0", 6);
        juce::FileOutputStream out (file ("metadata-last.wav"));
        ASSERT_TRUE (out.openedOk());
        // Positions at the end, so the tail follows the data chunk. The RIFF size written earlier
        // is left as it was.
        out.setPosition (out.getFile().getSize());
        out.write (tail.out.getData(), tail.out.getDataSize());
    }

    struct Case
    {
        const char* name;
        const char* format;
        float tolerance; // against the ramp written: the stored precision (two steps of it)
    };

    const Case cases[] = {
        { "double.wav", "WAV, 64-bit float", 0.0f },
        { "metadata-last.wav", "WAV, 64-bit float", 0.0f },
        { "extensible.wav", "WAV, 24-bit", 2.0f / 8388607.0f },
        { "little-endian.aifc", "AIFF-C, 16-bit", 2.0f / 32767.0f },
    };

    for (const auto& c : cases)
    {
        vrender::Status status;
        auto input = open (file (c.name), status);
        ASSERT_TRUE (input.has_value()) << c.name << ": " << status.message;
        EXPECT_EQ (input->format, c.format) << c.name;
        // The appended LIST chunk must not add frames, so metadata-last.wav has to report exactly
        // 101 as well.
        ASSERT_EQ (input->reader->lengthInSamples, frames) << c.name;

        const auto buffer = readAll (*input);
        for (int ch = 0; ch < 2; ++ch)
            for (int f = 0; f < frames; ++f)
            {
                // For the 64-bit files, a reader that rounds each double to float matches exactly.
                // The integer formats allow two steps of their stored precision.
                const auto expected = static_cast<float> (ramp (f, frames, ch)); // doubles round to the nearest float
                if (c.tolerance == 0.0f)
                    ASSERT_EQ (buffer.getSample (ch, f), expected) << c.name << " " << ch << " " << f;
                else
                    ASSERT_NEAR (buffer.getSample (ch, f), expected, c.tolerance) << c.name << " " << ch << " " << f;
            }
    }
}

TEST_F (AudioInputTest, ReadsMp3FromTheSystemsEncoder)
{
    const auto wav = file ("tone.wav");
    // One second of a 440 Hz sine at amplitude 0.5, the same in both channels. Its RMS is 0.5 / √2
    // ≈ 0.354.
    juce::AudioBuffer<float> tone (2, 44100);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            tone.setSample (c, i, 0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / 44100.0)));
    writeWav (wav, tone, 44100.0, 16);

    // Named .dat: the content decides.
    const auto mp3 = file ("tone.dat");
    ASSERT_TRUE (encodeMp3 (wav, mp3)) << "the MP3 encoder 'lame' is missing; scripts/setup.sh installs it";

    vrender::Status status;
    auto input = open (mp3, status);
    ASSERT_TRUE (input.has_value()) << status.message;
    EXPECT_EQ (input->type, vrender::ContentType::mp3);
    EXPECT_EQ (input->reader->sampleRate, 44100.0);
    EXPECT_EQ (input->reader->numChannels, 2u);

    // With bypass on, the output is the decoded tone, so its level shows whether the MP3 was read
    // correctly.
    const auto result = render ({ mp3.getFullPathName(), path ("from-mp3.wav"), "--set", "bypass=on" });
    ASSERT_TRUE (result.status.ok()) << result.status.message;
    const auto out = readAudio (file ("from-mp3.wav")).buffer;
    // Measures samples 4000 to 33999 of channel 0, away from both ends of the file. The 0.02
    // margin leaves room for lossy coding.
    EXPECT_NEAR (out.getRMSLevel (0, 4000, 30000), 0.5f / std::sqrt (2.0f), 0.02f); // the tone came through
}

TEST_F (AudioInputTest, Mp3LinesUpWithTheAudioThatWasEncoded)
{
    // lame delays the audio by 576 samples and pads the end to whole frames; the decoder
    // adds 529 more. Where the file records the delay and padding, both are removed.
    struct Case
    {
        const char* label;
        int channels;
        double rate;
        int samples;
        juce::StringArray lameOptions;
        bool recordsPadding;
    };
    const Case cases[] = {
        { "stereo, 44.1 kHz", 2, 44100.0, 44100, { "-b", "192" }, true },
        { "mono, 48 kHz, an odd length", 1, 48000.0, 48800, { "-b", "128" }, true },
        { "stereo, 22.05 kHz (MPEG-2: frames of 576 samples)", 2, 22050.0, 22050, { "-b", "64" }, true },
        { "no LAME tag (lame -t)", 2, 44100.0, 44100, { "-b", "192", "-t" }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto signal = testSignal (c.channels, c.samples, c.rate);
        // Clicks fall every 7919 samples from sample 3000. At 44100 samples that gives 3000,
        // 10919, 18838, 26757, 34676 and 42595.
        for (int click = 3000; click < c.samples; click += 7919) // sharp edges make the alignment unambiguous
            for (int ch = 0; ch < c.channels; ++ch)
                signal.setSample (ch, click, 0.9f);
        writeWav (file ("source.wav"), signal, c.rate, 16);
        ASSERT_TRUE (encodeMp3 (file ("source.wav"), file ("encoded.mp3"), c.lameOptions));
        // Read back from the 16-bit file, so the reference holds the quantised samples the encoder
        // saw.
        const auto source = readAudio (file ("source.wav")).buffer;

        vrender::Status status;
        auto input = open (file ("encoded.mp3"), status);
        ASSERT_TRUE (input.has_value()) << status.message;
        const auto decoded = readAll (*input);

        // What JUCE's decoder gives, untrimmed, for comparison.
        juce::FileInputStream stream (file ("encoded.mp3"));
        // The reader owns its own stream (the true), separate from `stream`, which readMp3Padding
        // reads.
        std::unique_ptr<juce::AudioFormatReader> plain (
            juce::MP3AudioFormat().createReaderFor (new juce::FileInputStream (file ("encoded.mp3")), true));
        ASSERT_NE (plain, nullptr);
        const auto padding = vrender::readMp3Padding (stream);

        if (c.recordsPadding)
        {
            ASSERT_TRUE (padding.has_value());
            EXPECT_EQ (padding->encoderDelay, 576);
            EXPECT_EQ (input->reader->lengthInSamples, c.samples);
            // A best lag of 0 within ±40 samples means the trimmed audio lines up with the source.
            EXPECT_EQ (bestLag (source, decoded, 40), 0);
            EXPECT_TRUE (input->format.contains ("encoder delay 576 and padding")) << input->format;

            // The very samples the decoder gives, moved: nothing else changes.
            const int skip = padding->encoderDelay + vrender::kMp3DecoderDelay;
            juce::AudioBuffer<float> untrimmed (c.channels, skip + c.samples);
            plain->read (&untrimmed, 0, untrimmed.getNumSamples(), 0, true, true);
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < c.samples; ++i)
                    ASSERT_EQ (decoded.getSample (ch, i), untrimmed.getSample (ch, skip + i)) << ch << " " << i;
        }
        else
        {
            EXPECT_FALSE (padding.has_value());
            EXPECT_EQ (input->reader->lengthInSamples, plain->lengthInSamples);
            // Untrimmed audio trails the source by 576 + 529 = 1105 samples, inside the ±1200
            // range searched.
            EXPECT_EQ (bestLag (source, decoded, 1200), 576 + vrender::kMp3DecoderDelay);
            EXPECT_TRUE (input->format.contains ("no encoder delay recorded: read as decoded")) << input->format;
        }
    }
}

TEST_F (AudioInputTest, RefusalsSayWhatTheFileIsAndWhy)
{
    const auto signal = testSignal (2, 48000, 48000.0);

    file ("empty.wav").create();
    file ("notes.wav").replaceWithText ("These are my notes about the mix.\n");
    // Starts like a PNG image but carries a .wav name, so the message has to name what it really
    // is.
    Bytes().id ("\x89PNG").u32 (0x0a1a0a0d).u32 (0).save (file ("picture.wav"));
    Bytes().u32 (0x20000000).id ("ftyp").id ("M4A ").u32 (0).save (file ("song.m4a"));
    {
        Bytes opus;
        opus.id ("OggS").u16 (0x0200).u32 (0).u32 (0).u32 (1).u32 (0).u32 (0);
        opus.out.writeByte (1);
        opus.out.writeByte (19);
        opus.id ("Opus").id ("Head").u32 (0).u32 (0).u32 (0);
        opus.save (file ("voice.ogg"));
    }
    {
        Bytes fmt;
        // A mono IMA ADPCM format header with 256 zero bytes of data. The reader recognises the
        // tag and refuses it.
        fmt.u16 (0x11).u16 (1).u32 (8000).u32 (4055).u16 (256).u16 (4).u16 (2).u16 (505);
        const char data[256] {};
        writeWavWithFormat (file ("adpcm.wav"), fmt, data, sizeof data);
    }
    // Refused from the COMM chunk's compression alone, whatever the samples hold.
    writeAifc (file ("ulaw.aifc"), "ulaw", 100);
    {
        Bytes fmt; // written to a pipe: the data size is the placeholder 0xFFFFFFFF
        fmt.u16 (1).u16 (1).u32 (8000).u32 (16000).u16 (2).u16 (16);
        const char data[400] {};
        writeWavWithFormat (file ("streamed.wav"), fmt, data, sizeof data);
        auto bytes = contents (file ("streamed.wav"));
        // Offset 40 is the "data" size field, as the fmt chunk here is 16 bytes.
        std::memset (static_cast<char*> (bytes.getData()) + 40, 0xff, 4); // the "data" chunk's size
        file ("streamed.wav").replaceWithData (bytes.getData(), bytes.getSize());
    }

    // What a recorder that crashed leaves: audio behind a "data" size it never filled in (0),
    // or one it updated last a while before the end.
    for (const auto& [name, counted] : { std::pair { "crashed-recorder.wav", 0 }, std::pair { "counted-early.wav", 1000 } })
    {
        Bytes fmt;
        fmt.u16 (1).u16 (2).u32 (48000).u32 (192000).u16 (4).u16 (16);
        // One second of 16-bit stereo at 48 kHz: 48000 frames × 4 bytes = 192000 bytes.
        const std::vector<char> audio (48000 * 4, 1);
        writeWavWithFormat (file (name), fmt, audio.data(), audio.size());
        auto bytes = contents (file (name));
        // 1000 samples × 4 bytes = 4000 bytes counted, about 0.021 s, which leaves 192000 - 4000 =
        // 188000 bytes uncounted.
        const juce::uint32 size = static_cast<juce::uint32> (counted * 4);
        // Patches the "data" size at offset 40, like the streamed case above.
        std::memcpy (static_cast<char*> (bytes.getData()) + 40, &size, 4);
        file (name).replaceWithData (bytes.getData(), bytes.getSize());
    }

    // Cut short, as by an interrupted copy: the first part of each file only.
    writeAudio (file ("cut.wav"), signal, 48000.0, 24, "wav");
    // Keeping 10% of the bytes leaves the header whole but about a tenth of the audio, hence
    // "holds only 0.1".
    truncate (file ("cut.wav"), 0.1);
    writeAudio (file ("cut.aiff"), signal, 48000.0, 16, "aiff");
    truncate (file ("cut.aiff"), 0.5);
    writeAudio (file ("cut.flac"), signal, 48000.0, 16, "flac");
    truncate (file ("cut.flac"), 0.6);

    struct Case
    {
        const char* name;
        const char* said; // must appear in the message
    };

    const Case cases[] = {
        { "empty.wav", "empty" },
        { "notes.wav", "a text file" },
        { "picture.wav", "a PNG image" },
        { "song.m4a", "MPEG-4" },
        { "voice.ogg", "Opus" },
        { "adpcm.wav", "IMA ADPCM" },
        { "ulaw.aifc", "'ulaw' compression" },
        { "cut.wav", "cut short: its header announces 1.000 s" },
        { "cut.aiff", "cut short" },
        { "cut.flac", "cut short" },
        { "streamed.wav", "gives no length" },
        { "crashed-recorder.wav",
          "counts 0.000 s of audio (0 samples) but which holds 192000 more bytes of audio after it "
          "(about 1.000 s); the program that wrote it probably stopped before finishing it. "
          "Let a tool rewrite it, e.g. sox --ignore-length" },
        { "counted-early.wav", "counts 0.021 s of audio (1000 samples) but which holds 188000 more bytes" },
        { "missing.wav", "no such file" },
    };

    // Each refusal must give no input, use the I/O exit code, name the file and its reason, and
    // stay on one line. missing.wav is never created.
    for (const auto& c : cases)
    {
        vrender::Status status;
        EXPECT_FALSE (open (file (c.name), status).has_value()) << c.name;
        EXPECT_EQ (status.exitCode, vrender::kExitIo) << c.name;
        EXPECT_TRUE (status.message.contains (c.said)) << c.name << " -> " << status.message;
        EXPECT_TRUE (status.message.contains (c.name)) << c.name << " -> " << status.message;
        EXPECT_FALSE (status.message.containsChar ('\n')) << c.name;
    }

    // The numbers of a cut WAV: what its header announces against what it holds.
    vrender::Status status;
    open (file ("cut.wav"), status);
    EXPECT_TRUE (status.message.contains ("48000 samples")) << status.message;
    EXPECT_TRUE (status.message.contains ("holds only 0.1")) << status.message;
}

// Only needs the calls to return: a crash or a hang fails the test, while the results of the
// damaged inputs go unchecked.
TEST_F (AudioInputTest, TheFuzzEntryPointTakesAnyBytes)
{
    writeAudio (file ("good.flac"), testSignal (1, 3000, 44100.0), 44100.0, 16, "flac");
    const auto good = contents (file ("good.flac"));
    EXPECT_TRUE (vrender::readAudioFromMemory (good.getData(), good.getSize()).ok());

    // Headers that lie about their length, damaged bytes, nothing at all: refused, never a hang.
    juce::Random random (3);
    for (int round = 0; round < 40; ++round)
    {
        auto bytes = good;
        // Keeps a random prefix shorter than the file, 0 included, then flips up to four single
        // bits inside it.
        const auto cut = static_cast<size_t> (random.nextInt (static_cast<int> (bytes.getSize())));
        bytes.setSize (cut);
        for (int flips = 0; flips < 4 && cut > 0; ++flips)
            static_cast<char*> (bytes.getData())[random.nextInt (static_cast<int> (cut))] ^= static_cast<char> (1 << random.nextInt (8));
        vrender::readAudioFromMemory (bytes.getData(), bytes.getSize());
    }

    const char riffLie[] = "RIFF\xff\xff\xff\x7fWAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xac\0\0\x10\xb1\x02\0\x04\0\x10\0data\xff\xff\xff\x7f";
    // sizeof - 1 leaves out the string literal's terminating zero.
    const auto refused = vrender::readAudioFromMemory (riffLie, sizeof riffLie - 1);
    EXPECT_FALSE (refused.ok());
    EXPECT_TRUE (refused.message.contains ("cut short")) << refused.message;
    // A null pointer with size 0 has to be refused like any other empty input.
    EXPECT_FALSE (vrender::readAudioFromMemory (nullptr, 0).ok());
}
