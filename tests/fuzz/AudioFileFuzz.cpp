// The renderer's input reading with arbitrary file contents: the bytes are
// written to a file named after the type their first bytes claim (or, for
// anything else, one of .wav, .aiff, .flac in turn), opened as vantrel-render
// opens its input, and read block by block as it reads them. No crash, no hang,
// no sanitizer report.

#include "FuzzEnvironment.h"

#include "tools/render/AudioFiles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace
{
// One folder for the process's input files, removed at exit.
struct TemporaryFolder
{
    std::filesystem::path path;

    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-fuzz-audio-XXXXXX").string();
        path = ::mkdtemp (pattern.data()) != nullptr ? std::filesystem::path (pattern) : std::filesystem::temp_directory_path();
    }

    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove (path / "input.wav", ignored);
        std::filesystem::remove (path / "input.aiff", ignored);
        std::filesystem::remove (path / "input.flac", ignored);
        std::filesystem::remove (path, ignored);
    }
};

const char* extensionFor (const std::uint8_t* data, std::size_t size)
{
    auto starts = [&] (const char* magic) { return size >= 4 && std::memcmp (data, magic, 4) == 0; };

    if (starts ("RIFF") || starts ("RF64") || starts ("RIFX"))
        return ".wav";
    if (starts ("FORM"))
        return ".aiff";
    if (starts ("fLaC"))
        return ".flac";

    static const char* const cycle[] = { ".wav", ".aiff", ".flac" };
    return cycle[size > 0 ? data[size - 1] % 3 : 0];
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    fuzzing::initialiseJuce();

    if (size > (1u << 20))
        return -1;

    static const TemporaryFolder folder;
    const auto file = juce::File (folder.path.string()).getChildFile (juce::String ("input") + extensionFor (data, size));
    file.replaceWithData (data, size);

    vrender::Status status;
    auto reader = vrender::openAudioFile (file, status);
    if (reader == nullptr)
        return 0;

    // The renderer's own limits before it reads anything.
    const int channels = static_cast<int> (reader->numChannels);
    if ((channels != 1 && channels != 2) || ! (reader->sampleRate >= 1000.0 && reader->sampleRate <= 1.0e6)
        || reader->lengthInSamples < 0)
        return 0;

    // A header may claim hours of audio; a bounded stretch shows how the data is read.
    constexpr int kBlock = 1024;
    const auto length = std::min<juce::int64> (reader->lengthInSamples, 64 * kBlock);
    juce::AudioBuffer<float> buffer (channels, kBlock);

    for (juce::int64 position = 0; position < length; position += kBlock)
    {
        const int n = static_cast<int> (std::min<juce::int64> (kBlock, length - position));
        if (! reader->read (&buffer, 0, n, position, true, true))
            break;
    }

    return 0;
}
