/*
 * Rewrites the LV2 turtle text by matching exact lines instead of parsing turtle. The text is
 * split on newlines. A statement is taken to run from its subject line to the next empty line.
 * Blocks are found by literal lines, such as "plug:ID" followed by the parameter's "a
 * lv2:Parameter ;" line. fixDspTurtle rewrites or removes each parameter block and then patches
 * the plug-in statement. fixUiTurtle removes one entry from each of two lists, and
 * fixManifestTurtle appends a property statement. Each stops at the first missing expectation and
 * writes the caller's text only on success.
 */
#include "plugin/Lv2Metadata.h"

#include <cmath>

namespace vantrel::lv2
{
namespace
{
    using Lines = juce::StringArray;

    Lines splitLines (const juce::String& text)
    {
        // Consecutive newlines must come back as empty entries, because endOfStatement ends a
        // statement at the first empty one.
        return Lines::fromTokens (text, "\n", "");
    }

    juce::String joinLines (const Lines& lines)
    {
        return lines.joinIntoString ("\n");
    }

    // The statement that starts at `start` ends before the next empty line.
    int endOfStatement (const Lines& lines, int start)
    {
        // Returns the index of the closing empty line, or lines.size() when none follows. If start
        // is itself empty, it returns start.
        int end = start;
        while (end < lines.size() && lines[end].isNotEmpty())
            ++end;
        return end;
    }

    int findLine (const Lines& lines, const juce::String& line, int from = 0, int to = -1)
    {
        // Searches the half-open range [from, to); a negative `to` means up to the last line.
        const int limit = to < 0 ? lines.size() : to;
        for (int i = from; i < limit; ++i)
            if (lines[i] == line)
                return i;
        return -1;
    }

    // The block "plug:ID" / "\ta lv2:Parameter ;" that the wrapper writes per parameter.
    int findParameterBlock (const Lines& lines, const juce::String& id)
    {
        for (int i = 0; i + 1 < lines.size(); ++i)
            if (lines[i] == "plug:" + id && lines[i + 1] == "\ta lv2:Parameter ;")
                return i;
        return -1;
    }

    // The plug-in's own statement: "<URI>" followed by its properties.
    int findPluginBlock (const Lines& lines, const juce::String& uri)
    {
        const auto subject = "<" + uri + ">";
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i] == subject && findLine (lines, "\ta lv2:Plugin ;", i, endOfStatement (lines, i)) >= 0)
                return i;
        return -1;
    }

    juce::String plainNumber (float value)
    {
        // Whole values below 1e9 print without a fraction, so 2.0f gives "2" while 0.5f gives
        // "0.5". The bound keeps the int64 cast well within range.
        if (std::floor (value) == value && std::abs (value) < 1.0e9f)
            return juce::String ((juce::int64) value);
        return juce::String (value);
    }

    // Removes `item` from a multi-line object list such as
    //     \tlv2:extensionData
    //     \t\tui:idleInterface ,
    //     \t\tui:resize ;
    // inside the statement [start, end), keeping the punctuation right.
    juce::Result removeListItem (Lines& lines, int start, int end, const juce::String& header, const juce::String& item)
    {
        const int headerLine = findLine (lines, header, start, end);
        if (headerLine < 0)
            return juce::Result::fail ("no '" + header.trim() + "' list");

        // The list's last entry is the first line after the header that ends in " ;". Entries
        // before it end in " ,".
        int last = headerLine + 1;
        while (last < end && ! lines[last].endsWith (" ;"))
            ++last;
        if (last >= end)
            return juce::Result::fail ("the '" + header.trim() + "' list has no end");

        for (int i = headerLine + 1; i <= last; ++i)
        {
            // Dropping the two-character " ," or " ;" and trimming leaves just the object, for
            // example "ui:resize".
            if (lines[i].dropLastCharacters (2).trim() != item)
                continue;

            if (headerLine + 1 == last)
                return juce::Result::fail ("'" + item + "' is the only entry of '" + header.trim() + "'");

            lines.remove (i);
            if (i == last) // the new last entry closes the list
                lines.set (last - 1, lines[last - 1].dropLastCharacters (2) + " ;");
            return juce::Result::ok();
        }

        return juce::Result::fail ("'" + item + "' is not in the '" + header.trim() + "' list");
    }

    juce::StringArray portSymbols (const Lines& lines)
    {
        // Reads every quoted lv2:symbol in the text, which are the port symbols the wrapper wrote,
        // so that parameter IDs cannot clash with them.
        juce::StringArray symbols;
        for (const auto& line : lines)
        {
            const auto trimmed = line.trim();
            if (trimmed.startsWith ("lv2:symbol \""))
                symbols.add (trimmed.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false));
        }
        return symbols;
    }

    juce::Result fixParameter (Lines& lines, const ParameterFacts& parameter, const juce::StringArray& takenSymbols)
    {
        if (! isValidSymbol (parameter.id))
            return juce::Result::fail ("parameter ID '" + parameter.id + "' is not a valid LV2 symbol");
        if (takenSymbols.contains (parameter.id))
            return juce::Result::fail ("parameter ID '" + parameter.id + "' is already the symbol of a port");

        const int start = findParameterBlock (lines, parameter.id);
        if (start < 0)
            return juce::Result::fail ("no parameter block for '" + parameter.id + "'");

        // Hosts such as jalv name a parameter by its symbol; without one they make
        // one up from the IRI ("vantrel_fetInput").
        int insertAt = start + 2;
        // Inserts after the "plug:ID" and "a lv2:Parameter ;" lines. The statement grows here, so
        // its end is measured again below.
        lines.insert (insertAt++, "\tlv2:symbol \"" + parameter.id + "\" ;");
        if (parameter.unit == "dB")
            lines.insert (insertAt++, "\tunits:unit units:db ;");

        const int range = findLine (lines, "\trdfs:range atom:Float ;", start, endOfStatement (lines, start));
        if (range < 0)
            return juce::Result::fail ("'" + parameter.id + "' has no rdfs:range atom:Float line");
        lines.set (range, "\trdfs:range " + parameter.range + " ;");

        // Walks backwards from the line before the end down to start + 1, so each removal shifts
        // only lines already visited.
        for (int i = endOfStatement (lines, start); --i > start;)
            if (lines[i].startsWith ("\tlv2:portProperty "))
                lines.remove (i);

        // The wrapper writes the scale points' values normalised (i / (n - 1))
        // while it states the range, the default and every patch:Set value in
        // the parameter's own units; the scale points must use those units too.
        const int end = endOfStatement (lines, start);
        size_t point = 0;
        for (int i = start; i < end; ++i)
        {
            if (! lines[i].startsWith ("\t\trdf:value "))
                continue;
            if (point >= parameter.scalePointValues.size())
                return juce::Result::fail ("'" + parameter.id + "' has more scale points than choices");
            // The values replace the normalised ones in order; with scalePointValues {0, 1, 2},
            // three lines become "0", "1" and "2".
            lines.set (i, "\t\trdf:value " + plainNumber (parameter.scalePointValues[point++]) + " ;");
        }

        // The counts must match exactly: too few scale points fails here, and too many fails
        // inside the loop.
        if (point != parameter.scalePointValues.size())
            return juce::Result::fail ("'" + parameter.id + "' has " + juce::String ((int) point) + " scale points, expected "
                                       + juce::String ((int) parameter.scalePointValues.size()));
        return juce::Result::ok();
    }

    juce::Result removeParameter (Lines& lines, const juce::String& id)
    {
        const int start = findParameterBlock (lines, id);
        if (start < 0)
            return juce::Result::fail ("no parameter block for '" + id + "'");

        const int end = endOfStatement (lines, start);
        // The + 1 also removes the empty line that separates this block from the next statement.
        lines.removeRange (start, end - start + 1); // with the empty line after it
        return juce::Result::ok();
    }
} // namespace

bool isValidSymbol (const juce::String& symbol)
{
    // Rejects an empty symbol or a leading digit, so "2x" fails while "_gain2" passes.
    if (symbol.isEmpty() || juce::CharacterFunctions::isDigit (symbol[0]))
        return false;
    return symbol.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

juce::Result fixDspTurtle (juce::String& text, const PluginFacts& facts)
{
    auto lines = splitLines (text);
    // Collected before any edits, so the symbols added by fixParameter are never counted as taken.
    const auto takenSymbols = portSymbols (lines);

    for (const auto& parameter : facts.parameters)
    {
        // The host's bypass parameter is dropped, and every other parameter is rewritten.
        const auto result =
            parameter.id == facts.hostBypassId ? removeParameter (lines, parameter.id) : fixParameter (lines, parameter, takenSymbols);
        if (result.failed())
            return result;
    }

    const int plugin = findPluginBlock (lines, facts.uri);
    if (plugin < 0)
        return juce::Result::fail ("no plug-in statement for <" + facts.uri + ">");
    const int end = endOfStatement (lines, plugin);

    // findPluginBlock only accepts a statement containing this line, so the index found here is
    // valid.
    lines.set (findLine (lines, "\ta lv2:Plugin ;", plugin, end), "\ta lv2:Plugin , " + facts.pluginClass + " , doap:Project ;");

    const int mbox = findLine (lines, "\t\tfoaf:mbox <" + facts.email + "> ;", plugin, end);
    // An empty address is refused even when a matching line exists.
    if (facts.email.isEmpty() || mbox < 0)
        return juce::Result::fail ("no foaf:mbox line for '" + facts.email + "'");
    lines.set (mbox, "\t\tfoaf:mbox <mailto:" + facts.email + "> ;");

    // The lv2:enabled port is the host's bypass: the wrapper sets the bypass
    // parameter from it before every block, so a host could never change the
    // parameter itself.
    if (facts.hostBypassId.isNotEmpty())
    {
        for (const auto* header : { "\tpatch:writable", "\tpatch:readable" })
        {
            // The end is measured again on each pass because the first removal shortens the
            // statement by one line.
            const auto result = removeListItem (lines, plugin, endOfStatement (lines, plugin), header, "plug:" + facts.hostBypassId);
            if (result.failed())
                return result;
        }
    }

    text = joinLines (lines);
    return juce::Result::ok();
}

juce::Result fixManifestTurtle (juce::String& text, const PluginFacts& facts)
{
    const auto property = "<" + facts.uri + ":Program>";
    // Fails unless some preset stores the program property, so the declaration is appended only
    // where presets use it.
    if (! text.contains ("state:state [ " + property))
        return juce::Result::fail ("no preset stores " + property);

    // Together with the next check, this makes the text end in a blank line: "x .\n" gains one
    // newline, and "x ." gains two.
    if (! text.endsWith ("\n"))
        text << "\n";
    if (! text.endsWith ("\n\n"))
        text << "\n";

    text << property << "\n"
         << "\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n"
         << "\trdfs:label \"Program\" ;\n"
         << "\trdfs:comment \"Index of the factory program that a preset selects.\" ;\n"
         << "\trdfs:range xsd:int .\n";
    return juce::Result::ok();
}

juce::Result fixUiTurtle (juce::String& text)
{
    auto lines = splitLines (text);

    // The UI subject is the first line that starts with "<" and ends with ":UI>".
    int ui = -1;
    for (int i = 0; i < lines.size() && ui < 0; ++i)
        if (lines[i].startsWith ("<") && lines[i].endsWith (":UI>"))
            ui = i;
    if (ui < 0)
        return juce::Result::fail ("no UI statement");

    // The UI statement has empty lines between its lists: it ends with " .".
    int end = ui;
    while (end < lines.size() && ! lines[end].endsWith (" ."))
        ++end;
    // `end` points one past the line ending in " .", capped at the line count.
    end = juce::jmin (end + 1, lines.size());

    auto result = removeListItem (lines, ui, end, "\tlv2:extensionData", "ui:noUserResize");
    // The first removal took out one line, so the statement now ends at end - 1.
    if (result.wasOk())
        result = removeListItem (lines, ui, end - 1, "\tlv2:optionalFeature", "opts:interface");
    if (result.failed())
        return result;

    text = joinLines (lines);
    return juce::Result::ok();
}

} // namespace vantrel::lv2
