/*
 * Turns render results into the text printed at the end of a run. formatSummary writes label-value
 * rows for one file, and adds levels, gain reduction and a clipping warning only when the report
 * holds an analysis. formatBatchSummary first builds a table of string rows, then measures each
 * column's widest cell, then pads and joins the cells, and ends with counts and reasons.
 * clippingNote feeds both functions: the single summary prints the note, and the batch table marks
 * a row clipped when the note is not empty. formatDecibels and formatLength shape the numbers in
 * both.
 */
#include "tools/render/Summary.h"

#include "tools/render/Interruption.h"

#include "shell/NumberText.h"

#include <cmath>

namespace vrender
{

juce::String formatDecibels (float linear)
{
    const float dB = toDecibels (linear);
    // Any non-finite decibel value prints as "-inf" instead of a number.
    return std::isfinite (dB) ? zep::formatFixed (dB, 1) : juce::String ("-inf");
}

juce::String formatLength (juce::int64 samples, double sampleRate)
{
    // A zero or negative sample rate gives a length of 0 s instead of dividing by it.
    const double seconds = sampleRate > 0.0 ? static_cast<double> (samples) / sampleRate : 0.0;
    if (seconds < 60.0)
        return zep::formatFixed (seconds, 3) + " s";

    const auto minutes = static_cast<long long> (seconds / 60.0);
    const double rest = seconds - 60.0 * static_cast<double> (minutes);
    // Under an hour, 62.5 s gives 1 minute and 2.5 s; the seconds are padded to six characters,
    // giving "1:02.500".
    if (minutes < 60)
        return juce::String (minutes) + ":" + zep::formatFixed (rest, 3).paddedLeft ('0', 6);
    // At an hour or more, 3723 s gives 62 minutes and prints as "1:02:03.0": the minutes are
    // padded to two digits and the seconds, now with one decimal, to four characters.
    return juce::String (minutes / 60) + ":" + juce::String (minutes % 60).paddedLeft ('0', 2) + ":"
        + zep::formatFixed (rest, 1).paddedLeft ('0', 4);
}

namespace
{
    juce::String outputDescription (const RenderReport& report)
    {
        return fileTypeName (report.outputType) + ", " + sampleFormatName (report.outputType, report.bits, report.oggQuality);
    }

    juce::String reductionText (const RenderReport& report)
    {
        // Checked before the analysis is read, so a bypassed report returns its text without
        // touching the analysis.
        if (report.bypassed)
            return "none: bypass is on, the compressor is switched out";
        const auto& a = *report.analysis;
        return "max " + zep::formatFixed (a.maxReductionDb(), 1) + " dB, average " + zep::formatFixed (a.averageReductionDb(), 1) + " dB";
    }
} // namespace

juce::String clippingNote (const RenderReport& report)
{
    // The note stays empty unless three things hold: there is an analysis, its output peak is
    // above 1.0, and the output type and bit depth clip above full scale. A NaN peak fails the
    // comparison and counts as no clipping.
    if (! report.analysis || ! (report.analysis->outputPeak() > 1.0f) || ! clipsAboveFullScale (report.outputType, report.bits))
        return {};
    return "the output peaks above 0 dBFS (at " + formatDecibels (report.analysis->outputPeak()) + " dBFS) and was clipped in the "
        + outputDescription (report) + " file; use a 32-bit float WAV or lower fetOutput";
}

juce::String formatSummary (const Options& options, const RenderReport& report)
{
    // Each label is padded to 16 characters so that the values line up in one column.
    auto row = [] (const char* label, const juce::String& value) { return juce::String (label).paddedRight (' ', 16) + value + "\n"; };

    juce::String text;
    text << row ("input", options.input.getFullPathName() + "  (" + report.inputFormat + ")");
    text << row ("output", options.output.getFullPathName() + "  (" + outputDescription (report) + ")");
    text << row ("settings", report.settingsDescription + (report.bypassed ? "  (bypassed)" : ""));
    // Any channel count other than one is named stereo.
    text << row ("duration",
                 formatLength (report.numSamples, report.sampleRate) + "  (" + juce::String (report.numSamples) + " samples, "
                     + zep::formatGeneral (report.sampleRate) + " Hz, " + (report.numChannels == 1 ? "mono" : "stereo") + ", block "
                     + juce::String (options.blockSize) + ")");

    if (report.analysis)
    {
        const auto& a = *report.analysis;
        text << row ("input level", "peak " + formatDecibels (a.inputPeak()) + " dBFS, RMS " + formatDecibels (a.inputRms()) + " dBFS");
        text << row ("output level", "peak " + formatDecibels (a.outputPeak()) + " dBFS, RMS " + formatDecibels (a.outputRms()) + " dBFS");
        text << row ("gain reduction", reductionText (report));

        if (const auto note = clippingNote (report); note.isNotEmpty())
            text << row ("note", note);
    }

    // The plot and saved-state rows appear only when those files were given, that is, when they
    // differ from the default File.
    if (options.plot != juce::File())
        text << row ("plot", options.plot.getFullPathName());
    if (options.stateOut != juce::File())
        text << row ("saved state", options.stateOut.getFullPathName());

    return text;
}

juce::String formatBatchSummary (const Options& options, const Settings& settings, const BatchPlan& plan,
                                 const std::vector<RenderResult>& results)
{
    std::vector<juce::StringArray> rows { { "file", "length", "peak in", "peak out", "max GR", "mean GR", "status" } };
    juce::StringArray failures;
    int rendered = 0, clipped = 0, stopped = 0;

    // results is indexed by the plan's item positions, so it must hold at least one entry per
    // item.
    for (size_t i = 0; i < plan.items.size(); ++i)
    {
        const auto& item = plan.items[i];
        const auto& result = results[i];

        // Checked before the general failure test, so a stopped item is counted as interrupted and
        // is not listed among the failures.
        if (isInterruption (result.status))
        {
            rows.push_back ({ item.name, "", "", "", "", "", "interrupted" });
            ++stopped;
            continue;
        }

        if (! result.status.ok())
        {
            rows.push_back ({ item.name, "", "", "", "", "", "failed" });
            failures.add (item.name + ": " + result.status.message);
            continue;
        }

        ++rendered;
        const auto& report = result.report;
        const auto& a = *report.analysis;
        // Uses the same clipping test as the single-file summary, so a row says clipped exactly
        // when that note would appear.
        const bool clips = clippingNote (report).isNotEmpty();
        clipped += clips ? 1 : 0;

        rows.push_back ({ item.name, formatLength (report.numSamples, report.sampleRate), formatDecibels (a.inputPeak()),
                          formatDecibels (a.outputPeak()), report.bypassed ? "-" : zep::formatFixed (a.maxReductionDb(), 1),
                          report.bypassed ? "-" : zep::formatFixed (a.averageReductionDb(), 1),
                          report.bypassed ? "ok, bypassed" : (clips ? "ok, clipped" : "ok") });
    }

    // One width per column of the header row, grown to the longest cell in each column.
    std::vector<int> widths (static_cast<size_t> (rows.front().size()), 0);
    for (const auto& row : rows)
        for (int c = 0; c < row.size(); ++c)
            widths[static_cast<size_t> (c)] = std::max (widths[static_cast<size_t> (c)], row[c].length());

    juce::String text;
    text << "settings  " << settings.description << "\n";
    text << "output    " << options.outputDir.getFullPathName() << "/  ("
         << (options.format != FileType::unknown ? fileTypeName (options.format) : juce::String ("each input's type")) << ")\n\n";

    for (size_t r = 0; r < rows.size(); ++r)
    {
        juce::String line;
        for (int c = 0; c < rows[r].size(); ++c)
        {
            const auto w = widths[static_cast<size_t> (c)];
            // In data rows the five number columns, from length to mean GR, are right-aligned. The
            // header, the file name and the status stay left-aligned.
            const bool number = c >= 1 && c <= 5 && r > 0;
            line << (number ? rows[r][c].paddedLeft (' ', w) : rows[r][c].paddedRight (' ', w)) << "  ";
        }
        // Cells are separated by two spaces, and the trailing padding of the last column is
        // trimmed.
        text << line.trimEnd() << "\n";
    }

    text << "\n(levels in dBFS, gain reduction (GR) in dB)\n";

    if (clipped > 0)
        text << "clipped: " << clipped
             << " result(s) peak above 0 dBFS and were clipped; use --format wav (32-bit float) or lower fetOutput\n";

    // Only the first skipped name is shown, followed by "..." when there are more; the ignored
    // list below is shortened the same way.
    if (! plan.skipped.isEmpty())
        text << "skipped: " << plan.skipped.size() << " file(s) inside the output folder, which lies in an input folder ("
             << plan.skipped[0] << (plan.skipped.size() > 1 ? ", ..." : "") << "): earlier results are not rendered again\n";

    if (! plan.ignored.isEmpty())
        text << "ignored: " << plan.ignored.size() << " file(s) in the folders that hold no audio (" << plan.ignored[0]
             << (plan.ignored.size() > 1 ? ", ..." : "") << ")\n";

    for (const auto& failure : failures)
        text << "failed: " << failure << "\n";

    // The closing count reads, for example, "3 files: 2 rendered, 1 failed"; the failed and
    // interrupted parts appear only when they are non-zero.
    text << plan.items.size() << (plan.items.size() == 1 ? " file: " : " files: ") << rendered << " rendered";
    if (! failures.isEmpty())
        text << ", " << failures.size() << " failed";
    if (stopped > 0)
        text << ", " << stopped << " interrupted";
    text << "\n";
    return text;
}

} // namespace vrender
