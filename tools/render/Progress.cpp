/*
 * Tracks the progress of the files being rendered at once, one slot each, plus a weighted overall
 * bar for a batch, and draws them in place on the bar stream. Rendering threads report through
 * fileStarted, fileProgress and fileFinished, and every public call takes the one mutex. Drawing
 * leaves the cursor at the first bar line, so clearBarsLocked can erase from there down, and
 * linesDrawn records whether anything is there to erase. message clears the bars, prints its line
 * above them and redraws. finish clears once and sets finished, so nothing is drawn afterwards.
 */
#include "tools/render/Progress.h"

#include "tools/render/SystemCalls.h"

#include <cmath>

namespace vrender
{

namespace
{
    double now()
    {
        // Seconds on JUCE's high-resolution counter; only differences are used: per-file and
        // overall elapsed time, and the spacing of redraws.
        return juce::Time::getMillisecondCounterHiRes() * 0.001;
    }

    constexpr double kRedrawInterval = 0.1;

    juce::String bar (double fraction, int width)
    {
        // Floor, then clamp: fraction 0.37 at width 20 gives 7 '#' and 13 '-', and a fraction
        // outside 0..1 gives a full or an empty bar.
        const int filled = juce::jlimit (0, width, static_cast<int> (std::floor (fraction * width)));
        return "[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", width - filled) + "]";
    }

    juce::String percent (double fraction)
    {
        // Floor, so 0.999 shows " 99%" until the file is done; padded to three digits so the
        // columns stay aligned.
        return juce::String (juce::jlimit (0, 100, static_cast<int> (std::floor (fraction * 100.0)))).paddedLeft (' ', 3) + "%";
    }

    // The time left at the rate so far; unknown until there is something to go by.
    double timeLeft (double fraction, double elapsed)
    {
        if (fraction >= 1.0)
            return 0.0;
        // Below 1% done or within the first half second the rate is not used; -1 makes
        // formatTimeLeft print "--:--".
        if (fraction < 0.01 || elapsed < 0.5)
            return -1.0;
        // Linear extrapolation: 25% done after 10 s gives 10 × 0.75 / 0.25 = 30 s left.
        return elapsed * (1.0 - fraction) / fraction;
    }

    juce::String fitted (const juce::String& name, int width)
    {
        if (name.length() <= width)
            return name.paddedRight (' ', width);
        // A long name keeps its end behind "...", exactly width long: "recording-long.wav" at
        // width 10 gives "...ong.wav".
        return "..." + name.getLastCharacters (width - 3);
    }
} // namespace

juce::String ProgressDisplay::formatTimeLeft (double seconds)
{
    // Negative is timeLeft's "unknown"; the isfinite check also covers infinity and NaN.
    if (seconds < 0.0 || ! std::isfinite (seconds))
        return "--:--";
    // Rounded up, so 0.2 s shows "0:01"; 3725 s gives "1:02:05" and 65 s gives "1:05".
    const auto whole = static_cast<long long> (std::ceil (seconds));
    if (whole >= 3600)
        return juce::String (whole / 3600) + ":" + juce::String ((whole / 60) % 60).paddedLeft ('0', 2) + ":"
            + juce::String (whole % 60).paddedLeft ('0', 2);
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

// At least one slot, even for a slotCount of zero or less.
ProgressDisplay::ProgressDisplay (std::FILE* bars, std::FILE* messages, bool show, int slotCount, int fileCount, double work)
    : barStream (bars),
      messageStream (messages),
      showBars (show),
      files (fileCount),
      totalWork (work),
      slots (static_cast<size_t> (std::max (1, slotCount))),
      startTime (now())
{}

ProgressDisplay::~ProgressDisplay()
{
    finish();
}

void ProgressDisplay::fileStarted (int slot, const juce::String& name, double work)
{
    const std::scoped_lock guard (lock);
    if (slot < 0 || static_cast<size_t> (slot) >= slots.size())
        return;
    // The whole slot is replaced: fraction goes back to zero and the file's own start time is
    // taken for its estimate.
    slots[static_cast<size_t> (slot)] = { true, name, 0.0, work, now() };
}

void ProgressDisplay::fileProgress (int slot, juce::int64 done, juce::int64 total)
{
    const std::scoped_lock guard (lock);
    // A total of zero or less is ignored, which rules out division by zero; the fraction is not
    // clamped here, because bar and percent clamp it.
    if (slot < 0 || static_cast<size_t> (slot) >= slots.size() || total <= 0)
        return;
    slots[static_cast<size_t> (slot)].fraction = static_cast<double> (done) / static_cast<double> (total);
}

void ProgressDisplay::fileFinished (int slot, bool ok, double work)
{
    const std::scoped_lock guard (lock);
    // Counted even for an invalid slot; the file's weight moves into finishedWork, so the overall
    // bar keeps it once the slot is inactive.
    ++filesDone;
    if (! ok)
        ++filesFailed;
    finishedWork += work;
    if (slot >= 0 && static_cast<size_t> (slot) < slots.size())
        slots[static_cast<size_t> (slot)].active = false;
}

void ProgressDisplay::message (const juce::String& line)
{
    const std::scoped_lock guard (lock);
    clearBarsLocked();
    // The bar stream is flushed before the message is written, in case both streams reach the same
    // terminal.
    std::fflush (barStream);
    std::fputs ((line + "\n").toRawUTF8(), messageStream);
    std::fflush (messageStream);
    if (showBars && ! finished)
        drawLocked();
}

void ProgressDisplay::redraw (bool force)
{
    const std::scoped_lock guard (lock);
    const double t = now();
    // force skips only the interval check; a hidden or finished display never draws.
    if (! showBars || finished || (! force && t - lastDraw < kRedrawInterval))
        return;
    clearBarsLocked();
    drawLocked();
    lastDraw = t;
}

void ProgressDisplay::finish()
{
    const std::scoped_lock guard (lock);
    if (finished)
        return;

    clearBarsLocked();
    // Set after clearing, so a later message or redraw cannot bring the bars back.
    finished = true;

    // A batch leaves its overall bar behind, complete, above the summary.
    if (showBars && files > 1)
    {
        const auto elapsed = static_cast<long long> (std::ceil (now() - startTime));
        // Uses the same bar-width formula as barLines; formatTimeLeft is reused here to show the
        // elapsed time.
        auto line = "  all " + juce::String (files) + " files " + bar (1.0, juce::jlimit (10, 40, system::terminalWidth (barStream) / 4))
            + " 100%  in " + formatTimeLeft (static_cast<double> (elapsed)) + "  " + juce::String (filesDone - filesFailed) + " rendered";
        if (filesFailed > 0)
            line << ", " << filesFailed << " failed";
        std::fprintf (barStream, "%s\n", line.toRawUTF8());
        std::fflush (barStream);
    }
}

void ProgressDisplay::clearBarsLocked()
{
    if (linesDrawn == 0)
        return;
    std::fputs ("\033[J", barStream); // the cursor stands at the first bar line: clear from there down
    std::fflush (barStream);
    linesDrawn = 0;
}

void ProgressDisplay::drawLocked()
{
    // Each line erases the rest of its row; linesDrawn then tells the next clear that there is
    // something below the cursor.
    const auto lines = barLines (system::terminalWidth (barStream));
    for (const auto& line : lines)
        std::fprintf (barStream, "%s\033[K\n", line.toRawUTF8());
    if (! lines.isEmpty())
        std::fprintf (barStream, "\033[%dA", lines.size()); // back to the first bar line
    std::fflush (barStream);
    linesDrawn = lines.size();
}

juce::StringArray ProgressDisplay::barLines (int width) const
{
    const double t = now();
    // A width of 100 gives a bar of 25 and a name column of 100 − 25 − 24 = 51, clamped to 40.
    const int barWidth = juce::jlimit (10, 40, width / 4);
    const int nameWidth = juce::jlimit (8, 40, width - barWidth - 24); // room for " 100%  1:02:03 left"
    juce::StringArray lines;
    double activeWork = 0.0;

    for (const auto& s : slots)
    {
        if (! s.active)
            continue;
        // Each running file adds the finished share of its weight, so the overall bar also moves
        // within files.
        activeWork += s.fraction * s.work;
        lines.add ("  " + fitted (s.name, nameWidth) + " " + bar (s.fraction, barWidth) + " " + percent (s.fraction) + "  "
                   + formatTimeLeft (timeLeft (s.fraction, t - s.startTime)) + " left");
    }

    if (files > 1)
    {
        // Total 100, finished 30, one active slot at 50% of weight 40: (30 + 20) / 100 = 0.5;
        // without weights, files are counted instead.
        const double fraction = totalWork > 0.0 ? (finishedWork + activeWork) / totalWork : static_cast<double> (filesDone) / files;
        auto rest = " " + bar (fraction, barWidth) + " " + percent (fraction) + "  " + formatTimeLeft (timeLeft (fraction, t - startTime))
            + " left  " + juce::String (filesDone) + " done";
        if (filesFailed > 0)
            rest << ", " << filesFailed << " failed";

        // Lined up with the files' bars when the terminal is wide enough for the counts too.
        const auto label = "all " + juce::String (files) + " files";
        const auto aligned = "  " + label.paddedRight (' ', nameWidth) + rest;
        lines.add (aligned.length() < width ? aligned : "  " + label + rest);
    }

    // Cut to width − 1, so a line never reaches the last column, where it could wrap and no longer
    // match the cursor-up count.
    for (auto& line : lines)
        if (line.length() > width - 1)
            line = line.substring (0, width - 1);

    return lines;
}

} // namespace vrender
