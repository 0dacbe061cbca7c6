// The manual's generated tables: written from the real product, the hand-written
// lines kept by preset name, every difference named, and the pictures checked.

#include "tools/manual/ManualTables.h"

#include <gtest/gtest.h>

namespace
{
const vmanual::ProductFacts& facts()
{
    // Both are function-local statics, so the product is read once, on the first call, and every
    // test compares against the same facts.
    static zep::Processor processor;
    static const auto read = vmanual::readProduct (processor);
    return read;
}

// Wraps `content` in the opening and closing markers that updateTables looks for; the name must be
// one it knows. For example, block ("parameters", "") gives the opening marker line followed
// directly by the end marker, which is an empty block for it to fill.
juce::String block (const juce::String& name, const juce::String& content)
{
    return "<!-- generated: " + name + " (make manual) -->\n" + content + "<!-- end of generated: " + name + " -->\n";
}

// The table row whose cells include `cell`, or an empty string.
juce::String rowWith (const juce::String& text, const juce::String& cell)
{
    juce::StringArray lines;
    lines.addLines (text);
    // The first matching line wins. Output cells are padded with spaces, so "| Glue " still
    // matches "| Glue           |", but it would not match a cell such as "Gluey".
    for (const auto& line : lines)
        if (line.contains ("| " + cell + " "))
            return line;
    // An empty result makes the callers' EXPECT_EQ and contains checks fail visibly rather than
    // stop the run.
    return {};
}
} // namespace

TEST (ManualTables, PresetRowsComeFromTheProductAndKeepTheirHandWrittenLines)
{
    // A stale row for Glue with its line, and a row for a preset the product no longer has.
    const auto manual = "# Manual\n\nBefore.\n\n"
        + block ("presets",
                 "| # | Category | Name | INPUT | What it is for |\n|---|---|---|---|---|\n"
                 "| 1 | Drums | Glue | +9.0 dB | Holds a drum bus \\| together. |\n"
                 "| 13 | Drums | Gone | 0.0 dB | Was here once. |\n")
        + "\nAfter.\n";

    // Text outside the markers must come through untouched: the heading and "Before." ahead of the
    // block, and "After." behind it.
    const auto update = vmanual::updateTables (manual, facts());
    EXPECT_TRUE (update.text.startsWith ("# Manual\n\nBefore.\n\n<!-- generated: presets (make manual) -->\n"));
    EXPECT_TRUE (update.text.endsWith ("<!-- end of generated: presets -->\n\nAfter.\n"));
    EXPECT_EQ (update.blocksFound, juce::StringArray ({ "presets" }));

    // Every setting as a host shows it, under the parameters' own names.
    EXPECT_TRUE (
        update.text.contains ("| #   | Category | Name           | INPUT    | OUTPUT  | ATTACK | RELEASE | RATIO | MIX   | CLEAN | "
                              "What it is for |"));
    // The stale +9.0 dB is replaced by the product's values, while the hand-written line is kept,
    // escaped pipe and all.
    EXPECT_EQ (rowWith (update.text, "Glue"),
               "| 1   | Drums    | Glue           | -1.5 dB  | +7.0 dB | 2      | 6       | 4     | 100 % "
               "| off   | Holds a drum bus \\| together. |");
    // An empty hand-written line still leaves its cell, written as "|  |".
    EXPECT_TRUE (rowWith (update.text, "Smash Parallel").contains ("| ALL   | 40 %  | off   |  |"));
    EXPECT_TRUE (rowWith (update.text, "Clean Leveler").contains ("| on    |"));
    EXPECT_FALSE (update.text.contains ("Gone"));

    // Every preset but Glue lacks its line, and says so by its full name.
    EXPECT_EQ (update.problems.size(), static_cast<int> (facts().presets.size()) - 1);
    // Problems name a preset with its category, as "Vocal / Clean Leveler". "Default" appears
    // without a category prefix.
    EXPECT_TRUE (update.problems.contains ("presets: \"Vocal / Clean Leveler\" needs its line in the \"What it is for\" column"));
    EXPECT_TRUE (update.problems.contains ("presets: \"Default\" needs its line in the \"What it is for\" column"));

    // Written again, nothing changes.
    const auto again = vmanual::updateTables (update.text, facts());
    // Running over its own output must leave the text the same and report no differences.
    EXPECT_EQ (again.text, update.text);
    EXPECT_TRUE (again.differences.isEmpty());
}

TEST (ManualTables, ParameterRowsFollowTheHostsOrderAndTellTheTrimsApart)
{
    const auto update = vmanual::updateTables (block ("parameters", ""), facts());
    // Checked first, so that the row checks below don't run against a block that failed to write.
    ASSERT_TRUE (update.problems.isEmpty()) << update.problems.joinIntoString ("\n");

    juce::StringArray ids;
    for (const auto& row : facts().parameters)
        ids.add (row.id);
    EXPECT_EQ (ids,
               juce::StringArray (
                   { "fetInput", "fetOutput", "attack", "release", "ratio", "mix", "clean", "inputTrimDb", "outputTrimDb", "bypass" }));

    // fetInput and inputTrimDb share the INPUT label. They are told apart by the id column, the
    // range and the last column.
    EXPECT_EQ (rowWith (update.text, "`fetInput`"), "| INPUT     | `fetInput`     | -24.0 dB \xe2\x80\xa6 +36.0 dB | 0.0 dB  | yes |");
    EXPECT_EQ (rowWith (update.text, "`inputTrimDb`"), "| INPUT     | `inputTrimDb`  | -24.0 dB \xe2\x80\xa6 +24.0 dB | 0.0 dB  | no |");
    EXPECT_TRUE (rowWith (update.text, "`ratio`").contains ("| 4, 8, 12, 20, ALL "));
    EXPECT_TRUE (rowWith (update.text, "`mix`").contains ("| 0 % \xe2\x80\xa6 100 % "));
    EXPECT_TRUE (rowWith (update.text, "`clean`").endsWith ("| yes |"));
    EXPECT_TRUE (rowWith (update.text, "`bypass`").endsWith ("| no |"));
}

TEST (ManualTables, DifferencesNameTheirRowsAndShowTheBlockAsItShouldRead)
{
    const auto written = vmanual::updateTables (block ("parameters", ""), facts()).text;
    ASSERT_TRUE (vmanual::updateTables (written, facts()).differences.isEmpty());

    // replace changes every occurrence, so the "no" to "yes" edit hits both trim rows. Renaming
    // the bypass id produces two findings: a missing row and an unknown one.
    const auto stale = written.replace ("| 0.0 dB  | no |", "| 0.0 dB  | yes |")
                           .replace ("| BYPASS    | `bypass`       |", "| BYPASS    | `off`          |");
    const auto update = vmanual::updateTables (stale, facts());
    // All findings in one block are gathered into a single difference.
    ASSERT_EQ (update.differences.size(), 1);

    const auto& difference = update.differences[0];
    EXPECT_TRUE (difference.contains ("\"inputTrimDb\" differs")) << difference;
    EXPECT_TRUE (difference.contains ("\"outputTrimDb\" differs")) << difference;
    EXPECT_TRUE (difference.contains ("\"bypass\" has no row")) << difference;
    EXPECT_TRUE (difference.contains ("\"off\" is not in the product")) << difference;
    // fetInput's row ends in "yes", so the edit left it alone. Rows that match the product must
    // not be named.
    EXPECT_FALSE (difference.contains ("\"fetInput\"")) << difference;
    EXPECT_TRUE (difference.contains ("it should read:\n")) << difference;
    // The difference shows the block as it should read, each line indented by four spaces.
    EXPECT_TRUE (difference.contains ("    | OUTPUT    | `outputTrimDb` |")) << difference;
}

TEST (ManualTables, MarkersMustBeKnownAndClosed)
{
    const auto unclosed = vmanual::updateTables ("<!-- generated: presets (make manual) -->\n| a |\n", facts());
    ASSERT_EQ (unclosed.problems.size(), 1);
    EXPECT_TRUE (unclosed.problems[0].contains ("has no <!-- end of generated: presets -->"));
    // A block with no end marker is reported, and the text is returned exactly as given.
    EXPECT_EQ (unclosed.text, "<!-- generated: presets (make manual) -->\n| a |\n");

    const auto unknown = vmanual::updateTables ("<!-- generated: knobs (make manual) -->\n", facts());
    ASSERT_EQ (unknown.problems.size(), 1);
    EXPECT_TRUE (unknown.problems[0].contains ("unknown generated block"));
}

TEST (ManualTables, MissingImagesAreNamedAsLinked)
{
    // The temporary file's path serves only as a unique folder for the linked pictures.
    const juce::TemporaryFile folderFile;
    const auto folder = folderFile.getFile();
    ASSERT_TRUE (folder.getChildFile ("pictures").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("pictures/curve.png").replaceWithText ("png"));
    ASSERT_TRUE (folder.getChildFile ("here.png").replaceWithText ("png"));

    struct Case
    {
        const char* markdown;
        juce::StringArray missing;
    };
    // Missing targets are listed exactly as linked, fragment included, as in "gone-1x.png#top". A
    // quoted title is not part of the target. Links to .md pages and to https addresses are not
    // checked. In a nested link, only the outer target is missing here. An image inside a fenced
    // code block is not checked.
    const Case cases[] = {
        { "![A curve](pictures/curve.png) and [the same](pictures/curve.png \"title\")", {} },
        { "![Labelled](editor-labelled-2x.png)", { "editor-labelled-2x.png" } },
        { "[2x](here.png), [1x](gone-1x.png#top), [page](other.md), [site](https://example.org/x.png)", { "gone-1x.png#top" } },
        { "[![inner](here.png)](outer.png)", { "outer.png" } },
        { "```\n![in code](nothing.png)\n```\n![after](nothing.png)", { "nothing.png" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vmanual::missingImages (c.markdown, folder), c.missing) << c.markdown;

    // The folder and the pictures in it are removed by hand at the end of the test.
    folder.deleteRecursively();
}
