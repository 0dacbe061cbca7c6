// Whole renders on small generated files: formats and layouts, the order in which
// settings apply, reproducibility, saved state, the bypassed summary, and that a
// failed render leaves every output path as it was.

#include "RenderTestSupport.h"

#include "tools/render/ProcessorSetup.h"
#include "tools/render/Renderer.h"
#include "tools/render/Summary.h"

#include "shell/Processor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rendertest;

namespace
{
// Gives each test, besides the fresh folder from TempDirTest, a stereo input of 9001 samples at 48
// kHz written as 32-bit WAV (writeWav's default), which most tests render.
class RenderTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        // The base SetUp must run first: it creates dir with mkdtemp, and the input file below is
        // placed inside that folder.
        TempDirTest::SetUp();
        stereo = dir.getChildFile ("stereo.wav");
        // 9001 is not a multiple of any block size used below, so every render ends on a short
        // block: with --block 1000 it is nine blocks of 1000 and one of a single sample.
        writeWav (stereo, testSignal (2, 9001, 48000.0), 48000.0);
    }

    juce::File stereo;
};
} // namespace

TEST_F (RenderTest, ReadsAndWritesEveryFormatKeepingRateChannelsAndLength)
{
    // One row per output type: the input to make, the output name that picks the writer, an
    // optional --bits, and what the written file must report when read back.
    struct Case
    {
        int channels;
        double rate;
        const char* output;
        const char* bits; // --bits, or empty for the type's default
        unsigned expectedBits;
        bool expectedFloat;
    };

    // Rows with an empty bits string check the depth chosen when --bits is absent, which differs
    // by type: 32-bit float for the .wav row, 24-bit integer for the .aiff row.
    const Case cases[] = {
        { 1, 44100.0, "mono.wav", "", 32, true },     { 2, 48000.0, "stereo.flac", "16", 16, false },
        { 2, 96000.0, "stereo.aiff", "", 24, false }, { 1, 22050.0, "mono.aif", "24", 24, false },
        { 2, 44100.0, "stereo.ogg", "", 16, true }, // JUCE's Ogg reader reports 16 bits of float data
    };

    for (const auto& c : cases)
    {
        // The input name depends only on the channel count, so later rows overwrite earlier
        // inputs; writeAudio deletes the file before writing, so no old bytes survive.
        const auto input = dir.getChildFile ("in-" + juce::String (c.channels) + ".wav");
        writeWav (input, testSignal (c.channels, 3001, c.rate), c.rate, 24);

        juce::StringArray arguments { input.getFullPathName(), path (c.output), "--block", "256", "--preset", "Bass / Growl" };
        // An empty bits string leaves --bits off the command line.
        if (*c.bits != 0)
            arguments.addArray (juce::StringArray { "--bits", c.bits });

        const auto result = render (arguments);
        // ASSERT ends the test at the first failing row, since the checks below would read a file
        // that was never written.
        ASSERT_TRUE (result.status.ok()) << c.output << ": " << result.status.message;

        const auto out = readAudio (dir.getChildFile (c.output));
        EXPECT_EQ (out.rate, c.rate) << c.output;
        EXPECT_EQ (out.buffer.getNumChannels(), c.channels) << c.output;
        EXPECT_EQ (out.buffer.getNumSamples(), 3001) << c.output; // 11 full blocks and a short one
        EXPECT_EQ (out.bits, c.expectedBits) << c.output;
        EXPECT_EQ (out.isFloat, c.expectedFloat) << c.output;
        // A nonzero peak rules out a silent output that would still pass the length and format
        // checks.
        EXPECT_GT (out.buffer.getMagnitude (0, out.buffer.getNumSamples()), 0.01f) << c.output;
        // The preset must actually compress this material by more than 1 dB in every format.
        EXPECT_GT (result.report.analysis->maxReductionDb(), 1.0f) << c.output;

        // What it wrote, it also reads.
        const auto again = render ({ path (c.output), path ("again.wav") });
        // The renderer's own output is fed back as input; with no settings given, only the length
        // is checked.
        ASSERT_TRUE (again.status.ok()) << c.output << ": " << again.status.message;
        EXPECT_EQ (again.report.numSamples, 3001) << c.output;
    }
}

// Compares the renderer's output, with exact float equality, against zep::Processor driven by hand
// with the same program, trim and block size.
TEST_F (RenderTest, WritesWhatTheProcessorGivesAHost)
{
    ASSERT_TRUE (
        render ({ stereo.getFullPathName(), path ("out.wav"), "--preset", "4", "--set", "inputTrimDb=3", "--block", "300" }).status.ok());

    // The same processing, driven by hand the way a host drives the plug-in.
    zep::Processor processor;
    // "--preset 4" selects program index 4; the program is set before the trim, matching the later
    // test's order of preset then --set.
    processor.setCurrentProgram (4);
    auto* trim = processor.parameters.getParameter ("inputTrimDb");
    // Parameters take normalised values, so the 3 dB is converted through the parameter's own
    // range first.
    trim->setValueNotifyingHost (trim->convertTo0to1 (3.0f));
    // prepareToPlay gets the input's rate and the --block size before any processBlock call.
    processor.prepareToPlay (48000.0, 300);

    // The input is processed in place, so expected ends up holding the processed signal.
    auto expected = readAudio (stereo).buffer;
    juce::MidiBuffer midi;
    for (int start = 0; start < expected.getNumSamples(); start += 300)
    {
        // The last block is shorter: 9001 = 30 × 300 + 1, so the final call gets one sample.
        const int n = std::min (300, expected.getNumSamples() - start);
        // The block wraps pointers into expected rather than owning its data, so processBlock
        // writes straight into expected; only two channels are wrapped.
        float* channels[] = { expected.getWritePointer (0, start), expected.getWritePointer (1, start) };
        juce::AudioBuffer<float> block (channels, 2, n);
        processor.processBlock (block, midi);
    }

    const auto written = readAudio (dir.getChildFile ("out.wav")).buffer;
    ASSERT_EQ (written.getNumSamples(), expected.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < written.getNumSamples(); ++s)
            ASSERT_EQ (written.getSample (c, s), expected.getSample (c, s)) << "channel " << c << " sample " << s;
}

// Parses and resolves a command line, then applies it to a fresh processor, to check the order:
// the state first, the preset over it, then each --set in the order given.
TEST_F (RenderTest, StateThenPresetThenEachSetInOrder)
{
    // A saved state with a trim and an input level of its own.
    juce::MemoryBlock blob;
    {
        zep::Processor source;
        // Both values differ from what the test expects a default to give, so the state's effect
        // stays visible: fetInput is one the preset overrides, inputTrimDb one it keeps.
        for (auto [id, value] : { std::pair { "inputTrimDb", 3.0f }, std::pair { "fetInput", 10.0f } })
        {
            auto* p = source.parameters.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        }
        source.getStateInformation (blob);
    }
    // The file holds the processor's raw state bytes as getStateInformation produced them.
    const auto stateFile = dir.getChildFile ("saved.vc2");
    ASSERT_TRUE (stateFile.replaceWithData (blob.getData(), blob.getSize()));

    // The --set's come after the preset wherever they stand on the line; among themselves the last wins.
    juce::StringArray arguments {
        "in.wav", "out.wav", "--set", "mix=90", "--preset", "Drums / Smash Parallel", "--state", stateFile.getFullPathName(),
        "--set",  "mix=50%", "--set", "mix=75"
    };
    // Only parsing and resolving run here, so in.wav and out.wav never need to exist.
    const auto parsed = vrender::parseArguments (arguments);
    ASSERT_TRUE (parsed.status.ok()) << parsed.status.message;

    vrender::Settings settings;
    {
        // resolveSettings works on a scratch processor that is then destroyed; applySettings uses
        // a fresh one, so the checks below see only what Settings carries.
        zep::Processor scratch;
        const auto status = vrender::resolveSettings (scratch, parsed.options, settings);
        ASSERT_TRUE (status.ok()) << status.message;
    }
    zep::Processor processor;
    vrender::applySettings (processor, settings);

    auto value = [&] (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); };
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    EXPECT_FLOAT_EQ (value ("fetInput"), 16.5f);   // the preset replaced the state's 10 dB
    EXPECT_FLOAT_EQ (value ("inputTrimDb"), 3.0f); // presets leave the state's trim alone
    // mix=75 is the last --set and wins over 90 and 50%; the raw value 0.75 shows mix is held from
    // 0 to 1.
    EXPECT_NEAR (value ("mix"), 0.75f, 1.0e-6f);
    // Index 5 of the host-facing parameter list is expected to be mix, and it must show the same
    // normalised value.
    EXPECT_FLOAT_EQ (processor.getParameters()[5]->getValue(), processor.parameters.getParameter ("mix")->convertTo0to1 (0.75f));
}

TEST_F (RenderTest, RendersAreBitIdentical)
{
    // The same options run twice; the whole files, headers included, must match byte for byte.
    const juce::StringArray options { "--preset", "Drums / Crushed", "--set", "attack=6.5", "--block", "128" };

    for (const char* name : { "a.wav", "b.wav" })
    {
        juce::StringArray arguments { stereo.getFullPathName(), path (name) };
        arguments.addArray (options);
        ASSERT_TRUE (render (arguments).status.ok());
    }

    EXPECT_EQ (contents (dir.getChildFile ("a.wav")), contents (dir.getChildFile ("b.wav")));
}

TEST_F (RenderTest, SavedStateReproducesTheRender)
{
    // --save-state records what the first render used; loading it alone must give the same bytes,
    // while a default render must differ, showing the state had an effect.
    ASSERT_TRUE (render ({ stereo.getFullPathName(), path ("first.wav"), "--preset", "Bass / Thick Parallel", "--set", "release=2.5",
                           "--set", "outputTrimDb=-1.5", "--save-state", path ("saved.vc2") })
                     .status.ok());
    ASSERT_TRUE (render ({ stereo.getFullPathName(), path ("again.wav"), "--state", path ("saved.vc2") }).status.ok());
    ASSERT_TRUE (render ({ stereo.getFullPathName(), path ("default.wav") }).status.ok());

    EXPECT_EQ (contents (dir.getChildFile ("first.wav")), contents (dir.getChildFile ("again.wav")));
    EXPECT_NE (contents (dir.getChildFile ("first.wav")), contents (dir.getChildFile ("default.wav")));
}

namespace
{
// A parameter change a host delivers at the start of the block that begins at `sample`.
struct HostChange
{
    // Index of the first sample the change affects; the change is applied before the block that
    // starts there.
    juce::int64 sample;
    const char* id;
    float value;
};

// Runs the buffer through a processor in blocks of `blockSize`, split where a change is
// due, the way a host that automates at block boundaries drives the plug-in.
juce::AudioBuffer<float> processLikeAHost (juce::AudioBuffer<float> audio, int blockSize, const std::vector<HostChange>& changes)
{
    zep::Processor processor;
    // The rate is fixed at 48 kHz and two channels are wrapped below, so inputs must be 48 kHz
    // stereo.
    processor.prepareToPlay (48000.0, blockSize);
    juce::MidiBuffer midi;
    // next indexes the first change not yet applied; the loops only move forward, so changes must
    // be sorted by sample.
    size_t next = 0;

    for (int start = 0; start < audio.getNumSamples();)
    {
        // Applies every change due at or before start in list order, so of two changes at one
        // sample the later in the list stays in force.
        for (; next < changes.size() && changes[next].sample <= start; ++next)
        {
            auto* parameter = processor.parameters.getParameter (changes[next].id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (changes[next].value));
        }

        // The block ends at the block size, the buffer end or the next pending change, whichever
        // comes first: with 512 and a change at 96000, the block from 95744 ends at 96000 instead
        // of 96256.
        int end = std::min (start + blockSize, audio.getNumSamples());
        if (next < changes.size())
            end = std::min (end, static_cast<int> (changes[next].sample));

        // Changes due at start were applied above, so the pending one lies past start and every
        // block has at least one sample.
        float* channels[] = { audio.getWritePointer (0, start), audio.getWritePointer (1, start) };
        juce::AudioBuffer<float> block (channels, 2, end - start);
        processor.processBlock (block, midi);
        start = end;
    }

    // audio was taken by value, so the caller's buffer is untouched and this processed copy is
    // returned.
    return audio;
}

// Exact comparison that stops at the first mismatching sample; only channels 0 and 1 are checked.
void expectSameSamples (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < actual.getNumSamples(); ++s)
            ASSERT_EQ (actual.getSample (c, s), expected.getSample (c, s)) << "channel " << c << " sample " << s;
}
} // namespace

TEST_F (RenderTest, AtChangesAParameterOnTheSampleItNames)
{
    // 2.5 s at 48 kHz: "--at 2.0:fetInput=12" is due at sample 96000, inside a 512-sample block.
    const auto input = file ("long.wav");
    writeWav (input, testSignal (2, 120000, 48000.0), 48000.0);

    // Runs the built command-line binary rather than renderFile, so the --at parsing of the real
    // program is exercised.
    juce::ChildProcess process;
    ASSERT_TRUE (
        process.start (juce::StringArray { VANTREL_RENDER_BINARY, "--at", "2.0:fetInput=12", input.getFullPathName(), path ("out.wav") },
                       juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (60000));
    // The collected output is used only to explain a nonzero exit code.
    ASSERT_EQ (process.getExitCode(), 0u) << output;

    const auto rendered = readAudio (file ("out.wav")).buffer;
    const auto dry = readAudio (input).buffer;
    // 2.0 s × 48000 = 96000, and 96000 / 512 = 187.5, so the host model splits block 187 at the
    // change and the render must match that split.
    expectSameSamples (rendered, processLikeAHost (dry, 512, { { 96000, "fetInput", 12.0f } }));

    // Up to sample 95999 nothing has changed; from 96000 on the input knob drives harder.
    const auto unchanged = processLikeAHost (dry, 512, {});
    for (int c = 0; c < 2; ++c)
    {
        for (int s = 0; s < 96000; ++s)
            ASSERT_EQ (rendered.getSample (c, s), unchanged.getSample (c, s)) << c << " " << s;
        // Sample 96000 is the first that must differ in each channel.
        EXPECT_NE (rendered.getSample (c, 96000), unchanged.getSample (c, 96000)) << c;
    }
}

TEST_F (RenderTest, AtChangesApplyInTimeOrderAndLeaveTheSavedStateAlone)
{
    // Given out of time order; the two at 4000 samples apply in the order given (the last wins),
    // and one lies past the end of the 9001-sample input.
    const auto result =
        render ({ stereo.getFullPathName(), path ("out.wav"), "--block", "1000", "--set", "mix=80%", "--at", "4000smp:ratio=8", "--at",
                  "0.05:attack=6", "--at", "4000smp:ratio=ALL", "--at", "9001smp:mix=10%", "--save-state", path ("saved.xml") });
    ASSERT_TRUE (result.status.ok()) << result.status.message;

    // Only the change at 9001 warns: the input has samples 0 to 9000, so it never takes effect.
    ASSERT_EQ (result.warnings.size(), 1);
    EXPECT_TRUE (result.warnings[0].contains ("--at 9001smp:mix=10%")) << result.warnings[0];
    EXPECT_TRUE (result.warnings[0].contains ("never applied")) << result.warnings[0];
    // The description repeats each --at as it was given on the command line.
    EXPECT_TRUE (result.report.settingsDescription.contains ("at 0.05:attack=6")) << result.report.settingsDescription;

    expectSameSamples (
        readAudio (file ("out.wav")).buffer,
        processLikeAHost (readAudio (stereo).buffer, 1000,
                          { { 0, "mix", 0.8f }, { 2400, "attack", 6.0f }, { 4000, "ratio", 1.0f }, { 4000, "ratio", 4.0f } }));

    // The saved state holds the settings the render started from.
    const auto saved = file ("saved.xml").loadFileAsString();
    // ratio index 0 and attack 3.0 show that none of the --at changes reached the saved state.
    EXPECT_TRUE (saved.contains ("<PARAM id=\"ratio\" value=\"0.0\"/>")) << saved;
    EXPECT_TRUE (saved.contains ("<PARAM id=\"attack\" value=\"3.0\"/>")) << saved;
}

TEST_F (RenderTest, ReportAndPlotDescribeTheFilesWritten)
{
    const auto result = render ({ stereo.getFullPathName(), path ("out.wav"), "--preset", "4", "--plot", path ("levels.png") });
    ASSERT_TRUE (result.status.ok()) << result.status.message;

    const auto input = readAudio (stereo).buffer;
    const auto output = readAudio (dir.getChildFile ("out.wav")).buffer;
    const auto& analysis = *result.report.analysis;
    // Peaks are compared against the files as read back, so the report must describe what was
    // actually written.
    EXPECT_FLOAT_EQ (analysis.inputPeak(), input.getMagnitude (0, input.getNumSamples()));
    EXPECT_FLOAT_EQ (analysis.outputPeak(), output.getMagnitude (0, output.getNumSamples()));
    EXPECT_EQ (analysis.numSamples(), 9001);
    EXPECT_EQ (analysis.windows().size(), 4u); // 50 ms windows: 3 × 2400 samples and the rest
    EXPECT_GT (analysis.maxReductionDb(), 3.0f);
    EXPECT_GT (analysis.averageReductionDb(), 0.0f);
    EXPECT_LE (analysis.averageReductionDb(), analysis.maxReductionDb());

    const auto image = juce::ImageFileFormat::loadFrom (dir.getChildFile ("levels.png"));
    // The plot has a fixed size in pixels, whatever the input length.
    EXPECT_EQ (image.getWidth(), 1200);
    EXPECT_EQ (image.getHeight(), 500);
}

TEST_F (RenderTest, ABypassedRenderSaysSoAndCountsNoGainReduction)
{
    const auto bypassed = render ({ stereo.getFullPathName(), path ("bypassed.wav"), "--preset", "Drums / Crushed", "--set", "bypass=on" });
    ASSERT_TRUE (bypassed.status.ok()) << bypassed.status.message;
    EXPECT_TRUE (bypassed.report.bypassed);
    // Bypassed renders count exactly zero reduction, not merely a small amount.
    EXPECT_EQ (bypassed.report.analysis->maxReductionDb(), 0.0f);
    EXPECT_EQ (bypassed.report.analysis->averageReductionDb(), 0.0f);

    // formatSummary needs only the input and output paths from options here.
    vrender::Options options;
    options.input = stereo;
    options.output = file ("bypassed.wav");
    const auto summary = vrender::formatSummary (options, bypassed.report);
    EXPECT_TRUE (summary.contains ("bypass is on")) << summary;

    // The output is the dry signal: the input itself, bit for bit (no trims are set).
    const auto in = readAudio (stereo).buffer, out = readAudio (file ("bypassed.wav")).buffer;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < in.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (c, i), in.getSample (c, i)) << c << " " << i;

    // The same preset engaged does compress.
    const auto engaged = render ({ stereo.getFullPathName(), path ("engaged.wav"), "--preset", "Drums / Crushed" });
    ASSERT_TRUE (engaged.status.ok());
    EXPECT_FALSE (engaged.report.bypassed);
    EXPECT_GT (engaged.report.analysis->maxReductionDb(), 3.0f);
}

TEST_F (RenderTest, EmptyInputGivesEmptyOutput)
{
    // A stereo buffer of zero samples gives a valid WAV with no audio.
    writeWav (dir.getChildFile ("empty.wav"), juce::AudioBuffer<float> (2, 0), 48000.0);
    const auto result = render ({ path ("empty.wav"), path ("out.flac"), "--plot", path ("empty.png") });
    ASSERT_TRUE (result.status.ok()) << result.status.message;
    EXPECT_EQ (readAudio (dir.getChildFile ("out.flac")).buffer.getNumSamples(), 0);
    // An empty input still produces a plot file.
    EXPECT_TRUE (dir.getChildFile ("empty.png").existsAsFile());
}

TEST_F (RenderTest, FailedRendersLeaveEveryOutputAsItWas)
{
    // Three channels are refused with a message naming the channel count.
    writeWav (dir.getChildFile ("three.wav"), testSignal (3, 500, 48000.0), 48000.0);
    dir.getChildFile ("text.wav").replaceWithText ("not audio");
    dir.getChildFile ("foreign.vc2").replaceWithText ("<xml/>");
    dir.getChildFile ("broken.vc2").replaceWithText (juce::String ("VC2!") + "\x10\x00\x00\x00<ZEPSTATE");
    // The size is given explicitly because the data holds zero bytes that a text write would cut
    // off.
    dir.getChildFile ("other.vc2").replaceWithData ("VC2!\x0b\x00\x00\x00<OTHER/>  \x00", 20);

    const auto out = dir.getChildFile ("out.wav");
    const auto plot = dir.getChildFile ("out.png");
    const auto saved = dir.getChildFile ("out.vc2");
    const juce::String in = stereo.getFullPathName();

    struct Case
    {
        juce::StringArray arguments; // OUT, the plot and the saved state are added
        int exitCode;
        const char* named;
    };

    // Each row must fail with its exit code, kExitIo for inputs that cannot be read and kExitUsage
    // for arguments refused, and a message naming what is wrong.
    const Case cases[] = {
        { { path ("missing.wav") }, vrender::kExitIo, "missing.wav" },
        { { path ("text.wav") }, vrender::kExitIo, "text.wav" },
        { { path ("three.wav") }, vrender::kExitIo, "3 channels" },
        { { in, "--preset", "Drums / glue" }, vrender::kExitUsage, "Drums / glue" },
        { { in, "--preset", "13" }, vrender::kExitUsage, "--preset 13" },
        { { in, "--set", "threshold=3" }, vrender::kExitUsage, "threshold" },
        { { in, "--set", "attack=fast" }, vrender::kExitUsage, "attack=fast" },
        { { in, "--set", "attack=7.01" }, vrender::kExitUsage, "attack=7.01" },
        { { in, "--set", "fetInput=-24.5" }, vrender::kExitUsage, "fetInput=-24.5" },
        { { in, "--set", "mix=140" }, vrender::kExitUsage, "mix=140" },
        { { in, "--set", "ratio=5" }, vrender::kExitUsage, "ratio=5" },
        { { in, "--set", "clean=0.5" }, vrender::kExitUsage, "clean=0.5" },
        { { in, "--state", path ("missing.vc2") }, vrender::kExitIo, "missing.vc2" },
        { { in, "--state", path ("foreign.vc2") }, vrender::kExitIo, "foreign.vc2" },
        { { in, "--state", path ("broken.vc2") }, vrender::kExitIo, "broken.vc2" },
        { { in, "--state", path ("other.vc2") }, vrender::kExitIo, "other.vc2" },
        { { in, "--state", path ("out.wav") }, vrender::kExitUsage, "--state" },
    };

    const juce::String precious ("precious");
    // Fills all three output paths with a marker, then counts the visible files before the run.
    auto prepare = [&] {
        for (const auto& file : { out, plot, saved })
            file.replaceWithText (precious);
        return dir.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*");
    };

    auto check =
        [&] (const vrender::RenderResult& result, int exitCode, const juce::String& named, const juce::String& where, int filesBefore) {
        EXPECT_EQ (result.status.exitCode, exitCode) << where << " -> " << result.status.message;
        EXPECT_TRUE (result.status.message.contains (named)) << where << " -> " << result.status.message;
        // Messages must be a single line.
        EXPECT_FALSE (result.status.message.containsChar ('\n')) << where;
        for (const auto& file : { out, plot, saved })
            EXPECT_EQ (file.loadFileAsString(), precious) << where << ": " << file.getFileName();
        // No temporary file is left behind, hidden or not.
        EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles, "*"), filesBefore) << where;
    };

    for (const auto& c : cases)
    {
        const int before = prepare();
        auto arguments = c.arguments;
        // OUT goes right after the input, as the second positional argument.
        arguments.insert (1, out.getFullPathName());
        arguments.addArray (juce::StringArray { "--plot", plot.getFullPathName(), "--save-state", saved.getFullPathName() });
        // The joined command line labels each failure.
        check (render (arguments), c.exitCode, c.named, arguments.joinIntoString (" "), before);
    }

    // Output paths that cannot be used: the input itself under another spelling, a
    // second output on the same path, a directory that does not exist.
    const auto inputBytes = contents (stereo);
    // A path spelt differently from the input but naming the same file must still be recognised as
    // the input.
    const auto sameAsInput = dir.getChildFile ("sub/../stereo.wav").getFullPathName();
    int before = prepare();
    check (render ({ in, sameAsInput }), vrender::kExitUsage, "input", "OUT is IN", before);
    // The refused render must not have touched the input's bytes.
    EXPECT_EQ (contents (stereo), inputBytes);

    before = prepare();
    // Plot and saved state on one path are refused, and the message names --plot.
    check (render ({ in, out.getFullPathName(), "--save-state", plot.getFullPathName(), "--plot", plot.getFullPathName() }),
           vrender::kExitUsage, "--plot", "plot and state on one path", before);

    before = prepare();
    check (render ({ in, out.getFullPathName(), "--plot", path ("nowhere/levels.png") }), vrender::kExitIo, "nowhere",
           "plot in a missing directory", before);
    // The render must not create the missing directory on its way to failing.
    EXPECT_FALSE (dir.getChildFile ("nowhere").exists());
}

TEST_F (RenderTest, AClippedOutputIsNotedAlsoUnderQuiet)
{
    // A full-scale input with the output knob at its top: a 16-bit file clips.
    ASSERT_TRUE (file ("loud").createDirectory());
    juce::AudioBuffer<float> loud (2, 4800);
    for (int s = 0; s < loud.getNumSamples(); ++s)
        for (int c = 0; c < 2; ++c)
            loud.setSample (c, s, std::sin (0.06 * s) > 0.0 ? 0.99f : -0.99f);
    // The input is 16-bit; each case also writes 16-bit output, where a peak over 0 dBFS cannot be
    // stored.
    writeWav (file ("loud/square.wav"), loud, 48000.0, 16);
    const auto input = path ("loud/square.wav");

    struct Case
    {
        const char* label;
        juce::StringArray arguments;
        const char* inErrors; // empty: nothing on stderr
        const char* inOutput; // empty: nothing on stdout
    };
    // Without -q the note is part of the summary on stdout and stderr stays empty; with -q it
    // becomes a warning on stderr, named by file in a batch.
    const Case cases[] = {
        { "one file",
          { input, path ("out.wav"), "--set", "fetOutput=24", "--bits", "16" },
          "",
          "note            the output peaks above 0 dBFS" },
        { "one file, --quiet",
          { input, path ("out.wav"), "--set", "fetOutput=24", "--bits", "16", "-q" },
          "vantrel-render: warning: the output peaks above 0 dBFS",
          "" },
        { "a batch, --quiet",
          { path ("loud"), "-o", path ("batch"), "--set", "fetOutput=24", "--bits", "16", "-q" },
          "square.wav: the output peaks above 0 dBFS",
          "" },
    };

    for (const auto& c : cases)
    {
        // runRenderer spawns the binary with stdout and stderr captured through files in dir,
        // deleted after reading.
        const auto run = runRenderer (c.arguments, dir);
        EXPECT_EQ (run.exitCode, 0) << c.label << "\n" << run.err;
        // An empty expectation means the stream must be exactly empty, not merely lacking the
        // note.
        if (*c.inErrors == 0)
            EXPECT_EQ (run.err, "") << c.label;
        else
            EXPECT_TRUE (run.err.contains (c.inErrors)) << c.label << "\n" << run.err;
        if (*c.inOutput == 0)
            EXPECT_EQ (run.out, "") << c.label;
        else
            EXPECT_TRUE (run.out.contains (c.inOutput)) << c.label << "\n" << run.out;
    }
}
