// Saved states on disk: the readable XML document and the host's blob, both read
// back to the same render; a bare parameter document; hand-written documents with
// mistakes; values read exactly as the plug-in restores them; and messages that
// speak of Vantrel state files.

#include "RenderTestSupport.h"

#include "tools/render/StateFiles.h"

#include "shell/Processor.h"
#include "shell/StateBlob.h"

using namespace rendertest;

namespace
{
class StateFilesTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        writeWav (file ("in.wav"), testSignal (2, 6000, 44100.0), 44100.0);
    }

    vrender::Status read (const juce::File& stateFile, juce::StringArray& warnings)
    {
        zep::Processor processor;
        juce::MemoryBlock state;
        return vrender::readStateFile (stateFile, processor.getParameters(), state, warnings);
    }
};
} // namespace

TEST_F (StateFilesTest, TheXmlDocumentAndTheHostsBlobGiveTheSameRender)
{
    const juce::StringArray settings { "--preset", "Vocal / Parallel Grit", "--set", "attack=6.25",
                                       "--set",    "inputTrimDb=-2.5",      "--set", "clean=on" };
    auto first = juce::StringArray { path ("in.wav"), path ("first.wav"), "--save-state", path ("state.xml"), "-q" };
    first.addArray (settings);
    ASSERT_TRUE (render (first).status.ok());
    ASSERT_TRUE (render ({ path ("in.wav"), path ("blob.wav"), "--save-state", path ("state.vc2"), "-q", "--state", path ("state.xml") })
                     .status.ok());

    // The document is plain, indented XML; the blob is the host's own bytes.
    const auto xml = juce::parseXML (file ("state.xml"));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("ZEPSTATE"));
    EXPECT_EQ (xml->getIntAttribute ("program"), 11);
    EXPECT_TRUE (file ("state.xml").loadFileAsString().startsWith ("<?xml"));
    EXPECT_TRUE (file ("state.xml").loadFileAsString().contains ("\n  <PARAMETERS>"));
    EXPECT_TRUE (contents (file ("state.vc2")).toString().startsWith ("VC2!"));

    // Restored from either, the render is the first one, bit for bit.
    ASSERT_TRUE (render ({ path ("in.wav"), path ("from-xml.wav"), "--state", path ("state.xml"), "-q" }).status.ok());
    ASSERT_TRUE (render ({ path ("in.wav"), path ("from-blob.wav"), "--state", path ("state.vc2"), "-q" }).status.ok());
    EXPECT_EQ (contents (file ("from-xml.wav")), contents (file ("first.wav")));
    EXPECT_EQ (contents (file ("from-blob.wav")), contents (file ("first.wav")));
    EXPECT_EQ (contents (file ("blob.wav")), contents (file ("first.wav")));
}

TEST_F (StateFilesTest, AcceptsAHandWrittenParameterDocument)
{
    // As an editor saves it: a byte order mark, white space, any order of the parameters.
    const std::string text = "\xef\xbb\xbf\n  <PARAMETERS>\n"
                             "    <PARAM id=\"mix\" value=\"0.5\"/>\n"
                             "    <PARAM id=\"fetInput\" value=\"12\"/>\n"
                             "    <PARAM id=\"ratio\" value=\"4\"/>\n"
                             "  </PARAMETERS>\n";
    ASSERT_TRUE (file ("hand.xml").replaceWithData (text.data(), text.size()));

    juce::StringArray warnings;
    ASSERT_TRUE (read (file ("hand.xml"), warnings).ok());
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");

    // The same settings given on the command line render the same.
    ASSERT_TRUE (render ({ path ("in.wav"), path ("hand.wav"), "--state", path ("hand.xml"), "-q" }).status.ok());
    ASSERT_TRUE (
        render ({ path ("in.wav"), path ("sets.wav"), "--set", "fetInput=12", "--set", "ratio=ALL", "--set", "mix=50", "-q" }).status.ok());
    EXPECT_EQ (contents (file ("hand.wav")), contents (file ("sets.wav")));
}

TEST_F (StateFilesTest, NamesTheMistakesOfAHandWrittenDocument)
{
    file ("typo.xml").replaceWithText ("<PARAMETERS><PARAM id=\"atack\" value=\"5\"/><PARAM id=\"mix\" value=\"0.5\"/></PARAMETERS>");
    juce::StringArray warnings;
    ASSERT_TRUE (read (file ("typo.xml"), warnings).ok());
    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].contains ("unknown parameter 'atack' is ignored and left out of any saved state (did you mean 'attack'?)"))
        << warnings[0];

    // A result passed on to the user by the render.
    const auto result = render ({ path ("in.wav"), path ("out.wav"), "--state", path ("typo.xml"), "-q" });
    ASSERT_TRUE (result.status.ok());
    EXPECT_TRUE (result.warnings.joinIntoString ("\n").contains ("atack"));

    struct Case
    {
        const char* name;
        std::string text;
        const char* said;
    };

    const Case cases[] = {
        { "word.xml", "<PARAMETERS><PARAM id=\"attack\" value=\"fast\"/></PARAMETERS>", "'fast' of 'attack' is not a number" },
        { "broken.xml", "<ZEPSTATE><PARAMETERS>", "not a well-formed XML state document" },
        { "other.xml", "<project version=\"2\"/>", "holds a <project> document, not a Vantrel state" },
        { "notes.txt", "attack=5\nratio=ALL\n", "is not a Vantrel state file" },
        { "damaged.vc2", std::string ("VC2!\x10\0\0\0\x01\x02 not a document \0", 27), "Vantrel state file whose contents are damaged" },
    };

    for (const auto& c : cases)
    {
        file (c.name).replaceWithData (c.text.data(), c.text.size());
        warnings.clear();
        const auto status = read (file (c.name), warnings);
        EXPECT_EQ (status.exitCode, vrender::kExitIo) << c.name;
        EXPECT_TRUE (status.message.contains (c.said)) << c.name << " -> " << status.message;
        EXPECT_FALSE (status.message.containsIgnoreCase ("magic")) << status.message;
        EXPECT_FALSE (status.message.contains ("VC2!")) << status.message;
    }
}

TEST_F (StateFilesTest, OutOfRangeValuesAreNamedWithTheStoredFormAndTheResavedStateHoldsWhatWasUsed)
{
    // Written by hand as the knobs read: ratio "8" (a state stores the choice's index) and
    // mix "70" (a state stores 0 to 1); "atack" is a typo.
    file ("hand.xml")
        .replaceWithText ("<PARAMETERS><PARAM id=\"ratio\" value=\"8\"/><PARAM id=\"mix\" value=\"70\"/>"
                          "<PARAM id=\"atack\" value=\"5\"/><PARAM id=\"release\" value=\"6\"/></PARAMETERS>");
    const auto result = render ({ path ("in.wav"), path ("out.wav"), "--state", path ("hand.xml"), "--set", "fetInput=7.5", "--save-state",
                                  path ("saved.xml"), "-q" });
    ASSERT_TRUE (result.status.ok()) << result.status.message;

    const auto warnings = result.warnings.joinIntoString ("\n");
    for (const auto* expected : { "the value 8 of 'ratio' is out of range and is read as ALL: a state stores the index of its choice "
                                  "(0 = 4, 1 = 8, 2 = 12, 3 = 20, 4 = ALL)",
                                  "the value 70 of 'mix' is out of range and is read as 100 %: a state stores a number from 0 to 1 "
                                  "(0.7 for 70 %)",
                                  "unknown parameter 'atack'" })
        EXPECT_TRUE (warnings.contains (expected)) << expected << "\n" << warnings;
    EXPECT_FALSE (warnings.contains ("'release'")) << warnings;

    const auto saved = file ("saved.xml").loadFileAsString();
    EXPECT_FALSE (saved.contains ("atack")) << saved;
    // 7.5 dB reaches the knob through its normalised value as the float 7.4999981: the
    // state holds that float in its fewest digits.
    for (const auto* expected : { R"(<PARAM id="fetInput" value="7.499998"/>)", R"(<PARAM id="ratio" value="4.0"/>)",
                                  R"(<PARAM id="mix" value="1.0"/>)", R"(<PARAM id="release" value="6.0"/>)" })
        EXPECT_TRUE (saved.contains (expected)) << expected << "\n" << saved;
}

TEST_F (StateFilesTest, ReadsEveryValueAsTheProcessorRestoresIt)
{
    // Values the plug-in restores from a state: a comma-decimal locale's "0,4", an
    // exponent, a number beyond every range, and the names of non-finite values. The
    // renderer takes each, renders, and saves the very state the plug-in holds after
    // restoring the same document itself.
    struct Case
    {
        const char* value;
        const char* warned; // nullptr: no warning
    };
    const Case cases[] = {
        { "0,4", nullptr },
        { " 4e-1 ", nullptr },
        { "-0,25", "is out of range and is read as 0 %" },
        { "1e999", "is out of range and is read as 100 %" },
        { "nan", "is not a finite number and is read as the default, 100 %" },
        { "-Infinity", "is not a finite number and is read as the default, 100 %" },
    };

    for (const auto& c : cases)
    {
        const auto document = juce::String (R"(<ZEPSTATE><PARAMETERS><PARAM id="mix" value=")") + c.value
            + R"("/><PARAM id="fetInput" value="6,5"/></PARAMETERS></ZEPSTATE>)";
        file ("hand.xml").replaceWithText (document);

        const auto result =
            render ({ path ("in.wav"), path ("out.wav"), "--state", path ("hand.xml"), "--save-state", path ("saved.xml"), "-q" });
        ASSERT_TRUE (result.status.ok()) << c.value << ": " << result.status.message;
        const auto warnings = result.warnings.joinIntoString ("\n");
        if (c.warned == nullptr)
            EXPECT_TRUE (warnings.isEmpty()) << c.value << ": " << warnings;
        else
            EXPECT_TRUE (warnings.contains (juce::String ("value ") + juce::String (c.value).trim() + " of 'mix' " + c.warned))
                << c.value << ": " << warnings;

        zep::Processor plugin;
        juce::MemoryBlock blob;
        zep::writeStateBlob (*juce::parseXML (document), blob);
        plugin.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        plugin.getStateInformation (blob);
        const auto restored = zep::readStateBlob (blob.getData(), static_cast<int> (blob.getSize()));
        const auto saved = juce::parseXML (file ("saved.xml"));
        ASSERT_NE (restored, nullptr);
        ASSERT_NE (saved, nullptr) << c.value;
        EXPECT_TRUE (saved->isEquivalentTo (restored.get(), false)) << c.value << "\n" << saved->toString() << "\n" << restored->toString();
    }

    // Text around a number, or no number at all, is still refused: the plug-in would read it as another value.
    for (const char* value : { "0.4x", "0,4,5", "2e", "fast" })
    {
        file ("hand.xml").replaceWithText (juce::String (R"(<PARAMETERS><PARAM id="mix" value=")") + value + R"("/></PARAMETERS>)");
        juce::StringArray warnings;
        const auto status = read (file ("hand.xml"), warnings);
        EXPECT_EQ (status.exitCode, vrender::kExitIo) << value;
        EXPECT_TRUE (status.message.contains ("is not a number")) << value << ": " << status.message;
    }
}
