// Ctrl-C and SIGTERM sent to the running command: it stops, removes every partial
// file and every folder it made, leaves existing files alone, says "interrupted"
// and exits with 128 + the signal (130, 143), as shells expect.

#include "RenderTestSupport.h"

#include <csignal>
#include <sys/wait.h>
#include <thread>

using namespace rendertest;

namespace
{
bool holdsPartialFile (const juce::File& folder)
{
    return ! folder.findChildFiles (juce::File::findFiles, false, "*.partial-*").isEmpty();
}

struct InterruptCase
{
    const char* label;
    int signalNumber;
    juce::StringArray arguments;
    const char* busyFolder; // where the partial file shows that rendering has begun
    juce::StringArray filesAfter;
    juce::String message;
};

class InterruptionTest : public TempDirTest
{};
} // namespace

TEST_F (InterruptionTest, ASignalStopsTheRunRemovesWhatItHadNotFinishedAndEndsWithItsExitCode)
{
    // Two minutes of mono written as Ogg Vorbis take the renderer most of a second:
    // time enough to catch it rendering.
    ASSERT_TRUE (file ("in").createDirectory());
    writeAudio (file ("in/long.wav"), testSignal (1, 120 * 48000, 48000.0), 48000.0, 16);
    writeAudio (file ("in/short.wav"), testSignal (1, 48000, 48000.0), 48000.0, 16);

    const std::vector<InterruptCase> cases {
        { "one file, Ctrl-C",
          SIGINT,
          { path ("in/long.wav"), path ("earlier.ogg") },
          ".",
          { "earlier.ogg", "in", "in/long.wav", "in/short.wav" },
          "interrupted (SIGINT): '" + path ("earlier.ogg") + "' was not written (the file there is unchanged)" },
        { "a batch into a new folder, SIGTERM",
          SIGTERM,
          { path ("in"), "-o", path ("results/new"), "-j", "1", "--format", "ogg" },
          "results/new",
          { "earlier.ogg", "in", "in/long.wav", "in/short.wav" },
          "interrupted (SIGTERM): 0 of 2 files finished; nothing unfinished was written" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        file ("earlier.ogg").replaceWithText ("an earlier render");

        const auto pid = startRenderer (c.arguments, file ("stdout.txt"), file ("stderr.txt"));
        ASSERT_GT (pid, 0);

        // Signal it as soon as it writes.
        int status = 0;
        bool exitedEarly = false;
        const auto busy = file (c.busyFolder);
        for (int waited = 0; ! holdsPartialFile (busy) && waited < 30000; ++waited)
        {
            if (::waitpid (pid, &status, WNOHANG) == pid)
            {
                exitedEarly = true;
                break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        ASSERT_FALSE (exitedEarly) << "the renderer ended before it was signalled:\n" << file ("stderr.txt").loadFileAsString();
        ASSERT_EQ (::kill (pid, c.signalNumber), 0);
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);

        const auto errors = file ("stderr.txt").loadFileAsString();
        ASSERT_TRUE (WIFEXITED (status)) << "ended by the signal itself, without cleaning up\n" << errors;
        EXPECT_EQ (WEXITSTATUS (status), 128 + c.signalNumber) << errors;
        EXPECT_TRUE (errors.contains (c.message)) << errors;

        file ("stdout.txt").deleteFile();
        file ("stderr.txt").deleteFile();
        EXPECT_EQ (entriesBelow (dir, juce::File::findFilesAndDirectories), c.filesAfter);
        EXPECT_EQ (file ("earlier.ogg").loadFileAsString(), "an earlier render");
    }
}
