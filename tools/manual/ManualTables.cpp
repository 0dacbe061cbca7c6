/*
 * Gathers facts from a live Processor: each preset's settings as display text, and each
 * parameter's name, ID, range, default and whether a visible panel control binds it. It then
 * renders them as Markdown tables between generated markers. updateTables copies the document line
 * by line and replaces each known block with freshly rendered lines. Along the way it records
 * row-by-row differences from what was written, and problems such as unknown or unclosed markers
 * or presets without a purpose line. A preset row's hand-written purpose is carried over from the
 * old table by the preset's full name. missingImages separately finds local image links outside
 * fenced code whose files do not exist.
 */
#include "tools/manual/ManualTables.h"

#include "editor/Editor.h"
#include "tools/render/ParameterText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <regex>
#include <string>

namespace vmanual
{
namespace
{
    // A value in the words the plug-in shows and vantrel-render's --set takes:
    // "+3.0 dB", "40 %", "3", "ALL", "off".
    juce::String shown (juce::RangedAudioParameter& parameter, float normalised)
    {
        return vrender::describeValue (parameter, normalised);
    }

    // Every value of a stepped parameter (choices, on/off), or "min … max".
    juce::String rangeOf (juce::RangedAudioParameter& parameter)
    {
        // Discrete and boolean parameters list every value. Continuous ones show the two ends of
        // the normalised range, 0 and 1, as the plug-in displays them.
        if (parameter.isDiscrete() || parameter.isBoolean())
            return vrender::describeRange (parameter);
        return shown (parameter, 0.0f) + " \xe2\x80\xa6 " + shown (parameter, 1.0f);
    }

    // The parameter IDs that the panel's controls bind (their component IDs).
    juce::StringArray panelControls (zep::Processor& processor)
    {
        // Creates the editor without showing it and collects the component IDs of the panel's
        // visible direct children. If the editor is not a zep::Editor or has no panel, the list is
        // empty and every parameter reads "no".
        juce::StringArray ids;
        const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        if (auto* shellEditor = dynamic_cast<zep::Editor*> (editor.get()))
            if (auto* panel = shellEditor->getPanel())
                for (auto* child : panel->getChildren())
                    if (child->isVisible() && child->getComponentID().isNotEmpty())
                        ids.addIfNotAlreadyThere (child->getComponentID());
        return ids;
    }

    //==============================================================================
    // Markdown tables

    juce::String escapeCell (const juce::String& text)
    {
        // Escaping a bar keeps cell text from splitting the row. cellsOf keeps escapes, so written
        // and generated cells are compared in the same escaped form.
        return text.replace ("|", "\\|");
    }

    // The cells of a table row, trimmed, as written (escapes kept).
    juce::StringArray cellsOf (const juce::String& line)
    {
        juce::StringArray cells;
        const auto row = line.trim();
        if (! row.startsWithChar ('|'))
            return cells;

        juce::String cell;
        // For example, "| a \| b | c |" gives the cells "a \| b" and "c". Blank cells between bars
        // are kept: "| | x |" gives "" and "x".
        for (int i = 1; i < row.length(); ++i)
        {
            const auto c = row[i];
            // A backslash takes the next character with it, so an escaped bar does not end the
            // cell.
            if (c == '\\' && i + 1 < row.length())
            {
                cell << c << row[i + 1];
                ++i;
            }
            else if (c == '|')
            {
                cells.add (cell.trim());
                cell.clear();
            }
            else
            {
                cell << c;
            }
        }
        if (cell.trim().isNotEmpty()) // a row without its closing bar
            cells.add (cell.trim());
        return cells;
    }

    bool isTableLine (const juce::String& line)
    {
        return line.trim().startsWithChar ('|');
    }

    bool isSeparatorRow (const juce::StringArray& cells)
    {
        // A separator row has only cells such as "---" or ":--:". An empty cell or any other
        // character means it is an ordinary row.
        for (const auto& cell : cells)
            if (cell.isEmpty() || ! cell.containsOnly (":-"))
                return false;
        return ! cells.isEmpty();
    }

    // Rows of cells (the first the headings) as Markdown lines, every column but the
    // last padded to its widest cell so that the source reads as a table too.
    juce::StringArray tableLines (const std::vector<juce::StringArray>& rows)
    {
        // The heading row sets the column count and must exist. Widths start at 3 so each
        // separator cell gets at least three dashes, and the last column is never padded.
        const int columns = rows.front().size();
        std::vector<int> widths (static_cast<size_t> (columns), 3);
        for (const auto& row : rows)
            for (int c = 0; c + 1 < columns; ++c)
                widths[static_cast<size_t> (c)] = juce::jmax (widths[static_cast<size_t> (c)], row[c].length());

        auto line = [&] (const juce::StringArray& cells) {
            juce::String text;
            for (int c = 0; c < columns; ++c)
            {
                const bool last = c + 1 == columns;
                // With widths {4}, the cells "ID" and "x" give "| ID   | x |".
                text << "| " << (last ? cells[c] : cells[c].paddedRight (' ', widths[static_cast<size_t> (c)])) << " ";
            }
            return text + "|";
        };

        juce::StringArray lines;
        lines.add (line (rows.front()));
        juce::StringArray separator;
        for (int c = 0; c < columns; ++c)
            separator.add (juce::String::repeatedString ("-", c + 1 == columns ? 3 : widths[static_cast<size_t> (c)]));
        lines.add (line (separator));
        for (size_t r = 1; r < rows.size(); ++r)
            lines.add (line (rows[r]));
        return lines;
    }

    //==============================================================================
    // The two blocks

    const juce::String kCategoryHeading { "Category" };
    const juce::String kNameHeading { "Name" };
    const juce::String kIdHeading { "ID" };

    juce::String fullNameOf (const juce::String& category, const juce::String& name)
    {
        // Category "X" and name "Y" give "X / Y"; an empty category gives just the name.
        return category.isEmpty() ? name : category + " / " + name;
    }

    // One table's rows keyed for comparison: a preset by its full name, a parameter by its ID.
    struct KeyedRows
    {
        juce::StringArray headings;
        // Rows stay in written order, each paired with its key.
        std::vector<std::pair<juce::String, juce::StringArray>> rows;
    };

    KeyedRows readTable (const juce::StringArray& lines, const juce::StringArray& keyHeadings)
    {
        KeyedRows table;
        for (const auto& line : lines)
        {
            if (! isTableLine (line))
                continue;
            const auto cells = cellsOf (line);
            // The first table line in the block becomes the heading row. Every later table line
            // joins the same table, and non-table lines such as blank ones are skipped.
            if (table.headings.isEmpty())
            {
                table.headings = cells;
                continue;
            }
            if (isSeparatorRow (cells))
                continue;

            juce::StringArray keyParts;
            for (const auto& heading : keyHeadings)
                keyParts.add (cells[table.headings.indexOf (heading)]);
            // (an ID is written as code: `fetInput`)
            const auto key = keyParts.size() == 2 ? fullNameOf (keyParts[0], keyParts[1]) : keyParts[0];
            table.rows.push_back ({ key.removeCharacters ("`"), cells });
        }
        return table;
    }

    struct Generated
    {
        KeyedRows expected;
        juce::StringArray problems;
    };

    // The columns are "#" (the preset's index from 0), Category, Name, one column per setting of
    // preset 0, and the purpose column.
    Generated presetTable (const ProductFacts& facts, const KeyedRows& old)
    {
        // The hand-written lines, by the preset's full name.
        std::map<juce::String, juce::String> purposes;
        // Without a purpose column, such as in a new block, no purposes are carried over and every
        // preset is reported as a problem.
        const int purposeColumn = old.headings.indexOf (kPurposeHeading);
        if (purposeColumn >= 0)
            for (const auto& [key, cells] : old.rows)
                purposes[key] = cells[purposeColumn];

        Generated table;
        table.expected.headings.add ("#");
        table.expected.headings.add (kCategoryHeading);
        table.expected.headings.add (kNameHeading);
        table.expected.headings.addArray (facts.settingHeadings);
        table.expected.headings.add (kPurposeHeading);

        for (size_t i = 0; i < facts.presets.size(); ++i)
        {
            const auto& preset = facts.presets[i];
            juce::StringArray cells { juce::String (static_cast<int> (i)), escapeCell (preset.category), escapeCell (preset.name) };
            for (const auto& setting : preset.settings)
                cells.add (escapeCell (setting));

            // The line is looked up by full name, so renaming or recategorising a preset drops its
            // old line and reports it as missing.
            const auto purpose = purposes.find (preset.fullName);
            const auto line = purpose != purposes.end() ? purpose->second : juce::String();
            if (line.isEmpty())
                table.problems.add ("presets: \"" + preset.fullName + "\" needs its line in the \"" + kPurposeHeading + "\" column");
            // The purpose is copied as written, without escaping it again.
            cells.add (line);
            table.expected.rows.push_back ({ preset.fullName, cells });
        }
        return table;
    }

    // One row per ranged parameter, in the processor's order, keyed by the raw ID; the ID cell
    // wraps it in backticks.
    Generated parameterTable (const ProductFacts& facts)
    {
        Generated table;
        table.expected.headings = { "Host name", kIdHeading, "Range", "Default", "Control on the panel" };
        for (const auto& parameter : facts.parameters)
            table.expected.rows.push_back ({ parameter.id,
                                             { escapeCell (parameter.name), "`" + parameter.id + "`", escapeCell (parameter.range),
                                               escapeCell (parameter.defaultText), parameter.onPanel ? "yes" : "no" } });
        return table;
    }

    juce::StringArray blockLines (const KeyedRows& table)
    {
        std::vector<juce::StringArray> rows { table.headings };
        for (const auto& row : table.rows)
            rows.push_back (row.second);
        auto lines = tableLines (rows);
        // A blank line before and after the table, so the block reads: blank, table, blank.
        lines.insert (0, {});
        lines.add ({});
        return lines;
    }

    // Where the written block differs from the product's, row by row.
    juce::String describeDifferences (const juce::String& block, const KeyedRows& old, const KeyedRows& expected,
                                      const juce::StringArray& expectedLines)
    {
        // Cells are compared after trimming. A block that differs only in padding or blank lines
        // therefore lists no rows here, only the full text it should read.
        juce::String text = block + ": the table differs from the product (make manual writes it):\n";
        const auto rowText = [] (const juce::StringArray& cells) { return "| " + cells.joinIntoString (" | ") + " |"; };

        if (old.headings != expected.headings)
            text << "  the heading row differs\n    manual:  " << rowText (old.headings) << "\n    product: " << rowText (expected.headings)
                 << "\n";

        for (const auto& [key, cells] : expected.rows)
        {
            const juce::StringArray* written = nullptr;
            // When keys repeat among the written rows, the last match is the one compared.
            for (const auto& row : old.rows)
                if (row.first == key)
                    written = &row.second;

            if (written == nullptr)
                text << "  \"" << key << "\" has no row\n    product: " << rowText (cells) << "\n";
            else if (*written != cells)
                text << "  \"" << key << "\" differs\n    manual:  " << rowText (*written) << "\n    product: " << rowText (cells) << "\n";
        }

        // Written rows whose key the product lacks are reported as well.
        for (const auto& [key, cells] : old.rows)
        {
            bool known = false;
            for (const auto& row : expected.rows)
                known = known || row.first == key;
            if (! known)
                text << "  \"" << key << "\" is not in the product\n    manual:  " << rowText (cells) << "\n";
        }

        text << "  it should read:\n";
        for (const auto& line : expectedLines)
            text << "    " << line << "\n";
        return text;
    }

    juce::String startMarker (const juce::String& block)
    {
        return "<!-- generated: " + block + " (make manual) -->";
    }

    juce::String endMarker (const juce::String& block)
    {
        return "<!-- end of generated: " + block + " -->";
    }
} // namespace

ProductFacts readProduct (zep::Processor& processor)
{
    ProductFacts facts;

    // The headings of preset 0 are used for the whole table, so every preset's settings are placed
    // under them in the order forEachPresetValue gives.
    for (int i = 0; i < static_cast<int> (processor.presets.size()); ++i)
    {
        const auto& preset = processor.presets[static_cast<size_t> (i)];
        // The full name, the key for the purpose lookup, comes from getProgramName.
        ProductFacts::PresetRow row { processor.getProgramName (i), preset.category, preset.name, {} };
        juce::StringArray headings;
        processor.forEachPresetValue (i, [&] (juce::RangedAudioParameter& parameter, float value) {
            headings.add (parameter.getName (64));
            row.settings.add (shown (parameter, value));
        });
        if (i == 0)
            facts.settingHeadings = headings;
        facts.presets.push_back (row);
    }

    const auto onPanel = panelControls (processor);
    // Parameters that are not RangedAudioParameter are left out. A parameter counts as on the
    // panel only if its ID equals a visible child's component ID.
    for (auto* base : processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base))
            facts.parameters.push_back ({ parameter->getName (64), parameter->getParameterID(), rangeOf (*parameter),
                                          shown (*parameter, parameter->getDefaultValue()),
                                          onPanel.contains (parameter->getParameterID()) });

    return facts;
}

Update updateTables (const juce::String& markdown, const ProductFacts& facts)
{
    Update update;
    juce::StringArray lines;
    lines.addLines (markdown);
    const bool endsWithNewline = markdown.endsWithChar ('\n');
    // A file ending in a newline would otherwise gain a blank line on every run; the newline is
    // put back when the lines are joined again.
    if (endsWithNewline && lines.size() > 0 && lines[lines.size() - 1].isEmpty())
        lines.remove (lines.size() - 1); // the line break that ends the file, not an empty line

    juce::StringArray out;
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i];
        out.add (line);

        const auto trimmed = line.trim();
        // Only a line whose trimmed text starts "<!-- generated:" can open a block, and it must
        // equal a start marker exactly.
        if (! trimmed.startsWith ("<!-- generated:"))
            continue;

        juce::String block;
        for (const auto* name : { "presets", "parameters" })
            if (trimmed == startMarker (name))
                block = name;

        // An unknown marker is kept, and the lines after it are copied unchanged.
        if (block.isEmpty())
        {
            update.problems.add ("unknown generated block: " + trimmed + " (known: " + startMarker ("presets") + ", "
                                 + startMarker ("parameters") + ")");
            continue;
        }

        int end = i + 1;
        while (end < lines.size() && lines[end].trim() != endMarker (block))
            ++end;
        // Without an end marker the start line is kept and the rest of the file is copied as it
        // is.
        if (end == lines.size())
        {
            update.problems.add (block + ": " + startMarker (block) + " has no " + endMarker (block) + " after it");
            continue;
        }

        juce::StringArray written;
        for (int k = i + 1; k < end; ++k)
            written.add (lines[k]);

        const bool presets = block == "presets";
        const auto old =
            readTable (written, presets ? juce::StringArray { kCategoryHeading, kNameHeading } : juce::StringArray { kIdHeading });
        const auto generated = presets ? presetTable (facts, old) : parameterTable (facts);

        const auto expectedLines = blockLines (generated.expected);
        // The written lines must match the generated ones exactly, padding included.
        if (written != expectedLines)
            update.differences.add (describeDifferences (block, old, generated.expected, expectedLines));

        update.blocksFound.addIfNotAlreadyThere (block);
        update.problems.addArray (generated.problems);
        // The block is replaced and its end marker kept; scanning resumes after it. A second block
        // of the same name is handled the same way.
        out.addArray (expectedLines);
        out.add (lines[end]);
        i = end;
    }

    update.text = out.joinIntoString ("\n") + (endsWithNewline ? "\n" : "");
    return update;
}

juce::StringArray missingImages (const juce::String& markdown, const juce::File& folder)
{
    // Any link's target: "](target)" or "](target "title")", in text outside fenced code.
    static const std::regex link (R"(\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\))");
    const juce::StringArray imageTypes { ".png", ".jpg", ".jpeg", ".gif", ".svg", ".webp" };

    juce::StringArray missing;
    juce::StringArray lines;
    lines.addLines (markdown);
    bool inCode = false;

    for (const auto& line : lines)
    {
        // A line starting with ``` toggles the fence. An opening fence line is skipped with the
        // code; a closing one is scanned, and holds no links.
        if (line.trimStart().startsWith ("```"))
            inCode = ! inCode;
        if (inCode)
            continue;

        const auto text = line.toStdString();
        for (auto match = std::sregex_iterator (text.begin(), text.end(), link); match != std::sregex_iterator(); ++match)
        {
            const auto target = juce::String ((*match)[1].str());
            // Links with a scheme, and mailto links, are not local files.
            if (target.contains ("://") || target.startsWith ("mailto:"))
                continue;
            // The fragment and query are stripped: "a.png#top" gives "a.png". The extension keeps
            // its dot and is lowercased, so ".PNG" matches ".png".
            const auto path = target.upToFirstOccurrenceOf ("#", false, false).upToFirstOccurrenceOf ("?", false, false);
            const auto type = path.fromLastOccurrenceOf (".", true, false).toLowerCase();
            if (path.isEmpty() || ! imageTypes.contains (type))
                continue;
            // Percent escapes are decoded before the lookup: "my%20shot.png" looks for "my
            // shot.png". The target is reported as written, each one once.
            if (! folder.getChildFile (juce::URL::removeEscapeChars (path)).existsAsFile())
                missing.addIfNotAlreadyThere (target);
        }
    }
    return missing;
}

} // namespace vmanual
