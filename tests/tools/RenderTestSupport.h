#pragma once

// Shared pieces of the renderer's tests: test material, small audio files written
// and read back, and a temporary folder per test.

#include "tools/render/Options.h"
#include "support/TestSignals.h"
#include "tools/render/Renderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace rendertest
{

/** The renderer's test material: drum-like, with channels that differ. */
inline juce::AudioBuffer<float> testSignal (int channels, int samples, double rate)
{
    return testing_support::drumLoop (channels, samples, rate);
}

/** Writes the buffer with one of JUCE's writers ("wav", "aiff", "flac", "ogg"). */
inline void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int bits = 32,
                        const juce::String& type = "wav")
{
    file.deleteFile();
    std::unique_ptr<juce::AudioFormat> format;
    if (type == "wav")
        format = std::make_unique<juce::WavAudioFormat>();
    else if (type == "aiff")
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (type == "flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::OggVorbisAudioFormat>();

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), rate, static_cast<unsigned> (buffer.getNumChannels()), bits, {}, type == "ogg" ? 6 : 0));
    ASSERT_NE (writer, nullptr) << type;
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
}

inline void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int bits = 32)
{
    writeAudio (file, buffer, rate, bits, "wav");
}

struct Audio
{
    double rate = 0.0;
    unsigned bits = 0;
    bool isFloat = false;
    juce::AudioBuffer<float> buffer;
};

/** Reads any file JUCE's readers take (by trying each), or nothing. */
inline Audio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file.createInputStream()));
    Audio audio;
    if (reader == nullptr)
        return audio;

    audio.rate = reader->sampleRate;
    audio.bits = reader->bitsPerSample;
    audio.isFloat = reader->usesFloatingPointData;
    audio.buffer.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&audio.buffer, 0, audio.buffer.getNumSamples(), 0, true, true);
    return audio;
}

inline juce::MemoryBlock contents (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

/** The entries below a folder (hidden ones included) by their paths below it, sorted:
    files, or with `types` also folders. */
inline juce::StringArray entriesBelow (const juce::File& folder, int types = juce::File::findFiles)
{
    juce::StringArray list;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", types))
        list.add (entry.getFile().getRelativePathFrom (folder));
    list.sort (false);
    return list;
}

/** Starts the vantrel-render command with its output and errors going to two files;
    returns its process id (-1 when it cannot be started). */
inline pid_t startRenderer (const juce::StringArray& arguments, const juce::File& out, const juce::File& err)
{
    std::vector<std::string> storage { VANTREL_RENDER_BINARY };
    for (const auto& argument : arguments)
        storage.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, out.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, 2, err.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int error = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    return error == 0 ? pid : -1;
}

/** What the command printed, apart, and how it ended. */
struct CommandRun
{
    int exitCode = -1; // -1 when it did not end normally
    juce::String out, err;
};

/** Runs the vantrel-render command to its end; `scratch` holds its output files meanwhile. */
inline CommandRun runRenderer (const juce::StringArray& arguments, const juce::File& scratch)
{
    const auto outFile = scratch.getChildFile ("command-stdout.txt");
    const auto errFile = scratch.getChildFile ("command-stderr.txt");
    CommandRun run;
    int status = 0;
    if (const auto pid = startRenderer (arguments, outFile, errFile); pid > 0 && ::waitpid (pid, &status, 0) == pid && WIFEXITED (status))
        run.exitCode = WEXITSTATUS (status);
    run.out = outFile.loadFileAsString();
    run.err = errFile.loadFileAsString();
    outFile.deleteFile();
    errFile.deleteFile();
    return run;
}

/** A fresh folder per test, removed afterwards. */
class TempDirTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp picks the name and creates the folder in one step: tests run as
        // parallel processes, and a name merely checked to be free can be taken by
        // another process before this one creates it (and then deletes it under the other).
        auto path = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("vantrel-render-test-XXXXXX")
                        .getFullPathName()
                        .toStdString();
        ASSERT_NE (::mkdtemp (path.data()), nullptr) << path;
        dir = juce::File (path);
    }

    void TearDown() override { dir.deleteRecursively(); }

    juce::String path (const char* name) const { return dir.getChildFile (name).getFullPathName(); }
    juce::File file (const char* name) const { return dir.getChildFile (name); }

    static vrender::RenderResult render (const juce::StringArray& arguments)
    {
        const auto parsed = vrender::parseArguments (arguments);
        if (! parsed.status.ok())
            return { parsed.status, {}, {} };
        return vrender::renderFile (parsed.options);
    }

    juce::File dir;
};

} // namespace rendertest
