#pragma once

// What the renderer shows while it works: one bar per file being rendered and one
// for the whole batch, each with the time left, redrawn in place on a terminal.
// Messages (a file that failed) are printed above the bars. Without a terminal, or
// with --quiet, no bar is drawn and only the messages are printed.

#include <juce_core/juce_core.h>

#include <cstdio>
#include <mutex>
#include <vector>

namespace vrender
{

class ProgressDisplay
{
public:
    /** Bars go to `bars` (when `showBars`), messages to `messages`. `slots` is the number
        of files rendered at once, `files` the number of files and `totalWork` the sum of
        their weights (their sizes in bytes, say): the overall bar moves by weight. */
    ProgressDisplay (std::FILE* bars, std::FILE* messages, bool showBars, int slots, int files, double totalWork);
    ~ProgressDisplay();

    // Thread-safe; called by the rendering threads.
    void fileStarted (int slot, const juce::String& name, double work);
    void fileProgress (int slot, juce::int64 done, juce::int64 total);
    void fileFinished (int slot, bool ok, double work);
    void message (const juce::String& line);

    /** Redraws the bars if due (at most ten times a second); `force` draws now. */
    void redraw (bool force = false);

    /** Clears the bars; the display prints nothing more. */
    void finish();

    /** The bars as text, one line each, for a terminal `width` columns wide (for tests). */
    juce::StringArray barLines (int width) const;

    /** "1:05" for 65 seconds; "--:--" before an estimate exists. */
    static juce::String formatTimeLeft (double seconds);

private:
    struct Slot
    {
        bool active = false;
        juce::String name;
        double fraction = 0.0, work = 0.0;
        double startTime = 0.0;
    };

    void clearBarsLocked();
    void drawLocked();

    std::FILE* barStream;
    std::FILE* messageStream;
    const bool showBars;
    const int files;
    const double totalWork;

    mutable std::mutex lock;
    std::vector<Slot> slots;
    int filesDone = 0, filesFailed = 0;
    double finishedWork = 0.0;
    const double startTime;
    double lastDraw = 0.0;
    int linesDrawn = 0;
    bool finished = false;
};

} // namespace vrender
