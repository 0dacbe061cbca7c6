// The renderer's command line: what it accepts, which command it makes of it, and
// a clear message naming the culprit for everything it refuses.

#include "tools/render/Options.h"

#include <gtest/gtest.h>

namespace
{
// Checks parseArguments. It covers a single render with each option in its spaced and "=" forms, a
// batch chosen by -o, and a pictures command that takes no audio. It also covers the file-less
// commands and which of them wins, and the refusals, each a one-line usage error naming the
// offending argument. The remaining tests cover the order and sample times of --at and
// parseNumber's plain decimal numbers. The --version test runs the built binary itself. parse
// copies its list into a juce::StringArray for parseArguments.
vrender::ParseResult parse (std::initializer_list<const char*> arguments)
{
    juce::StringArray list;
    for (const auto* argument : arguments)
        list.add (argument);
    return vrender::parseArguments (list);
}
} // namespace

TEST (RenderArguments, ReadsEveryOptionInBothSpellings)
{
    // Both spellings appear: --set with a separate value and --set=, plus --save-state= and
    // --bits=. Relative paths come back resolved against the working directory.
    const auto result = parse ({ "in.flac", "out.aiff", "--preset", "Drums / Glue", "--set", "fetInput=-3.5 dB", "--set=mix=40%", "--state",
                                 "a.vc2", "--save-state=b.xml", "--block", "64", "--bits=16", "--plot", "p.png", "-q" });
    ASSERT_TRUE (result.status.ok()) << result.status.message;

    const auto& o = result.options;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    EXPECT_EQ (o.command, vrender::Command::render);
    EXPECT_EQ (o.input, cwd.getChildFile ("in.flac"));
    EXPECT_EQ (o.output, cwd.getChildFile ("out.aiff"));
    EXPECT_EQ (o.preset, "Drums / Glue");
    // The two settings keep their command-line order, and each value keeps its text, unit and
    // spaces included, such as -3.5 dB.
    ASSERT_EQ (o.settings.size(), 2u);
    EXPECT_EQ (o.settings[0].id, "fetInput");
    EXPECT_EQ (o.settings[0].text, "-3.5 dB");
    EXPECT_EQ (o.settings[1].id, "mix");
    EXPECT_EQ (o.settings[1].text, "40%");
    EXPECT_EQ (o.stateIn, cwd.getChildFile ("a.vc2"));
    EXPECT_EQ (o.stateOut, cwd.getChildFile ("b.xml"));
    EXPECT_EQ (o.plot, cwd.getChildFile ("p.png"));
    EXPECT_EQ (o.blockSize, 64);
    EXPECT_EQ (o.sampleFormat, vrender::SampleFormat::int16);
    EXPECT_TRUE (o.quiet);
}

TEST (RenderArguments, BatchesTakeFilesAndFoldersIntoAFolder)
{
    // Two inputs with -o make a batch.
    const auto result = parse ({ "kick.wav", "stems/", "-o", "out", "--format", "flac", "-j", "2", "--plots", "--quality", "4" });
    ASSERT_TRUE (result.status.ok()) << result.status.message;

    const auto& o = result.options;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    EXPECT_EQ (o.command, vrender::Command::batch);
    ASSERT_EQ (o.inputs.size(), 2u);
    EXPECT_EQ (o.inputs[1], cwd.getChildFile ("stems"));
    // inputs holds the resolved folder, while inputArguments keeps the text as typed, trailing
    // slash included.
    EXPECT_EQ (o.inputArguments[1], "stems/");
    EXPECT_EQ (o.outputDir, cwd.getChildFile ("out"));
    EXPECT_EQ (o.format, vrender::FileType::flac);
    EXPECT_EQ (o.jobs, 2);
    EXPECT_TRUE (o.plots);
    EXPECT_EQ (o.oggQuality, 4);

    // One input is a batch too: -o decides.
    EXPECT_EQ (parse ({ "a.wav", "--output-dir=out" }).options.command, vrender::Command::batch);
}

TEST (RenderArguments, PicturesTakeNoAudioFiles)
{
    // A pictures line takes a preset but no audio files; ratio=4,ALL compares that parameter at
    // two values.
    const auto result =
        parse ({ "--curve", "c.png", "--curve-compare", "ratio=4,ALL", "--step", "s.png", "--step-levels", "-50,-20", "--preset", "1" });
    ASSERT_TRUE (result.status.ok()) << result.status.message;

    const auto& o = result.options;
    EXPECT_EQ (o.command, vrender::Command::pictures);
    EXPECT_EQ (o.compare.kind, vrender::CurveCompare::Kind::parameter);
    EXPECT_EQ (o.compare.id, "ratio");
    EXPECT_EQ (o.compare.values, juce::StringArray ({ "4", "ALL" }));
    EXPECT_EQ (o.stepLowDb, -50.0f);
    EXPECT_EQ (o.stepHighDb, -20.0f);

    // presets= compares presets, and the space after the comma is not part of the next name.
    const auto presets = parse ({ "--curve", "c.png", "--curve-compare", "presets=Default, Drums / Glue" });
    ASSERT_TRUE (presets.status.ok());
    EXPECT_EQ (presets.options.compare.kind, vrender::CurveCompare::Kind::presets);
    EXPECT_EQ (presets.options.compare.values, juce::StringArray ({ "Default", "Drums / Glue" }));
}

TEST (RenderArguments, CommandsWithoutFiles)
{
    EXPECT_EQ (parse ({ "--list-presets" }).options.command, vrender::Command::listPresets);
    EXPECT_EQ (parse ({ "--list-params" }).options.command, vrender::Command::listParams);
    // Help wins over anything else on the line, even mistakes.
    EXPECT_EQ (parse ({ "in.wav", "--bogus", "--help" }).options.command, vrender::Command::help);
    EXPECT_EQ (parse ({ "-h" }).options.command, vrender::Command::help);
    EXPECT_EQ (parse ({ "--version" }).options.command, vrender::Command::version);
    EXPECT_EQ (parse ({ "--version", "--help" }).options.command, vrender::Command::help);
    // The usage text must list the file-less commands together on one line.
    EXPECT_TRUE (vrender::usageText().contains ("vantrel-render --list-presets | --list-params | --help | --version\n"));
}

TEST (RenderArguments, VersionPrintsTheBuildsVersion)
{
    juce::ChildProcess process;
    // Runs the built renderer named by VANTREL_RENDER_BINARY, waiting up to 30 s. It expects exit
    // code 0 and exactly the name and VANTREL_PROJECT_VERSION on one line.
    ASSERT_TRUE (process.start (juce::StringArray { VANTREL_RENDER_BINARY, "--version" }, juce::ChildProcess::wantStdOut));
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (30000));
    EXPECT_EQ (process.getExitCode(), 0u) << output;
    EXPECT_EQ (output, juce::String ("vantrel-render ") + VANTREL_PROJECT_VERSION + "\n");
}

TEST (RenderArguments, RefusesBadCommandLinesNamingTheArgument)
{
    struct Case
    {
        std::vector<const char*> arguments;
        const char* named; // must appear in the message
    };

    // Some of the rules shown: more than two files need -o FOLDER, and an output needs a known
    // extension. 32-bit float is refused for FLAC and AIFF, while for Ogg --bits points to
    // --quality. --block 0 and 65537 are both refused, and a value of a lone space counts as no
    // value. Negative times and ms are not times, and picture options and audio files do not mix.
    const Case cases[] = {
        { {}, "IN OUT" },
        { { "in.wav" }, "IN OUT" },
        { { "in.wav", "out.wav", "extra.wav" }, "-o FOLDER" },
        { { "in.wav", "" }, "empty" },
        { { "in.wav", "out.wav", "--bogus" }, "--bogus" },
        { { "in.wav", "out.wav", "--quiet=1" }, "--quiet" },
        { { "in.wav", "out.mp3" }, ".mp3" },
        { { "in.wav", "out" }, "OUT" },
        { { "in.wav", "out.flac", "--bits", "32f" }, "--bits 32f" },
        { { "in.wav", "out.aif", "--bits", "32f" }, "--bits 32f" },
        { { "in.wav", "out.ogg", "--bits", "16" }, "--quality" },
        { { "in.wav", "out.wav", "--bits", "32" }, "--bits 32" },
        { { "in.wav", "out.wav", "--block", "0" }, "--block 0" },
        { { "in.wav", "out.wav", "--block", "65537" }, "--block 65537" },
        { { "in.wav", "out.wav", "--block", "12k" }, "--block 12k" },
        { { "in.wav", "out.wav", "--block" }, "--block" },
        { { "in.wav", "out.wav", "--preset" }, "--preset" },
        { { "in.wav", "out.wav", "--preset", "" }, "--preset" },
        { { "in.wav", "out.wav", "--preset", "1", "--preset", "2" }, "more than once" },
        { { "in.wav", "out.wav", "--set", "attack" }, "--set attack" },
        { { "in.wav", "out.wav", "--set", "=3" }, "--set =3" },
        { { "in.wav", "out.wav", "--set", "attack=" }, "--set attack=" },
        { { "in.wav", "out.wav", "--set", "attack= " }, "no value" },
        { { "in.wav", "out.wav", "--at", "fetInput=3" }, "TIME:ID=VALUE" },
        { { "in.wav", "out.wav", "--at", "2.0:fetInput" }, "TIME:ID=VALUE" },
        { { "in.wav", "out.wav", "--at", "2.0:fetInput=" }, "no value" },
        { { "in.wav", "out.wav", "--at", "-1:fetInput=3" }, "'-1' is not a time" },
        { { "in.wav", "out.wav", "--at", "soon:fetInput=3" }, "'soon' is not a time" },
        { { "in.wav", "out.wav", "--at", "1.5smp:fetInput=3" }, "'1.5smp' is not a time" },
        { { "in.wav", "out.wav", "--at", "2ms:fetInput=3" }, "'2ms' is not a time" },
        { { "--curve", "c.png", "--at", "1:mix=50%" }, "--at" },
        { { "in.wav", "out.wav", "--plot", "levels.jpg" }, "--plot" },
        { { "in.wav", "out.wav", "--format", "flac" }, "--format" },
        { { "in.wav", "out.wav", "--plots" }, "--plots" },
        { { "in.wav", "out.wav", "--quality", "11" }, "--quality 11" },
        { { "a.wav", "-o", "out", "--plot", "p.png" }, "--plots" },
        { { "a.wav", "-o", "out", "--format", "mp3" }, "--format mp3" },
        { { "a.wav", "-o", "out", "--format", "flac", "--bits", "32f" }, "--bits 32f" },
        { { "a.wav", "-o", "out", "--jobs", "0" }, "--jobs 0" },
        { { "-o", "out" }, "no input" },
        { { "a.wav", "-o", "out", "--curve", "c.png" }, "--curve" },
        { { "--curve", "c.png", "in.wav" }, "in.wav" },
        { { "--curve", "c.svg" }, "c.svg" },
        { { "--curve", "c.png", "--block", "64" }, "--block" },
        { { "--curve-compare", "ratio", "--step", "s.png" }, "--curve-compare needs --curve" },
        { { "--curve", "c.png", "--curve-compare", "ratio=4,,8" }, "--curve-compare" },
        { { "--step", "s.png", "--step-levels", "-10,-40" }, "--step-levels" },
        { { "--list-presets", "in.wav" }, "--list-presets" },
        { { "--list-params", "--block", "64" }, "--list-params" },
        { { "--list-presets", "--list-params" }, "cannot be combined" },
        { { "--version", "in.wav" }, "--version" },
        { { "--version", "--list-presets" }, "cannot be combined" },
    };

    for (const auto& c : cases)
    {
        juce::StringArray arguments;
        for (const auto* argument : c.arguments)
            arguments.add (argument);

        const auto result = vrender::parseArguments (arguments);
        const auto where = arguments.joinIntoString (" ");
        // Every refusal must be a usage error whose message contains the named text and no line
        // break, so it prints as a single line.
        EXPECT_EQ (result.status.exitCode, vrender::kExitUsage) << where;
        EXPECT_TRUE (result.status.message.contains (c.named)) << where << " -> " << result.status.message;
        EXPECT_FALSE (result.status.message.containsChar ('\n')) << where;
    }
}

TEST (RenderArguments, AtTakesSecondsOrSamplesAndKeepsItsOrder)
{
    // --at and --set fill separate lists. The four timed settings keep their command-line order,
    // and each keeps the argument it came from.
    const auto result = parse ({ "in.wav", "out.wav", "--at", "2.0:fetInput=12", "--at=96000smp:mix=50%", "--set", "attack=2", "--at",
                                 "0.25s:ratio=ALL", "--at", "0:clean=on" });
    ASSERT_TRUE (result.status.ok()) << result.status.message;

    const auto& timed = result.options.timedSettings;
    ASSERT_EQ (timed.size(), 4u);
    EXPECT_EQ (timed[0].setting.id, "fetInput");
    EXPECT_EQ (timed[0].setting.text, "12");
    EXPECT_EQ (timed[0].argument, "2.0:fetInput=12");
    EXPECT_EQ (timed[1].setting.text, "50%");
    EXPECT_EQ (result.options.settings.size(), 1u);

    struct Expected
    {
        size_t index;
        double rate;
        juce::int64 sample;
    };
    // sampleAt turns a time into a sample index at a given rate. 2.0 s is 96000 at 48 kHz and
    // 88200 at 44.1 kHz, 96000smp stays 96000 at any rate, 0.25s is 12000 at 48 kHz, and 0 is 0.
    for (const auto& [index, rate, sample] :
         { Expected { 0, 48000.0, 96000 }, Expected { 0, 44100.0, 88200 }, Expected { 1, 48000.0, 96000 }, Expected { 1, 8000.0, 96000 },
           Expected { 2, 48000.0, 12000 }, Expected { 2, 22050.0, 5513 }, // 5512.5 rounds up
           Expected { 3, 48000.0, 0 } })
        EXPECT_EQ (timed[index].time.sampleAt (rate), sample) << timed[index].argument << " at " << rate << " Hz";
}

TEST (RenderArguments, ReadsPlainDecimalNumbersOnly)
{
    // Accepted forms include a sign, a leading point and an exponent: .35 reads as 0.35 and 1e-1
    // as 0.1.
    const std::pair<const char*, double> accepted[] = { { "3", 3.0 }, { "-24", -24.0 }, { ".35", 0.35 }, { "+6.5", 6.5 }, { "1e-1", 0.1 } };
    for (const auto& [text, expected] : accepted)
    {
        double value = 0.0;
        ASSERT_TRUE (vrender::parseNumber (text, value)) << text;
        EXPECT_DOUBLE_EQ (value, expected) << text;
    }

    // Also refused: a number a double holds only as 0 or a subnormal value, and text after the number.
    for (const char* text : { "", " 3", "3 ", "3x", "0x3", "nan", "inf", "1e999", "fast", "1e3899998092651367", "1e-400", "1e-310", "2e",
                              "2e+", "1-2", "1.2.3", "+-1", "3,5" })
    {
        // Among the refusals: surrounding spaces, hex, nan and inf, and 1e999, which overflows.
        // 1e-400 would round to 0 and 1e-310 falls below the smallest normal double. An exponent
        // with no digits and a comma as decimal point are refused too.
        double value = 0.0;
        EXPECT_FALSE (vrender::parseNumber (text, value)) << text;
    }
}
