/*
 * Opens an audio input for rendering and refuses, with a message a user can act on, any file whose
 * audio would not come out as the file promises. openAudio identifies the content from a first
 * stream, then hands the opener to a per-format function (PCM, FLAC, or Ogg Vorbis and MP3), which
 * calls it again for fresh streams as it needs them. The resulting reader's declared channels,
 * rate and length are then checked. openAudioFile puts file-system checks in front of this, and
 * readAudioFromMemory decodes a whole buffer to prove it reads; every refusal goes out through the
 * Status argument, prefixed with the input's name.
 */
#include "tools/render/AudioInput.h"

#include "tools/render/FlacCheck.h"
#include "tools/render/Float64WavReader.h"
#include "tools/render/Mp3Padding.h"
#include "tools/render/PcmHeader.h"

#include "shell/NumberText.h"

namespace vrender
{
namespace
{
    const char* const kReadable = "vantrel-render reads WAV, AIFF, FLAC, Ogg Vorbis and MP3";

    // A rate of zero or less gives "0.000 s" instead of dividing by it; 44100 samples at 22050 Hz
    // give "2.000 s".
    juce::String seconds (juce::int64 samples, double rate)
    {
        return zep::formatFixed (rate > 0.0 ? static_cast<double> (samples) / rate : 0.0, 3) + " s";
    }

    // The bit depth comes from the caller (the header's stored bits), not the reader; a 32-bit
    // float reader gives "32-bit float".
    juce::String sampleFormat (const juce::AudioFormatReader& reader, int storedBits)
    {
        return juce::String (storedBits) + "-bit" + (reader.usesFloatingPointData ? " float" : "");
    }

    // The part of a refusal that says the file ends early, with the numbers a user can check.
    juce::String cutShort (const juce::String& what, juce::int64 announced, juce::int64 present, double rate)
    {
        return what + " that is cut short: its header announces " + seconds (announced, rate) + " of audio (" + juce::String (announced)
            + " samples) but the file holds only " + seconds (present, rate) + "; it was probably copied or recorded incompletely";
    }

    // WAV and AIFF: JUCE's readers pad a short file with silence, so the header is
    // checked against the bytes that are really there before the reader is trusted.
    std::optional<InputAudio> openPcm (const StreamOpener& open, const Signature& signature, Status& status)
    {
        const bool wav = signature.type == ContentType::wav;
        // The subject that opens every refusal below, such as "a WAV file", or "an " plus the
        // signature's description for AIFF.
        const auto& what = wav ? juce::String ("a WAV file") : "an " + signature.description + " file";

        auto stream = open();
        if (stream == nullptr)
        {
            status = Status::io ("cannot be read");
            return {};
        }

        // Parsing the header moves the stream on, so it is put back to the start before a reader
        // is given it.
        const auto header = wav ? readWavHeader (*stream) : readAiffHeader (*stream);

        // The checks run from most basic to most specific: a format chunk, then a supported
        // encoding, then an audio chunk, so each message names the first thing that is wrong.
        if (! header.hasFormat)
        {
            status = Status::io (what + " without a format chunk (damaged)");
            return {};
        }
        if (header.unsupported.isNotEmpty())
        {
            status = Status::io (what + " with " + header.unsupported + ", which cannot be read (only PCM and floating-point "
                                 + (wav ? "WAV" : "AIFF") + " can)");
            return {};
        }
        if (! header.hasData)
        {
            status = Status::io (what + " without audio data (no '" + (wav ? "data" : "SSND") + "' chunk)");
            return {};
        }

        InputAudio input;
        input.type = signature.type;
        stream->setPosition (0);

        // 64-bit float WAV goes to Float64WavReader; all other WAV and AIFF go to JUCE's readers,
        // which are told to delete the stream if they cannot open it.
        if (wav && header.isFloat && header.bitsPerSample == 64)
            input.reader = std::make_unique<Float64WavReader> (stream.release(), header);
        else if (wav)
            input.reader.reset (juce::WavAudioFormat().createReaderFor (stream.release(), true));
        else
            input.reader.reset (juce::AiffAudioFormat().createReaderFor (stream.release(), true));

        if (input.reader == nullptr)
        {
            status = Status::io (what + " whose header cannot be read (damaged)");
            return {};
        }

        // What the reader will deliver must be in the file, or the end would be silence.
        if (input.reader->lengthInSamples > header.framesPresent() && header.lengthUnknown)
        {
            status = Status::io (what
                                 + " whose header gives no length (it was written as a stream and never finished); "
                                   "let a tool rewrite it, e.g. sox IN.wav OUT.wav");
            return {};
        }
        // Bytes of audio beyond what the header counts. For example, 88200 such bytes of 16-bit
        // stereo (4 bytes a frame) are 22050 frames, reported as "0.500 s" at 44100 Hz.
        if (header.uncountedBytes > 0)
        {
            const auto uncounted = header.uncountedBytes / header.bytesPerFrame;
            status =
                Status::io (what + " whose header counts " + seconds (header.announcedFrames(), header.sampleRate) + " of audio ("
                            + juce::String (header.announcedFrames()) + " samples) but which holds " + juce::String (header.uncountedBytes)
                            + " more bytes of audio after it (about " + seconds (uncounted, header.sampleRate)
                            + "); the program that wrote it probably stopped before "
                              "finishing it. Let a tool rewrite it, e.g. sox --ignore-length IN.wav OUT.wav");
            return {};
        }
        // This comes after the unknown-length case, so a file written as a stream gets the rewrite
        // advice instead of the generic cut-short message.
        if (input.reader->lengthInSamples > header.framesPresent())
        {
            status = Status::io (cutShort (what, input.reader->lengthInSamples, header.framesPresent(), header.sampleRate));
            return {};
        }

        // The signature's description followed by the sample format, e.g. the description, then ",
        // 24-bit".
        input.format = signature.description + ", " + sampleFormat (*input.reader, header.bitsPerSample);
        return input;
    }

    std::optional<InputAudio> openFlac (const StreamOpener& open, Status& status)
    {
        // A separate stream is used only to check completeness, and it is closed before the
        // decoding stream is opened.
        auto probe = open();
        const auto completeness = probe != nullptr ? checkFlacCompleteness (*probe) : FlacCompleteness {};
        probe.reset();

        if (! completeness.readable)
        {
            status = Status::io ("a FLAC file whose header is damaged");
            return {};
        }

        InputAudio input;
        input.type = ContentType::flac;
        // A fresh stream is opened here because the probe was used up and closed.
        input.reader.reset (juce::FlacAudioFormat().createReaderFor (open().release(), true));

        if (input.reader == nullptr)
        {
            status = Status::io ("a FLAC file that cannot be decoded (damaged)");
            return {};
        }

        // An announced count of zero means the header records no total, so truncation can only be
        // judged when a total is given and its last sample fails to decode.
        if (completeness.announced > 0 && ! completeness.lastSampleDecodes)
        {
            status = Status::io ("a FLAC file that is cut short: its header announces "
                                 + seconds (completeness.announced, input.reader->sampleRate) + " of audio ("
                                 + juce::String (completeness.announced)
                                 + " samples) but the frames at the end are missing or damaged; it was probably copied incompletely");
            return {};
        }

        // E.g. "FLAC, 16-bit".
        input.format = "FLAC, " + juce::String (input.reader->bitsPerSample) + "-bit";
        return input;
    }

    std::optional<InputAudio> openCompressed (const StreamOpener& open, const Signature& signature, Status& status)
    {
        InputAudio input;
        input.type = signature.type;

        // The format starts as the bare description; for MP3, a note on how the start and end were
        // trimmed is appended below.
        input.format = signature.description;

        if (signature.type == ContentType::oggVorbis)
            input.reader.reset (juce::OggVorbisAudioFormat().createReaderFor (open().release(), true));
        else
            input.reader.reset (juce::MP3AudioFormat().createReaderFor (open().release(), true));

        if (input.reader == nullptr)
        {
            status = Status::io (signature.type == ContentType::oggVorbis ? "an Ogg Vorbis file that cannot be decoded (damaged)"
                                                                          : "an MP3 file in which no audio frames can be decoded");
            return {};
        }

        // MP3: without the silence the encoder and the decoder add, where the file records it.
        if (signature.type == ContentType::mp3)
        {
            // The padding is read from its own stream. When it is found, TrimmedReader skips the
            // encoder's delay plus kMp3DecoderDelay samples at the start and limits the length to
            // audioLength().
            const auto probe = open();
            if (const auto padding = probe != nullptr ? readMp3Padding (*probe) : std::nullopt)
            {
                input.reader = std::make_unique<TrimmedReader> (std::move (input.reader), padding->encoderDelay + kMp3DecoderDelay,
                                                                padding->audioLength());
                input.format << ", encoder delay " << padding->encoderDelay << " and padding " << padding->padding << " samples removed";
            }
            else
            {
                input.format << ", no encoder delay recorded: read as decoded (late by the encoder's delay and " << kMp3DecoderDelay
                             << " samples of the decoder's)";
            }
        }

        // The length comes from the last page (Ogg) or a frame count in the first frame or
        // the file size (MP3). A damaged value would render hours of silence: even silence
        // costs these codecs more than a byte per 4096 samples.
        const auto sizer = open();
        // At least one byte, so an unopenable or empty stream still gives a limit of 4096 samples.
        // A 1000-byte file may announce up to 4,096,000 samples, about 92.9 s at 44100 Hz.
        const auto bytes = std::max<juce::int64> (1, sizer != nullptr ? sizer->getTotalLength() : 0);
        if (input.reader->lengthInSamples > bytes * 4096)
        {
            status = Status::io ("an " + signature.description + " file that announces "
                                 + seconds (input.reader->lengthInSamples, input.reader->sampleRate) + " of audio in only "
                                 + juce::String (bytes) + " bytes (damaged)");
            return {};
        }

        return input;
    }

    // Limits that every reader's report must meet before its numbers are used.
    Status checkReader (const InputAudio& input)
    {
        // The rate test is written as a negated range, so a NaN rate fails too; accepted rates run
        // from 1 Hz to 10 MHz inclusive.
        const auto& r = *input.reader;
        if (r.numChannels == 0)
            return Status::io ("declares no channels");
        if (! (r.sampleRate >= 1.0 && r.sampleRate <= 10.0e6))
            return Status::io ("declares a sample rate of " + zep::formatGeneral (r.sampleRate) + " Hz");
        if (r.lengthInSamples < 0)
            return Status::io ("declares a negative length");
        return Status::success();
    }
} // namespace

std::optional<InputAudio> openAudio (const StreamOpener& open, const juce::String& name, Status& status)
{
    // E.g. "input 'take.wav': ", put before every message this function reports.
    const auto prefix = "input '" + name + "': ";
    auto fail = [&] (const Status& problem) -> std::optional<InputAudio> {
        status = Status::io (prefix + problem.message);
        return {};
    };

    // This stream is used only to identify the content, and is closed before a format's opener
    // asks for its own.
    auto first = open();
    if (first == nullptr)
        return fail (Status::io ("cannot be read"));

    const auto signature = identifyContent (*first);
    first.reset();

    std::optional<InputAudio> input;
    Status problem;

    // Empty, foreign and unrecognised content is refused without opening anything more. A foreign
    // type gets the readable formats after "; ", an unknown one gets them in parentheses.
    switch (signature.type)
    {
        case ContentType::empty: return fail (Status::io ("the file is empty"));
        case ContentType::other: return fail (Status::io (signature.description + "; " + kReadable));
        case ContentType::unknown: return fail (Status::io (signature.description + " (" + kReadable + ")"));
        case ContentType::wav:
        case ContentType::aiff: input = openPcm (open, signature, problem); break;
        case ContentType::flac: input = openFlac (open, problem); break;
        case ContentType::oggVorbis:
        case ContentType::mp3: input = openCompressed (open, signature, problem); break;
    }

    if (! input)
        return fail (problem);

    // The reader's complaint follows the description, e.g. "... audio that declares no channels".
    if (auto checked = checkReader (*input); ! checked.ok())
        return fail (Status::io (signature.description + " audio that " + checked.message));

    status = Status::success();
    return input;
}

std::optional<InputAudio> openAudioFile (const juce::File& file, Status& status)
{
    const auto quoted = "'" + file.getFullPathName() + "'";

    // The directory test comes first because a directory also fails existsAsFile, and "no such
    // file" would mislead.
    if (file.isDirectory())
    {
        status = Status::io ("input " + quoted + " is a directory");
        return {};
    }
    if (! file.existsAsFile())
    {
        status = Status::io ("input " + quoted + ": no such file");
        return {};
    }
    if (! file.hasReadAccess())
    {
        status = Status::io ("input " + quoted + ": permission denied");
        return {};
    }

    return openAudio (
        [file]() -> std::unique_ptr<juce::InputStream> {
            auto stream = std::make_unique<juce::FileInputStream> (file);
            return stream->openedOk() ? std::move (stream) : nullptr;
        },
        file.getFullPathName(), status);
}

Status readAudioFromMemory (const void* data, size_t size)
{
    Status status;
    // The stream is built without an internal copy, so data must stay valid until this function
    // returns; the name "memory" appears in every message.
    auto input = openAudio ([data, size] { return std::make_unique<juce::MemoryInputStream> (data, size, false); }, "memory", status);
    if (! input)
        return status;

    auto& reader = *input->reader;
    constexpr int block = 512;
    // At most two channels are decoded into the buffer, 512 frames at a time.
    juce::AudioBuffer<float> buffer (static_cast<int> (std::min (reader.numChannels, 2u)), block);

    // Reads the whole length and discards the samples, so only failures matter. A length of 1300
    // gives blocks of 512, 512 and 276, and a failed read reports the block's starting sample.
    for (juce::int64 position = 0; position < reader.lengthInSamples; position += block)
    {
        const int n = static_cast<int> (std::min<juce::int64> (block, reader.lengthInSamples - position));
        if (! reader.read (&buffer, 0, n, position, true, true))
            return Status::io ("read error at sample " + juce::String (position));
    }

    return Status::success();
}

} // namespace vrender
