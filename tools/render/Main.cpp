// vantrel-render: runs audio files through the Vantrel compressor, exactly as a
// host would, and reports levels and gain reduction; draws the compressor's static
// curve and step response. See usageText().

#include "tools/render/Batch.h"
#include "tools/render/Interruption.h"
#include "tools/render/Options.h"
#include "tools/render/Pictures.h"
#include "tools/render/ProcessorSetup.h"
#include "tools/render/Progress.h"
#include "tools/render/Renderer.h"
#include "tools/render/StateFiles.h"
#include "tools/render/Summary.h"
#include "tools/render/SystemCalls.h"

#include "shell/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
using namespace vrender;

// Prints a message only for failures, but always returns the status's exit code, which is also the
// value for success.
int report (const Status& status)
{
    if (! status.ok())
        std::fprintf (stderr, "vantrel-render: %s\n", status.message.toRawUTF8());
    return status.exitCode;
}

void warn (const juce::StringArray& warnings)
{
    for (const auto& warning : warnings)
        std::fprintf (stderr, "vantrel-render: warning: %s\n", warning.toRawUTF8());
}

// Progress bars only when not quiet and stdout is a terminal, so output piped to a file or another
// program carries no bars.
bool showBars (const Options& options)
{
    return ! options.quiet && system::isTerminal (stdout);
}

// The processor here only serves to resolve the settings. Warnings are printed whether or not
// resolution succeeded.
Status resolve (const Options& options, Settings& settings)
{
    zep::Processor processor;
    auto status = resolveSettings (processor, options, settings);
    warn (settings.warnings);
    return status;
}

// The state the settings give, written once (batches and pictures).
Status saveState (const Options& options, const Settings& settings)
{
    // Without --save-state there is nothing to write and the result is success.
    if (options.stateOut == juce::File())
        return Status::success();

    if (auto status = checkOutputPath (options.stateOut, "--save-state"); ! status.ok())
        return status;

    // A fresh processor takes the resolved settings, so the saved state reflects the settings
    // rather than any processor used for rendering.
    zep::Processor processor;
    applySettings (processor, settings);
    PendingFile file (options.stateOut);
    if (auto status = writeStateFile (processor, file); ! status.ok())
        return status;
    // Commit is reached only when writeStateFile succeeded; a failed write returns before it.
    return file.commit();
}

int renderOne (const Options& options)
{
    // A display for a single file on a single worker, with a total weight of 1, matching the
    // weight given to fileStarted.
    ProgressDisplay display (stdout, stderr, showBars (options), 1, 1, 1.0);
    display.fileStarted (0, options.input.getFileName(), 1.0);

    // Every progress callback updates worker 0's bar and redraws at once; the third argument is
    // unused here.
    const auto result = renderFile (options, [&] (juce::int64 done, juce::int64 total, double) {
        display.fileProgress (0, done, total);
        display.redraw();
    });
    // The display is finished before any warning or summary is printed to stderr or stdout.
    display.finish();
    warn (result.warnings);

    // An interruption names the output that was not written and says whether a file already exists
    // at that path. It returns the interruption's own exit code without going through report.
    if (isInterruption (result.status))
    {
        std::fprintf (stderr, "vantrel-render: %s: '%s' was not written%s\n", result.status.message.toRawUTF8(),
                      options.output.getFullPathName().toRawUTF8(), options.output.exists() ? " (the file there is unchanged)" : "");
        return result.status.exitCode;
    }

    if (! result.status.ok())
        return report (result.status);

    // Quiet mode prints only a clipping note, as a warning, and only when there is one; otherwise
    // the full summary goes to stdout.
    if (options.quiet)
    {
        if (const auto note = clippingNote (result.report); note.isNotEmpty())
            warn ({ note });
    }
    else
    {
        std::fputs (formatSummary (options, result.report).toRawUTF8(), stdout);
    }

    return kExitOk;
}

// Shows the batch on the terminal as it runs; failures are printed as they happen.
class BatchDisplay : public BatchObserver
{
public:
    // Keeps references only, so the plan and the display must outlive the observer. runBatch
    // reports each file with a worker index, and that index picks the progress row.
    BatchDisplay (const BatchPlan& p, ProgressDisplay& d) : plan (p), display (d) {}

    void started (size_t item, int worker) override { display.fileStarted (worker, plan.items[item].name, weight (item)); }

    void progressed (size_t, int worker, juce::int64 done, juce::int64 total, double) override
    {
        display.fileProgress (worker, done, total);
    }

    void finished (size_t item, int worker, const RenderResult& result) override
    {
        display.fileFinished (worker, result.status.ok(), weight (item));
        for (const auto& warning : result.warnings)
            display.message ("vantrel-render: warning: " + plan.items[item].name + ": " + warning);
        // (an interruption is reported once, for the whole batch)
        if (! result.status.ok() && ! isInterruption (result.status))
            display.message ("vantrel-render: " + plan.items[item].name + ": " + result.status.message);
    }

    void idle() override { display.redraw(); }

    // Weighs a file by its size in bytes, at least 1 so that empty files still count. The same
    // rule builds totalWork in renderBatch, so the finished weights add up to that total.
    double weight (size_t item) const { return static_cast<double> (std::max<juce::int64> (1, plan.items[item].job.input.getSize())); }

private:
    const BatchPlan& plan;
    ProgressDisplay& display;
};

// Steps in order: resolve the settings, plan the batch, refuse an empty plan, create the output
// folders, run, and close the display. Then remove empty folders, and either report an
// interruption or save the state and print the summaries.
int renderBatch (const Options& options)
{
    Settings settings;
    if (auto status = resolve (options, settings); ! status.ok())
        return report (status);

    const auto plan = planBatch (options);
    if (! plan.status.ok())
        return report (plan.status);

    // The message lists the input arguments and, when any exist, how many other files were
    // ignored.
    if (plan.items.empty())
        return report (
            Status::io ("no audio files found in " + options.inputArguments.joinIntoString (", ")
                        + (plan.ignored.isEmpty() ? juce::String() : " (" + juce::String (plan.ignored.size()) + " other files ignored)")));

    // The folders this run makes, taken back if the run leaves them empty (a failure, an interruption).
    CreatedFolders folders;
    if (! folders.make (options.outputDir))
        return report (Status::io ("cannot create the folder '" + options.outputDir.getFullPathName() + "'"));

    // Weight per file and total weight use the same clamp to 1 byte, so progress fractions stay
    // within 0..1.
    const int threads = batchThreads (options, plan.items.size());
    double totalWork = 0.0;
    for (const auto& item : plan.items)
        totalWork += static_cast<double> (std::max<juce::int64> (1, item.job.input.getSize()));

    ProgressDisplay display (stdout, stderr, showBars (options), threads, static_cast<int> (plan.items.size()), totalWork);
    BatchDisplay observer (plan, display);
    const auto results = runBatch (plan, settings, threads, observer, folders);
    display.finish();
    folders.removeEmpty();

    // After an interruption the state is not saved; the summary still prints unless quiet, and
    // stderr lists the files that finished.
    if (interrupted())
    {
        if (! options.quiet)
            std::fputs (formatBatchSummary (options, settings, plan, results).toRawUTF8(), stdout);

        juce::StringArray finished;
        for (size_t i = 0; i < results.size(); ++i)
            if (results[i].status.ok())
                finished.add (plan.items[i].name);

        const auto status = interruptedStatus();
        std::fprintf (stderr, "vantrel-render: %s: %d of %d files finished%s%s; nothing unfinished was written\n",
                      status.message.toRawUTF8(), finished.size(), static_cast<int> (plan.items.size()), finished.isEmpty() ? "" : ": ",
                      finished.joinIntoString (", ").toRawUTF8());
        return status.exitCode;
    }

    // The state is saved before the summaries print, but a failure to save is only reported after
    // them.
    const auto saved = saveState (options, settings);

    if (options.quiet)
    {
        for (size_t i = 0; i < results.size(); ++i)
            if (const auto note = results[i].status.ok() ? clippingNote (results[i].report) : juce::String(); note.isNotEmpty())
                warn ({ plan.items[i].name + ": " + note });
    }
    else
    {
        std::fputs (formatBatchSummary (options, settings, plan, results).toRawUTF8(), stdout);
    }

    // A failed state save takes precedence over per-file failures in the exit code; any failed
    // file then gives kExitIo.
    if (! saved.ok())
        return report (saved);

    for (const auto& result : results)
        if (! result.status.ok())
            return kExitIo;

    return kExitOk;
}

// Steps in order: resolve the settings, draw the pictures, then save the state; the first failure
// ends the command with its exit code.
int drawPicturesCommand (const Options& options)
{
    Settings settings;
    if (auto status = resolve (options, settings); ! status.ok())
        return report (status);

    if (auto status = drawPictures (options, settings); ! status.ok())
        return report (status);

    if (auto status = saveState (options, settings); ! status.ok())
        return report (status);

    // Prints the path of each picture that was asked for; an empty File means that picture was not
    // requested.
    if (! options.quiet)
        for (const auto& file : { options.curve, options.step })
            if (file != juce::File())
                std::printf ("%s\n", file.getFullPathName().toRawUTF8());

    return kExitOk;
}
} // namespace

int main (int argc, char* argv[])
{
    // Fonts for the pictures and the parameter state's timer need JUCE's GUI set-up; no display is opened.
    const juce::ScopedJuceInitialiser_GUI juceSetup;

    system::prepareConsole();
    const auto parsed = parseArguments (system::commandLineArguments (argc, argv));
    if (! parsed.status.ok())
        return report (parsed.status);

    const auto& options = parsed.options;

    switch (options.command)
    {
        case Command::help: std::fputs (usageText().toRawUTF8(), stdout); return kExitOk;

        // The product's version, which the build sets once for every format and tool.
        case Command::version: std::printf ("vantrel-render %s\n", zep::productInfo().version.toRawUTF8()); return kExitOk;

        case Command::listPresets:
        {
            zep::Processor processor;
            std::fputs (describePrograms (processor).toRawUTF8(), stdout);
            return kExitOk;
        }

        case Command::listParams:
        {
            zep::Processor processor;
            std::fputs (describeParameters (processor).toRawUTF8(), stdout);
            return kExitOk;
        }

        // Interruption handlers are installed only for the commands that process audio or write
        // files, and only after the arguments parsed.
        case Command::render: installInterruptionHandlers(); return renderOne (options);

        case Command::batch: installInterruptionHandlers(); return renderBatch (options);

        case Command::pictures: installInterruptionHandlers(); return drawPicturesCommand (options);
    }

    // Reached only if the command matches none of the cases above.
    return kExitOk;
}
