/*
 * Asks libFLAC's stream decoder, fed through callbacks that read a juce::InputStream, whether the
 * announced last sample can be reached. Client carries the stream and takes STREAMINFO's sample
 * count from onMetadata. The write and error callbacks discard everything, so only the results of
 * the metadata pass and of the seek count. The decoder must be initialised and read to the end of
 * its metadata before the seek.
 */
#include "tools/render/FlacCheck.h"

#include <FLAC/stream_decoder.h>

#include <memory>

namespace vrender
{
namespace
{
    struct Client
    {
        juce::InputStream& stream;
        juce::int64 announced = 0;
    };

    Client& client (void* data)
    {
        return *static_cast<Client*> (data);
    }

    FLAC__StreamDecoderReadStatus onRead (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
    {
        auto& stream = client (data).stream;
        // Capped at 1 MiB per call so that the request fits the int InputStream::read takes; the
        // decoder asks again for the rest.
        const auto wanted = static_cast<int> (std::min<size_t> (*bytes, 1 << 20));
        const int got = stream.read (buffer, wanted);
        *bytes = static_cast<size_t> (std::max (0, got));
        // An empty or failed read ends the stream, with *bytes set to 0.
        return got <= 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    FLAC__StreamDecoderSeekStatus onSeek (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
    {
        return client (data).stream.setPosition (static_cast<juce::int64> (offset)) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                                    : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    FLAC__StreamDecoderTellStatus onTell (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
    {
        *offset = static_cast<FLAC__uint64> (client (data).stream.getPosition());
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    FLAC__StreamDecoderLengthStatus onLength (const FLAC__StreamDecoder*, FLAC__uint64* length, void* data)
    {
        const auto total = client (data).stream.getTotalLength();
        // A stream that cannot tell its length makes the decoder do without one.
        if (total < 0)
            return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
        *length = static_cast<FLAC__uint64> (total);
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    FLAC__bool onEof (const FLAC__StreamDecoder*, void* data)
    {
        return client (data).stream.isExhausted();
    }

    FLAC__StreamDecoderWriteStatus onWrite (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
    {
        // The decoded audio is not needed, only whether decoding succeeds.
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    void onMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
    {
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
            client (data).announced = static_cast<juce::int64> (metadata->data.stream_info.total_samples);
    }

    void onError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    struct DecoderDeleter
    {
        // Frees the decoder on every return path, including the early ones before init.
        void operator() (FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete (decoder); }
    };
} // namespace

FlacCompleteness checkFlacCompleteness (juce::InputStream& stream)
{
    FlacCompleteness result;
    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder (FLAC__stream_decoder_new());
    if (decoder == nullptr)
        return result;

    Client data { stream };
    // Decoding starts at the file's first byte, wherever the caller left the stream.
    stream.setPosition (0);

    if (FLAC__stream_decoder_init_stream (decoder.get(), onRead, onSeek, onTell, onLength, onEof, onWrite, onMetadata, onError, &data)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return result;

    // `announced` stays 0 when no STREAMINFO arrives or it gives 0 total samples, and then no seek
    // is tried.
    result.readable = FLAC__stream_decoder_process_until_end_of_metadata (decoder.get()) != 0;
    result.announced = data.announced;

    // Samples count from 0, so 44100 announced samples make the seek target 44099; the seek
    // decodes the frame that holds it, so a file cut short fails here.
    if (result.readable && result.announced > 0)
        result.lastSampleDecodes =
            FLAC__stream_decoder_seek_absolute (decoder.get(), static_cast<FLAC__uint64> (result.announced - 1)) != 0;

    FLAC__stream_decoder_finish (decoder.get());
    return result;
}

} // namespace vrender
