// Batches: where each result goes, a bad file reported while the others are
// rendered, results bit-identical to single-file renders however many threads run,
// and the command as a user runs it (exit code, messages, no bar in a pipe).

#include "RenderTestSupport.h"

#include "tools/render/Batch.h"
#include "tools/render/ProcessorSetup.h"

#include "shell/Processor.h"

#include <mutex>

using namespace rendertest;

namespace
{
class Recorder : public vrender::BatchObserver
{
public:
    void started (size_t, int) override {}
    void progressed (size_t, int, juce::int64, juce::int64, double) override {}
    void finished (size_t item, int, const vrender::RenderResult& result) override
    {
        const std::scoped_lock guard (lock);
        order.push_back (item);
        if (! result.status.ok())
            failed.push_back (item);
    }
    void idle() override {}

    std::mutex lock;
    std::vector<size_t> order, failed;
};

class BatchTest : public TempDirTest
{
protected:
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
        const auto parsed = vrender::parseArguments (arguments);
        EXPECT_TRUE (parsed.status.ok()) << parsed.status.message;
        return parsed.options;
    }

    static vrender::Settings settingsFor (const vrender::Options& options)
    {
        zep::Processor processor;
        vrender::Settings settings;
        EXPECT_TRUE (vrender::resolveSettings (processor, options, settings).ok());
        return settings;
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
    EXPECT_EQ (names (plan), juce::StringArray (prefix + "bass.wav", prefix + "drums/broken.wav", prefix + "drums/kick.flac",
                                                prefix + "drums/room.aifc", path ("lead.wav")));
    EXPECT_EQ (plan.ignored, juce::StringArray (prefix + "notes.txt"));

    const auto out = file ("out");
    EXPECT_EQ (plan.items[0].job.output, out.getChildFile ("bass.wav"));
    EXPECT_EQ (plan.items[2].job.output, out.getChildFile ("drums/kick.flac"));
    EXPECT_EQ (plan.items[2].job.type, vrender::FileType::flac);
    EXPECT_EQ (plan.items[3].job.output, out.getChildFile ("drums/room.aiff")); // AIFF-C is written as AIFF
    EXPECT_EQ (plan.items[4].job.output, out.getChildFile ("lead.wav"));

    // --format changes every type and extension.
    const auto flac = vrender::planBatch (options ({ path ("stems"), "-o", path ("out"), "--format", "flac" }));
    EXPECT_EQ (flac.items[0].job.output, out.getChildFile ("bass.flac"));
    EXPECT_EQ (flac.items[0].job.type, vrender::FileType::flac);
    EXPECT_EQ (flac.items[0].job.bits, 24);
}

TEST_F (BatchTest, ABadFileIsReportedAndTheOthersAreRendered)
{
    const auto o = options ({ path ("stems"), "-o", path ("out"), "--preset", "Drums / Glue" });
    const auto plan = vrender::planBatch (o);
    Recorder recorder;
    const auto results = vrender::runBatch (plan, settingsFor (o), 2, recorder);

    ASSERT_EQ (results.size(), 4u);
    EXPECT_EQ (recorder.order.size(), 4u);
    ASSERT_EQ (recorder.failed, std::vector<size_t> { 1 });
    EXPECT_TRUE (results[1].status.message.contains ("broken.wav")) << results[1].status.message;
    EXPECT_TRUE (results[1].status.message.contains ("a text file")) << results[1].status.message;

    EXPECT_EQ (readAudio (file ("out/bass.wav")).buffer.getNumSamples(), 7000);
    EXPECT_EQ (readAudio (file ("out/drums/kick.flac")).buffer.getNumSamples(), 12000);
    EXPECT_EQ (readAudio (file ("out/drums/room.aiff")).buffer.getNumSamples(), 5000);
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
    vrender::runBatch (plan, settingsFor (o), 2, recorder);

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
    const auto plan = vrender::planBatch (options ({ path ("stems/bass.wav"), path ("other/bass.wav"), "-o", path ("out") }));
    ASSERT_EQ (plan.items.size(), 2u);
    EXPECT_TRUE (plan.items[0].planned.ok());
    EXPECT_TRUE (plan.items[1].planned.message.contains ("separate folders")) << plan.items[1].planned.message;

    const auto same = vrender::planBatch (options ({ path ("stems"), "-o", path ("stems") }));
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
    ASSERT_TRUE (process.start (juce::StringArray { VANTREL_RENDER_BINARY, path ("stems"), "-o", path ("out") },
                                juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (60000));

    EXPECT_EQ (process.getExitCode(), static_cast<juce::uint32> (vrender::kExitIo)) << output;
    EXPECT_TRUE (output.contains ("drums/broken.wav")) << output;
    EXPECT_TRUE (output.contains ("4 files: 3 rendered, 1 failed")) << output;
    EXPECT_TRUE (output.contains ("max GR")) << output;
    EXPECT_FALSE (output.containsChar ('\033')) << output; // no terminal codes when nothing is a terminal
    EXPECT_FALSE (output.containsChar ('\r')) << output;
}
