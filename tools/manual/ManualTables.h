#pragma once

// The manual's tables, kept equal to the product. A Markdown file holds blocks
// between marker lines,
//
//     <!-- generated: presets (make manual) -->
//     ...
//     <!-- end of generated: presets -->
//
// whose text this program writes from the product itself: the factory presets
// with every setting as a host shows it, and the host parameters with their
// ranges, defaults and whether the panel has a control for them. The presets'
// "What it is for" lines are written by hand; they are kept, matched by the
// preset's full name, whenever the table is written again.

#include "shell/Processor.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vmanual
{

/** What the tables show, read once from a processor and its editor. */
struct ProductFacts
{
    struct PresetRow
    {
        juce::String fullName; // the host program's name, "Drums / Glue"
        juce::String category;
        juce::String name;
        juce::StringArray settings; // as a host shows them, one per heading
    };

    struct ParameterRow
    {
        juce::String name;
        juce::String id;
        juce::String range;
        juce::String defaultText;
        bool onPanel = false;
    };

    juce::StringArray settingHeadings; // the product parameters' names, in declaration order
    std::vector<PresetRow> presets;
    std::vector<ParameterRow> parameters; // in the order hosts list them
};

/** Reads the presets, the parameters and the panel's controls from the processor,
    opening its editor to ask the panel which parameters its controls bind. Needs
    JUCE's GUI set up (no display is opened). */
ProductFacts readProduct (zep::Processor& processor);

/** The heading of the column that holds the hand-written lines. */
inline const juce::String kPurposeHeading { "What it is for" };

/** A Markdown file's text with its generated blocks written again. */
struct Update
{
    juce::String text;
    juce::StringArray blocksFound; // "presets", "parameters", as the text holds them
    /** What stops the file from being right: a preset without its line, a marker without its end. */
    juce::StringArray problems;
    /** For each block whose text changed: the rows that differ, old and new, and the block as it should read. */
    juce::StringArray differences;
};

/** Writes every generated block in `markdown` from the facts; text outside the blocks is kept as it is. */
Update updateTables (const juce::String& markdown, const ProductFacts& facts);

/** The images the Markdown text links (![..](x.png) and [..](x.png), not web addresses)
    that do not exist relative to `folder`, each as linked. */
juce::StringArray missingImages (const juce::String& markdown, const juce::File& folder);

} // namespace vmanual
