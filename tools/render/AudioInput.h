#pragma once

// Opening an input for rendering. The type is judged from the content, never the
// name; the header is checked against what the file really holds; and every
// refusal says what the file is and why it cannot be read.

#include "tools/render/FileSignature.h"
#include "tools/render/Status.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <optional>

namespace vrender
{

struct InputAudio
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    ContentType type = ContentType::unknown;
    /** "WAV, 24-bit", "AIFF-C, 32-bit float", "FLAC, 16-bit", "Ogg Vorbis", "MP3". */
    juce::String format;
};

/** Returns a new stream on the input, positioned at its start; called once or twice. */
using StreamOpener = std::function<std::unique_ptr<juce::InputStream>()>;

/** Opens the audio that `open` gives access to. `name` names the input in messages
    ("input 'NAME': ..."). Returns nothing, with an I/O status, for anything that cannot
    be rendered as it is: not audio, an unsupported codec, a damaged header, or a file
    that ends before its header says (a truncated copy is refused rather than padded
    with silence). */
std::optional<InputAudio> openAudio (const StreamOpener& open, const juce::String& name, Status& status);

/** openAudio on a file, after checking that it exists and can be read. */
std::optional<InputAudio> openAudioFile (const juce::File& file, Status& status);

/** Opens audio held in memory and reads every sample of it, in the renderer's block
    size, exactly as a render does. The entry point for fuzzing the renderer's file
    reading: any bytes give a status, never a crash or a hang. */
Status readAudioFromMemory (const void* data, size_t size);

} // namespace vrender
