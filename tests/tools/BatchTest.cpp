// Batches: where each result goes, a bad file reported while the others are
// rendered, results bit-identical to single-file renders however many threads run,
// and the command as a user runs it (exit code, messages, no bar in a pipe).

#include "RenderTestSupport.h"

#include "tools/render/Batch.h"
#include "tools/render/Interruption.h"
#include "tools/render/ProcessorSetup.h"
#include "tools/render/Summary.h"

#include "shell/Processor.h"

#include <csignal>
#include <functional>
#include <mutex>

using namespace rendertest;

namespace
{
// Counts the batch's callbacks. finished takes the lock because it can be called from several
// worker threads at once, while progressed passes straight to onProgress without it.
class Recorder : public vrender::BatchObserver
{
public:
    void started (size_t, int) override {}
    void progressed (size_t item, int, juce::int64 done, juce::int64, double) override
    {
        if (onProgress)
            onProgress (item, done);
    }
    void finished (size_t item, int, const vrender::RenderResult& result) override
    {
        const std::scoped_lock guard (lock);
        order.push_back (item);
        if (! result.status.ok())
            failed.push_back (item);
        if (onFinished)
            onFinished (item);
    }
    void idle() override {}

    std::function<void (size_t, juce::int64)> onProgress;
    std::function<void (size_t)> onFinished;
    std::mutex lock;
    // `order` holds plan indices in the order their renders finished, and `failed` holds the
    // indices whose status was not ok.
    std::vector<size_t> order, failed;
};

class BatchTest : public TempDirTest
{
protected:
    // The tree holds three real audio files, a text file named .wav, a .txt file and a hidden
    // .wav. The tests expect the first four as items, notes.txt as ignored and the hidden file in
    // neither list.
    void SetUp() override
    {
        TempDirTest::SetUp();
        stems = file ("stems");
        ASSERT_TRUE (stems.getChildFile ("drums").createDirectory());
        writeAudio (stems.getChildFile ("bass.wav"), testSignal (1, 7000, 44100.0), 44100.0, 24);
        writeAudio (stems.getChildFile ("drums/kick.flac"), testSignal (2, 12000, 48000.0), 48000.0, 24, "flac");
        writeAudio (stems.getChildFile ("drums/room.aifc"), testSignal (2, 5000, 48000.0), 48000.0, 16, "aiff");
        stems.getChildFile ("drums/broken.wav").replaceWithText ("this was meant to be the snare");
        stems.getChildFile ("notes.txt").replaceWithText ("mix notes");
        stems.getChildFile (".hidden.wav").replaceWithText ("not even looked at");
    }

    vrender::Options options (juce::StringArray arguments) const
    {
        // A parse failure fails the test through EXPECT, which lets the test go on with whatever
        // options came back.
        const auto parsed = vrender::parseArguments (arguments);
        EXPECT_TRUE (parsed.status.ok()) << parsed.status.message;
        return parsed.options;
    }

    static vrender::Settings settingsFor (const vrender::Options& options)
    {
        // A fresh processor for each call, so that presets and --set values resolve the same way
        // each time.
        zep::Processor processor;
        vrender::Settings settings;
        EXPECT_TRUE (vrender::resolveSettings (processor, options, settings).ok());
        return settings;
    }

    void TearDown() override
    {
        // Interruption is kept outside the test, so it is cleared for the tests that follow.
        vrender::clearInterruption();
        TempDirTest::TearDown();
    }

    juce::File stems;
};

juce::StringArray names (const vrender::BatchPlan& plan)
{
    juce::StringArray list;
    for (const auto& item : plan.items)
        list.add (item.name);
    return list;
}
} // namespace

TEST_F (BatchTest, EachResultGoesUnderTheFolderWithItsRelativeName)
{
    writeAudio (file ("lead.wav"), testSignal (2, 3000, 44100.0), 44100.0);
    const auto o = options ({ path ("stems"), path ("lead.wav"), "-o", path ("out") });
    const auto plan = vrender::planBatch (o);
    ASSERT_TRUE (plan.status.ok()) << plan.status.message;

    const auto prefix = path ("stems") + "/";
    EXPECT_EQ (names (plan),
               juce::StringArray (prefix + "bass.wav", prefix + "drums/broken.wav", prefix + "drums/kick.flac", prefix + "drums/room.aifc",
                                  path ("lead.wav")));
    // The hidden file appears in neither list.
    EXPECT_EQ (plan.ignored, juce::StringArray (prefix + "notes.txt"));

    const auto out = file ("out");
    EXPECT_EQ (plan.items[0].job.output, out.getChildFile ("bass.wav"));
    EXPECT_EQ (plan.items[2].job.output, out.getChildFile ("drums/kick.flac"));
    EXPECT_EQ (plan.items[2].job.type, vrender::FileType::flac);
    // The AIFF-C input is given an .aiff output name.
    EXPECT_EQ (plan.items[3].job.output, out.getChildFile ("drums/room.aiff")); // AIFF-C is written as AIFF
    EXPECT_EQ (plan.items[4].job.output, out.getChildFile ("lead.wav"));

    // --format changes every type and extension.
    const auto flac = vrender::planBatch (options ({ path ("stems"), "-o", path ("out"), "--format", "flac" }));
    EXPECT_EQ (flac.items[0].job.output, out.getChildFile ("bass.flac"));
    EXPECT_EQ (flac.items[0].job.type, vrender::FileType::flac);
    // The 24 bits of bass.wav carry over when only the format changes.
    EXPECT_EQ (flac.items[0].job.bits, 24);
}

TEST_F (BatchTest, ABadFileIsReportedAndTheOthersAreRendered)
{
    const auto o = options ({ path ("stems"), "-o", path ("out"), "--preset", "Drums / Glue" });
    const auto plan = vrender::planBatch (o);
    Recorder recorder;
    vrender::CreatedFolders folders;
    const auto results = vrender::runBatch (plan, settingsFor (o), 2, recorder, folders);

    // Four results for the four items of the folder. The text file counts, as a failure.
    ASSERT_EQ (results.size(), 4u);
    EXPECT_EQ (recorder.order.size(), 4u);
    // Index 1 is drums/broken.wav in the plan's order.
    ASSERT_EQ (recorder.failed, std::vector<size_t> { 1 });
    EXPECT_TRUE (results[1].status.message.contains ("broken.wav")) << results[1].status.message;
    EXPECT_TRUE (results[1].status.message.contains ("a text file")) << results[1].status.message;

    EXPECT_EQ (readAudio (file ("out/bass.wav")).buffer.getNumSamples(), 7000);
    EXPECT_EQ (readAudio (file ("out/drums/kick.flac")).buffer.getNumSamples(), 12000);
    EXPECT_EQ (readAudio (file ("out/drums/room.aiff")).buffer.getNumSamples(), 5000);
    // A failed item leaves no output file behind.
    EXPECT_FALSE (file ("out/drums/broken.wav").exists());
}

TEST_F (BatchTest, ResultsAreTheSameBitsAsSingleFileRenders)
{
    // Float WAV throughout, so that the files hold exactly what the processor gave.
    const juce::StringArray settings { "--preset", "Drums / Smash Parallel", "--set", "attack=4.5", "--block", "96" };
    auto batch = juce::StringArray { path ("stems"), "-o", path ("out"), "--format", "wav", "-j", "2" };
    batch.addArray (settings);
    const auto o = options (batch);
    Recorder recorder;
    const auto plan = vrender::planBatch (o);
    vrender::CreatedFolders folders;
    vrender::runBatch (plan, settingsFor (o), 2, recorder, folders);

    // Renders each input alone with the same settings and compares bytes with the batch's result.
    // --format wav gives every batch output a .wav name.
    for (const auto& [input, output] : { std::pair { "bass.wav", "bass.wav" }, std::pair { "drums/kick.flac", "drums/kick.wav" },
                                         std::pair { "drums/room.aifc", "drums/room.wav" } })
    {
        auto arguments = juce::StringArray { stems.getChildFile (input).getFullPathName(), path ("single.wav"), "-q" };
        arguments.addArray (settings);
        ASSERT_TRUE (render (arguments).status.ok()) << input;
        EXPECT_EQ (contents (file ("out").getChildFile (output)), contents (file ("single.wav"))) << input;
    }
}

TEST_F (BatchTest, RefusesOutputsThatWouldCollideOrReplaceAnInput)
{
    // Two inputs of one name, and a folder whose results would land on its own files.
    ASSERT_TRUE (file ("other").createDirectory());
    writeWav (file ("other/bass.wav"), testSignal (1, 1000, 44100.0), 44100.0);
    // Both inputs map to out/bass.wav. The first keeps it, and the second gets a planning error.
    const auto plan = vrender::planBatch (options ({ path ("stems/bass.wav"), path ("other/bass.wav"), "-o", path ("out") }));
    ASSERT_EQ (plan.items.size(), 2u);
    EXPECT_TRUE (plan.items[0].planned.ok());
    EXPECT_TRUE (plan.items[1].planned.message.contains ("separate folders")) << plan.items[1].planned.message;

    const auto same = vrender::planBatch (options ({ path ("stems"), "-o", path ("stems") }));
    // An output folder equal to the input folder is refused as a whole, with the usage exit code.
    EXPECT_EQ (same.status.exitCode, vrender::kExitUsage);
    EXPECT_TRUE (same.status.message.contains ("replace the inputs")) << same.status.message;

    // Results inside the input folder are not taken as inputs on the next run.
    const auto inside = vrender::planBatch (options ({ path ("stems"), "-o", path ("stems/rendered") }));
    ASSERT_TRUE (file ("stems/rendered").createDirectory());
    writeWav (file ("stems/rendered/bass.wav"), testSignal (1, 1000, 44100.0), 44100.0);
    const auto again = vrender::planBatch (options ({ path ("stems"), "-o", path ("stems/rendered") }));
    EXPECT_EQ (names (inside), names (again));
}

TEST_F (BatchTest, TheCommandExitsNonZeroNamesTheBadFileAndDrawsNoBarIntoAPipe)
{
    juce::ChildProcess process;
    // The real binary, with its output read through a pipe rather than a terminal.
    ASSERT_TRUE (process.start (juce::StringArray { VANTREL_RENDER_BINARY, path ("stems"), "-o", path ("out") },
                                juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (60000));

    // One failed file makes the exit code the I/O one, even though three rendered.
    EXPECT_EQ (process.getExitCode(), static_cast<juce::uint32> (vrender::kExitIo)) << output;
    EXPECT_TRUE (output.contains ("drums/broken.wav")) << output;
    EXPECT_TRUE (output.contains ("4 files: 3 rendered, 1 failed")) << output;
    EXPECT_TRUE (output.contains ("max GR")) << output;
    EXPECT_FALSE (output.containsChar ('\033')) << output; // no terminal codes when nothing is a terminal
    EXPECT_FALSE (output.containsChar ('\r')) << output;
}

TEST_F (BatchTest, FilesInsideTheOutputFolderAreSkippedAndTheSummarySaysSo)
{
    ASSERT_TRUE (file ("stems/rendered").createDirectory());
    writeWav (file ("stems/rendered/bass.wav"), testSignal (1, 1000, 44100.0), 44100.0);
    const auto o = options ({ path ("stems"), "-o", path ("stems/rendered") });
    const auto plan = vrender::planBatch (o);

    EXPECT_FALSE (names (plan).joinIntoString (" ").contains ("rendered/")) << names (plan).joinIntoString (" ");
    // Files under the output folder show up in `skipped` and not among the items.
    EXPECT_EQ (plan.skipped, juce::StringArray { path ("stems") + "/rendered/bass.wav" });

    Recorder recorder;
    vrender::CreatedFolders folders;
    const auto results = vrender::runBatch (plan, settingsFor (o), 1, recorder, folders);
    const auto summary = vrender::formatBatchSummary (o, settingsFor (o), plan, results);
    EXPECT_TRUE (summary.contains ("skipped: 1 file(s) inside the output folder, which lies in an input folder (" + path ("stems")
                                   + "/rendered/bass.wav)"))
        << summary;
}

// An interruption (Ctrl-C, SIGTERM) as the renderer's signal handler records it.
TEST_F (BatchTest, AnInterruptionDuringARenderLeavesNoPartialFileNoNewFolderAndEveryOutputAsItWas)
{
    const auto o = options ({ path ("stems"), "-o", path ("out/new"), "--block", "64" });
    const auto plan = vrender::planBatch (o);
    ASSERT_TRUE (file ("out").createDirectory());
    file ("out/keep.txt").replaceWithText ("an earlier result");

    Recorder recorder;
    // Once any item reports progress of 640 or more, the interruption is requested mid-render.
    recorder.onProgress = [] (size_t, juce::int64 done) {
        if (done >= 640)
            vrender::requestInterruption (SIGINT);
    };
    vrender::CreatedFolders folders;
    // Registers out/new as made by this run, so removeEmpty deletes it when nothing lands in it.
    ASSERT_TRUE (folders.make (file ("out/new")));
    const auto results = vrender::runBatch (plan, settingsFor (o), 1, recorder, folders);
    folders.removeEmpty();

    for (size_t i = 0; i < results.size(); ++i)
    {
        // Every item, the unstarted ones too, carries 128 + the signal's number as its exit code.
        EXPECT_EQ (results[i].status.exitCode, 128 + SIGINT) << plan.items[i].name << ": " << results[i].status.message;
        EXPECT_TRUE (vrender::isInterruption (results[i].status)) << results[i].status.message;
    }
    EXPECT_EQ (entriesBelow (file ("out")), juce::StringArray { "keep.txt" }); // no partial file, no folder made for the run
    EXPECT_FALSE (file ("out/new").exists());
    EXPECT_EQ (file ("out/keep.txt").loadFileAsString(), "an earlier result");

    const auto summary = vrender::formatBatchSummary (o, settingsFor (o), plan, results);
    EXPECT_TRUE (summary.contains ("4 files: 0 rendered, 4 interrupted")) << summary;
}

TEST_F (BatchTest, AnInterruptionAfterAFileKeepsThatResultAndStartsNoOther)
{
    const auto o = options ({ path ("stems"), "-o", path ("out") });
    const auto plan = vrender::planBatch (o);

    Recorder recorder;
    // Requests SIGTERM as soon as the first item finishes. With one thread, no other item is
    // running at that moment.
    recorder.onFinished = [] (size_t) { vrender::requestInterruption (SIGTERM); };
    vrender::CreatedFolders folders;
    const auto results = vrender::runBatch (plan, settingsFor (o), 1, recorder, folders);
    folders.removeEmpty();

    // The longest input goes first: the kick; nothing else started.
    ASSERT_EQ (plan.items[2].name, juce::String (path ("stems")) + "/drums/kick.flac");
    juce::StringArray finished;
    for (size_t i = 0; i < results.size(); ++i)
        if (results[i].status.ok())
            finished.add (plan.items[i].name);
        else
            EXPECT_EQ (results[i].status.exitCode, 128 + SIGTERM) << plan.items[i].name;
    EXPECT_EQ (finished, juce::StringArray { plan.items[2].name });
    EXPECT_EQ (entriesBelow (file ("out")), juce::StringArray { "drums/kick.flac" });
    // The finished file is kept whole: all 12000 samples of the kick.
    EXPECT_EQ (readAudio (file ("out/drums/kick.flac")).buffer.getNumSamples(), 12000);
}
