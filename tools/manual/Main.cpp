// vantrel-manual-tables update FILE... | check FILE...
//
// Keeps the manual's generated tables equal to the product (see ManualTables.h).
// "update" writes the blocks in place; "check" changes nothing and fails, naming
// each row that differs, when a block is not as the product gives it, when a
// preset lacks its hand-written line, or when an image the file links is missing.

#include "tools/manual/ManualTables.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
void print (FILE* stream, const juce::String& text)
{
    std::fputs (text.toRawUTF8(), stream);
}

int usage()
{
    print (stderr,
           "usage: vantrel-manual-tables update FILE... | check FILE...\n"
           "  update  writes the generated blocks (presets, parameters) of each Markdown FILE from the product\n"
           "  check   fails where a block differs from the product, a preset lacks its line, or a linked image is missing\n");
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 3)
        return usage();

    const juce::String command (argv[1]);
    if (command != "update" && command != "check")
        return usage();

    // The editor is opened (never shown) to ask the panel which parameters it has controls for.
    const juce::ScopedJuceInitialiser_GUI juceSetup;
    zep::Processor processor;
    const auto facts = vmanual::readProduct (processor);

    bool failed = false;
    juce::StringArray blocksFound;

    for (int i = 2; i < argc; ++i)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[i]));
        const auto name = juce::String::fromUTF8 (argv[i]);
        if (! file.existsAsFile())
        {
            print (stderr, "vantrel-manual-tables: " + name + ": no such file\n");
            failed = true;
            continue;
        }

        const auto text = file.loadFileAsString();
        const auto update = vmanual::updateTables (text, facts);
        blocksFound.mergeArray (update.blocksFound);

        for (const auto& problem : update.problems)
            print (stderr, name + ": " + problem + "\n");

        if (command == "update")
        {
            if (update.text != text && ! file.replaceWithText (update.text, false, false, "\n"))
            {
                print (stderr, "vantrel-manual-tables: " + name + ": cannot write\n");
                failed = true;
                continue;
            }
            print (stdout, name + ": " + (update.text != text ? "tables written" : "tables already up to date") + "\n");
            continue;
        }

        const auto missing = vmanual::missingImages (text, file.getParentDirectory());
        for (const auto& difference : update.differences)
            print (stderr, name + ": " + difference);
        for (const auto& image : missing)
            print (stderr, name + ": links the image " + image + ", which does not exist beside it\n");

        if (! update.problems.isEmpty() || ! update.differences.isEmpty() || ! missing.isEmpty())
            failed = true;
    }

    if (command == "check")
    {
        for (const auto* block : { "presets", "parameters" })
        {
            if (! blocksFound.contains (block))
            {
                print (stderr, juce::String ("vantrel-manual-tables: no file holds the generated block \"") + block + "\"\n");
                failed = true;
            }
        }
        if (! failed)
            print (stdout, "the manual's tables match the product, and every linked image exists\n");
    }

    return failed ? 1 : 0;
}
