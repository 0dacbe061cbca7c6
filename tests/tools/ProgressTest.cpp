// The progress display: what its bars say, and that without a terminal it prints
// the messages and nothing else.

#include "tools/render/Progress.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
// Checks ProgressDisplay: the bar text for a single file and for the whole run, its time-left
// clock, and that with streams that are not terminals nothing reaches the bar stream while
// messages still pass through. contentsOf flushes a stream, rewinds it and reads the whole of it
// back.
juce::String contentsOf (std::FILE* stream)
{
    std::fflush (stream);
    std::rewind (stream);
    juce::MemoryOutputStream text;
    char buffer[256];
    for (size_t n; (n = std::fread (buffer, 1, sizeof buffer, stream)) > 0;)
        text.write (buffer, n);
    return text.toString();
}
} // namespace

TEST (Progress, BarsShowEachFileAndTheWhole)
{
    // Each of the three files is given 100 when it starts, matching the 300 passed last. File 0 is
    // a quarter done.
    vrender::ProgressDisplay display (stdout, stderr, false, 2, 3, 300.0);
    display.fileStarted (0, "drums/kick.wav", 100.0);
    display.fileProgress (0, 250, 1000);
    display.fileStarted (1, "bass.wav", 100.0);
    display.fileProgress (1, 1000, 1000);
    display.fileFinished (1, false, 100.0);

    const auto lines = display.barLines (100);
    ASSERT_EQ (lines.size(), 2) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].contains ("drums/kick.wav")) << lines[0];
    EXPECT_TRUE (lines[0].contains (" 25%")) << lines[0];
    EXPECT_TRUE (lines[0].contains ("left")) << lines[0];
    EXPECT_TRUE (lines[1].contains ("all 3 files")) << lines[1];
    EXPECT_TRUE (lines[1].contains (" 41%")) << lines[1]; // (100 + 0.25 * 100) of 300
    EXPECT_TRUE (lines[1].contains ("1 done, 1 failed")) << lines[1];

    // At 40 columns every line must be shorter than 40 characters.
    for (const auto& line : display.barLines (40))
        EXPECT_LT (line.length(), 40) << line;
}

TEST (Progress, TimeLeftReadsAsAClock)
{
    // -1 shows as unknown, 0.2 s rounds up to 0:01, and 3725 s is 1 h 2 min 5 s.
    const std::pair<double, const char*> cases[] = {
        { -1.0, "--:--" }, { 0.2, "0:01" }, { 5.0, "0:05" }, { 65.0, "1:05" }, { 3725.0, "1:02:05" }
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (vrender::ProgressDisplay::formatTimeLeft (seconds), text) << seconds;
}

TEST (Progress, WithoutATerminalOnlyMessagesArePrinted)
{
    std::FILE* bars = std::tmpfile();
    std::FILE* messages = std::tmpfile();
    ASSERT_NE (bars, nullptr);
    ASSERT_NE (messages, nullptr);

    {
        vrender::ProgressDisplay display (bars, messages, false, 1, 2, 2.0);
        display.fileStarted (0, "a.wav", 1.0);
        display.fileProgress (0, 5, 10);
        // Even a forced redraw must write nothing to the bar stream here.
        display.redraw (true);
        display.message ("vantrel-render: b.wav: the file is empty");
        display.finish();
    }

    // Both streams are read after the display's scope has ended, so anything written when it is
    // destroyed is included.
    EXPECT_EQ (contentsOf (bars), "");
    EXPECT_EQ (contentsOf (messages), "vantrel-render: b.wav: the file is empty\n");
    std::fclose (bars);
    std::fclose (messages);
}
