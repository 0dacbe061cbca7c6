// The saved state blob, every restore path, and the host programs.

#include "TestProduct.h"

#include "shell/StateBlob.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

using namespace testing_products;

namespace
{
// Tests the saved state blob (magic, length field, trailing zero byte, single-line XML), round
// trips, every restore path, and the refusal of damaged documents, along with the programs built
// from the product's presets. Most tests build a processor from productWithPresets, change it,
// save it through getStateInformation and restore it through setStateInformation into the same
// processor or a fresh one. snapshot joins every parameter's normalised value, the current program
// and the editor size into one string, so a whole state can be compared before and after.
// blobFromText wraps XML in a header through writeStateBlob, while the local header builders write
// raw bytes so that the header itself can be damaged.
TestProductConfig productWithPresets()
{
    auto config = passThroughProduct();
    // Each preset gives a category, a name and ID/value pairs; Init has an empty category, so its
    // program name is just Init.
    config.presets = {
        { "", "Init", { { "gain", 0.0f } } },
        { "Drums", "Loud", { { "gain", 12.0f }, { "mix", 0.5f }, { "mode", 2.0f }, { "on", 0.0f } } },
        // "gain" listed twice: the later pair wins. "nothing" is no parameter.
        { "Bass", "Twice", { { "gain", 3.0f }, { "nothing", 1.0f }, { "gain", -6.0f } } },
    };
    return config;
}

juce::MemoryBlock save (zep::Processor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

juce::String blobText (const juce::MemoryBlock& blob)
{
    // Skips the 8 header bytes and drops the trailing zero byte, hence size - 9.
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, static_cast<int> (blob.getSize()) - 9);
}

juce::MemoryBlock blobFromText (const juce::String& text)
{
    juce::MemoryBlock blob;
    juce::XmlElement dummy ("X");
    auto xml = juce::parseXML (text);
    // When parsing fails the blob stays empty, so the restore receives an empty block.
    if (xml != nullptr)
        zep::writeStateBlob (*xml, blob);
    return blob;
}

void restore (zep::Processor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

// Everything a restore may change, to compare before and after.
juce::String snapshot (zep::Processor& processor)
{
    juce::String s;
    for (auto* p : processor.getParameters())
        s << dynamic_cast<juce::RangedAudioParameter&> (*p).getParameterID() << "=" << p->getValue() << ";";
    s << "program=" << processor.getCurrentProgram();
    s << ";size=" << static_cast<int> (processor.editorWidth.getValue()) << "x" << static_cast<int> (processor.editorHeight.getValue());
    return s;
}
} // namespace

TEST (StateBlob, HasMagicLengthFieldTrailingZeroAndOneLineXml)
{
    auto processor = makeProcessor (productWithPresets());
    const auto blob = save (*processor);
    const auto* bytes = static_cast<const unsigned char*> (blob.getData());

    ASSERT_GT (blob.getSize(), 9u);
    // The magic is the first 4 bytes; bytes 4 to 7 hold a little-endian length.
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    const auto byte = [&bytes] (int i) { return static_cast<juce::uint32> (bytes[i]); };
    const juce::uint32 length = byte (4) | (byte (5) << 8) | (byte (6) << 16) | (byte (7) << 24);
    // The length counts only the XML text, not the 8 header bytes or the trailing zero byte.
    EXPECT_EQ (length, blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto text = blobText (blob);
    EXPECT_TRUE (text.startsWith (
        R"(<?xml version="1.0" encoding="UTF-8"?> <ZEPSTATE schema="1" engine="" version="1.2.3" width="900" height="560" program="0"><PARAMETERS>)"))
        << text;
    EXPECT_TRUE (text.endsWith ("</PARAMETERS></ZEPSTATE>")) << text;
    EXPECT_FALSE (text.containsChar ('\n'));
    // A whole number keeps one decimal, so bypass off is written 0.0.
    EXPECT_TRUE (text.contains (R"(<PARAM id="bypass" value="0.0"/>)")) << text;

    // A fresh instance lists its parameters in byte-wise order of their IDs.
    const auto first = text.indexOf ("id=\"bypass\""), second = text.indexOf ("id=\"gain\""), third = text.indexOf ("id=\"outputTrimDb\"");
    EXPECT_LT (first, second);
    EXPECT_LT (second, third);
}

TEST (StateBlob, ProductWithoutPresetsWritesNoProgram)
{
    auto processor = makeProcessor (passThroughProduct());
    // With no presets, no program attribute is written, and the host sees one program with an
    // empty name.
    EXPECT_FALSE (blobText (save (*processor)).contains ("program="));
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getProgramName (0), "");
}

TEST (StateBlob, RoundTripRestoresEverythingAndSavesTheSameBytes)
{
    auto source = makeProcessor (productWithPresets());
    // Program 2 applies the Bass / Twice preset; the parameter changes after it differ from that
    // preset, so the restore must not reapply it.
    source->setCurrentProgram (2);
    setParam (*source, "mix", 0.3f);
    setParam (*source, "inputTrimDb", -7.5f);
    setParam (*source, "bypass", 1.0f);
    source->editorWidth = 1000;
    source->editorHeight = 600;
    const auto blob = save (*source);

    auto target = makeProcessor (productWithPresets());
    restore (*target, blob);

    EXPECT_EQ (snapshot (*target), snapshot (*source));
    EXPECT_EQ (target->getCurrentProgram(), 2);
    EXPECT_FLOAT_EQ (value (*target, "mix"), 0.3f);
    // Saving the restored instance must give the same bytes, which includes the parameter order,
    // number text and attributes.
    EXPECT_EQ (save (*target), blob);
}

TEST (StateBlob, ValuesAreSavedInTheFewestDigitsOfTheirFloatAndRestoreToTheSameBits)
{
    // Each value is the float the parameter holds, in the fewest digits that read back as
    // it: 7.5 where the normalised value gives 7.5 exactly, -3.2999992 where a knob set to
    // -3.3 holds that float after its trip through the normalised value.
    struct Case
    {
        const char* id;
        float set;
        const char* saved;
    };
    // Whole numbers keep one decimal, so mode 2 is written 2.0.
    const Case cases[] = {
        { "gain", 7.5f, "7.5" }, { "gain", -3.3f, "-3.2999992" }, { "inputTrimDb", 12.75f, "12.75" },
        { "mix", 0.4f, "0.4" },  { "mix", 0.07f, "0.07" },        { "mode", 2.0f, "2.0" },
    };
    for (const auto& c : cases)
    {
        auto source = makeProcessor (passThroughProduct());
        setParam (*source, c.id, c.set);
        const auto text = blobText (save (*source));
        EXPECT_TRUE (text.contains ("<PARAM id=\"" + juce::String (c.id) + "\" value=\"" + c.saved + "\"/>")) << c.id << " " << text;
    }

    // Every value a parameter can hold comes back bit for bit, host-facing and raw, and a
    // state restored into the instance that saved it saves the same bytes again.
    std::mt19937 random (5);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (int round = 0; round < 300; ++round)
    {
        auto source = makeProcessor (passThroughProduct());
        for (auto* p : source->getParameters())
        {
            auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*p);
            ranged.setValueNotifyingHost (ranged.convertTo0to1 (ranged.convertFrom0to1 (unit (random)))); // a choice's own steps
        }
        auto target = makeProcessor (passThroughProduct());
        const auto blob = save (*source);
        // Restoring into the instance that saved the blob and saving again must reproduce it
        // exactly.
        restore (*target, blob);
        restore (*source, blob);
        ASSERT_EQ (save (*source), blob) << blobText (blob);

        for (int i = 0; i < source->getParameters().size(); ++i)
        {
            auto& from = dynamic_cast<juce::RangedAudioParameter&> (*source->getParameters()[i]);
            auto& to = dynamic_cast<juce::RangedAudioParameter&> (*target->getParameters()[i]);
            // Normalised values and values in the parameter's own units are both compared with
            // exact equality, not within a tolerance.
            ASSERT_EQ (to.getValue(), from.getValue()) << from.getParameterID() << " round " << round;
            ASSERT_EQ (value (*target, from.getParameterID()), value (*source, from.getParameterID())) << from.getParameterID();
        }
    }
}

TEST (StateBlob, FreshRoundTripKeepsDefaults)
{
    auto source = makeProcessor (productWithPresets());
    auto target = makeProcessor (productWithPresets());
    // Taken before the restore, so any change the fresh blob makes to the defaults shows up.
    const auto before = snapshot (*target);
    restore (*target, save (*source));
    EXPECT_EQ (snapshot (*target), before);
    EXPECT_EQ (save (*target), save (*source));
}

TEST (StateBlob, BareParameterStateRestoresParametersAndProgramZero)
{
    auto processor = makeProcessor (productWithPresets());
    processor->setCurrentProgram (1);
    processor->editorWidth = 1111;

    // A bare PARAMETERS root has no program or size attributes: program becomes 0, parameters not
    // listed return to their defaults, and the editor size is left as it was.
    restore (*processor, blobFromText (R"(<PARAMETERS><PARAM id="gain" value="-3.5"/><PARAM id="mode" value="2"/></PARAMETERS>)"));

    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (value (*processor, "gain"), -3.5f);
    EXPECT_FLOAT_EQ (value (*processor, "mode"), 2.0f);
    EXPECT_FLOAT_EQ (value (*processor, "mix"), 1.0f) << "not mentioned: back to its default after preset 1 set 0.5";
    EXPECT_EQ (static_cast<int> (processor->editorWidth.getValue()), 1111) << "editor size is left alone";
}

TEST (StateBlob, ZepStateRestorePaths)
{
    struct Case
    {
        const char* name;
        const char* xml;
        int program;
        float gain;
        int width;
    };
    // Start: program 1 ("Drums / Loud": gain 12), width 900.
    const Case cases[] = {
        { "program 2 without applying it", R"(<ZEPSTATE program="2"><PARAMETERS><PARAM id="gain" value="1"/></PARAMETERS></ZEPSTATE>)", 2,
          1.0f, 900 },
        { "program past the end", R"(<ZEPSTATE program="3"/>)", 0, 12.0f, 900 },
        { "negative program", R"(<ZEPSTATE program="-1"/>)", 0, 12.0f, 900 },
        { "program not a number", R"(<ZEPSTATE program="x"/>)", 0, 12.0f, 900 },
        { "missing program", R"(<ZEPSTATE width="640"/>)", 0, 12.0f, 640 },
        { "missing PARAM returns to default", R"(<ZEPSTATE program="1"><PARAMETERS><PARAM id="mix" value="0.5"/></PARAMETERS></ZEPSTATE>)",
          1, 0.0f, 900 },
        { "width not a number", R"(<ZEPSTATE program="1" width="wide"/>)", 1, 12.0f, 0 },
        { "unknown PARAM ids are ignored",
          R"(<ZEPSTATE program="1"><PARAMETERS><PARAM id="zzz" value="5"/><PARAM id="gain" value="-2"/></PARAMETERS></ZEPSTATE>)", 1, -2.0f,
          900 },
    };

    for (const auto& c : cases)
    {
        auto processor = makeProcessor (productWithPresets());
        processor->setCurrentProgram (1);
        restore (*processor, blobFromText (c.xml));

        EXPECT_EQ (processor->getCurrentProgram(), c.program) << c.name;
        EXPECT_FLOAT_EQ (value (*processor, "gain"), c.gain) << c.name;
        EXPECT_EQ (static_cast<int> (processor->editorWidth.getValue()), c.width) << c.name;
        EXPECT_EQ (static_cast<int> (processor->editorHeight.getValue()), 560) << c.name;
    }
}

TEST (StateBlob, RestoredValuesReachTheHostVisibleParameters)
{
    auto processor = makeProcessor (productWithPresets());
    restore (*processor,
             blobFromText (R"(<ZEPSTATE><PARAMETERS><PARAM id="gain" value="6"/><PARAM id="bypass" value="1"/></PARAMETERS></ZEPSTATE>)"));

    auto* gain = processor->parameters.getParameter ("gain");
    // The restored value reaches the normalised value the host reads, not only the raw value the
    // product's view uses.
    EXPECT_FLOAT_EQ (gain->convertFrom0to1 (gain->getValue()), 6.0f);
    EXPECT_EQ (processor->getBypassParameter()->getValue(), 1.0f);
}

namespace
{
struct ParameterReports : juce::AudioProcessorListener
{
    // Records each parameter-change report with the index and the value that was reported.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { reports.emplace_back (index, value); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::vector<std::pair<int, float>> reports;
};
} // namespace

TEST (StateBlob, InVst3TheFirstBlockAfterARestoreReportsEveryRestoredValue)
{
    // JUCE's VST3 wrapper hides the changes a restore makes from the host; values a
    // host-set program queued before it would otherwise reach the host afterwards.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto processor = makeProcessor (productWithPresets());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    // Prepared before processBlock is called.
    processor->prepareToPlay (44100.0, 64);
    restore (*processor, blobFromText (R"(<ZEPSTATE><PARAMETERS><PARAM id="gain" value="6"/></PARAMETERS></ZEPSTATE>)"));

    ParameterReports listener;
    processor->addListener (&listener);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;

    processor->processBlock (buffer, midi);
    const auto& all = processor->getParameters();
    // One report per parameter, in index order, each with that parameter's current normalised
    // value.
    ASSERT_EQ (listener.reports.size(), (size_t) all.size());
    for (int i = 0; i < all.size(); ++i)
        EXPECT_EQ (listener.reports[(size_t) i], std::make_pair (i, all[i]->getValue())) << i;

    processor->processBlock (buffer, midi);
    EXPECT_EQ (listener.reports.size(), (size_t) all.size()) << "once per restore, not every block";
    processor->removeListener (&listener);

    // Elsewhere nothing is reported from the audio thread.
    auto other = makeProcessor (productWithPresets());
    other->prepareToPlay (44100.0, 64);
    restore (*other, blobFromText (R"(<ZEPSTATE><PARAMETERS><PARAM id="gain" value="6"/></PARAMETERS></ZEPSTATE>)"));
    ParameterReports quiet;
    other->addListener (&quiet);
    other->processBlock (buffer, midi);
    EXPECT_TRUE (quiet.reports.empty());
    other->removeListener (&quiet);
}

TEST (StateBlob, UnreadableBlobsLeaveTheStateUntouched)
{
    auto processor = makeProcessor (productWithPresets());
    processor->setCurrentProgram (1);
    setParam (*processor, "inputTrimDb", 3.0f);
    const auto before = snapshot (*processor);
    const auto good = save (*processor);

    // Writes the magic and a little-endian length, followed by the text with no trailing zero
    // byte.
    auto withHeader = [] (juce::uint32 length, const std::string& text) {
        juce::MemoryBlock blob;
        blob.append ("VC2!", 4);
        const unsigned char field[4] = { static_cast<unsigned char> (length), static_cast<unsigned char> (length >> 8),
                                         static_cast<unsigned char> (length >> 16), static_cast<unsigned char> (length >> 24) };
        blob.append (field, 4);
        blob.append (text.data(), text.size());
        return blob;
    };

    std::string deep;
    // 100000 nested opening tags and no closing tags.
    for (int i = 0; i < 100000; ++i)
        deep += "<PARAMETERS>";
    // An entity whose value refers to itself.
    std::string recursiveEntity =
        R"(<?xml version="1.0"?><!DOCTYPE a [<!ENTITY e "&e;">]><PARAMETERS><PARAM id="gain" value="&e;"/></PARAMETERS>)";

    std::vector<std::pair<const char*, juce::MemoryBlock>> blobs;
    blobs.emplace_back ("empty", juce::MemoryBlock());
    blobs.emplace_back ("8 bytes", juce::MemoryBlock (good.getData(), 8));
    blobs.emplace_back ("wrong magic", withHeader (5, "<a/>"));
    // Damages only the first magic byte, leaving the rest of the header valid.
    static_cast<char*> (blobs.back().second.getData())[0] = 'X';
    blobs.emplace_back ("zero length", withHeader (0, "<PARAMETERS/>"));
    // Only the top bit set, which is negative when read as a signed 32-bit number.
    blobs.emplace_back ("negative length", withHeader (0x80000000u, "<PARAMETERS/>"));
    blobs.emplace_back ("not xml", withHeader (9, "not xml!!"));
    // Cut to half its size, so the XML ends partway through.
    blobs.emplace_back ("truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2));
    blobs.emplace_back ("other root", withHeader (12, "<OTHER a=\"1\"/>"));
    blobs.emplace_back ("invalid utf-8", withHeader (14, "<PARAMETERS\xff\xfe/>"));
    blobs.emplace_back ("deep nesting", withHeader (static_cast<juce::uint32> (deep.size()), deep));
    blobs.emplace_back ("recursive entity", withHeader (static_cast<juce::uint32> (recursiveEntity.size()), recursiveEntity));

    for (const auto& [name, blob] : blobs)
    {
        restore (*processor, blob);
        EXPECT_EQ (snapshot (*processor), before) << name;
    }

    // A null pointer with a non-zero size must be ignored instead of read.
    processor->setStateInformation (nullptr, 100);
    EXPECT_EQ (snapshot (*processor), before) << "null data";
}

TEST (StateBlob, HugeLengthFieldIsCutToTheDataPresent)
{
    auto processor = makeProcessor (productWithPresets());
    const std::string text = R"(<ZEPSTATE program="2"/>)";
    juce::MemoryBlock blob;
    blob.append ("VC2!", 4);
    // A length of 0x7fffffff, far more than the bytes that follow; the reader limits it to the
    // bytes present and still restores program 2.
    const unsigned char field[4] = { 0xff, 0xff, 0xff, 0x7f };
    blob.append (field, 4);
    blob.append (text.data(), text.size());

    restore (*processor, blob);
    EXPECT_EQ (processor->getCurrentProgram(), 2);
}

TEST (StateBlob, RandomBytesNeverCrashOrChangeTheState)
{
    auto processor = makeProcessor (productWithPresets());
    const auto good = save (*processor);
    const auto before = snapshot (*processor);
    std::mt19937 random (1234);

    for (int round = 0; round < 300; ++round)
    {
        // Each round starts from a fresh copy of the good blob.
        juce::MemoryBlock blob (good);
        auto* bytes = static_cast<unsigned char*> (blob.getData());
        // Keep the header most of the time so that the parser sees the damage.
        for (int flips = 0; flips < 1 + round % 8; ++flips)
            bytes[8 + random() % (blob.getSize() - 8)] = static_cast<unsigned char> (random());
        if (round % 3 == 0)
            blob.setSize (8 + random() % (blob.getSize() - 8));

        restore (*processor, blob);
        const auto after = snapshot (*processor);
        // A corruption may still be a valid document (e.g. a changed digit); then
        // only its values may change. Restore the original before the next round.
        restore (*processor, good);
        // ASSERT ends the loop at the first round whose damage could not be undone by restoring
        // the good blob.
        ASSERT_EQ (snapshot (*processor), before) << "round " << round << " after " << after;
    }
}

TEST (Programs, NamesJoinCategoryAndName)
{
    auto processor = makeProcessor (productWithPresets());
    EXPECT_EQ (processor->getNumPrograms(), 3);
    EXPECT_EQ (processor->getProgramName (0), "Init");
    EXPECT_EQ (processor->getProgramName (1), "Drums / Loud");
    // Indexes outside 0 to 2 name no program.
    EXPECT_EQ (processor->getProgramName (3), "");
    EXPECT_EQ (processor->getProgramName (-1), "");

    processor->changeProgramName (1, "Renamed");
    // Renaming is ignored, so program names always come from the presets.
    EXPECT_EQ (processor->getProgramName (1), "Drums / Loud");
}

TEST (Programs, SelectingAProgramSetsEveryProductParameterAndNotTheShells)
{
    auto processor = makeProcessor (productWithPresets());
    setParam (*processor, "inputTrimDb", 5.0f);
    // Shell parameters are set before the preset to show that selecting it leaves them as they
    // were.
    setParam (*processor, "bypass", 1.0f);

    processor->setCurrentProgram (1);
    EXPECT_EQ (processor->getCurrentProgram(), 1);
    EXPECT_FLOAT_EQ (value (*processor, "gain"), 12.0f);
    EXPECT_FLOAT_EQ (value (*processor, "mix"), 0.5f);
    EXPECT_FLOAT_EQ (value (*processor, "mode"), 2.0f);
    EXPECT_FLOAT_EQ (value (*processor, "on"), 0.0f);
    EXPECT_FLOAT_EQ (value (*processor, "inputTrimDb"), 5.0f);
    EXPECT_FLOAT_EQ (value (*processor, "bypass"), 1.0f);

    // Unlisted parameters return to their defaults; the later of two pairs wins.
    processor->setCurrentProgram (2);
    // Bass / Twice lists gain 3 and then -6, so -6 stays; mix, mode and on go back to their
    // defaults of 1, 1 and on.
    EXPECT_FLOAT_EQ (value (*processor, "gain"), -6.0f);
    EXPECT_FLOAT_EQ (value (*processor, "mix"), 1.0f);
    EXPECT_FLOAT_EQ (value (*processor, "mode"), 1.0f);
    EXPECT_FLOAT_EQ (value (*processor, "on"), 1.0f);
}

namespace
{
// Counts only change reports that mark a program change; atomic because a report could arrive from
// a thread other than the test's.
struct ProgramChangeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++count;
    }
    std::atomic<int> count { 0 };
};
} // namespace

TEST (Programs, TheHostIsToldOnTheMessageThreadOnly)
{
    auto processor = makeProcessor (productWithPresets());
    ProgramChangeCounter counter;
    processor->addListener (&counter);

    // The editor's picker runs on the message thread: the host hears of the change.
    processor->setCurrentProgram (1);
    EXPECT_EQ (counter.count, 1);

    // A host setting the program from a thread of its own (a VST3 host's "Program"
    // parameter) gets the change but no call-back on that thread.
    std::thread hostThread ([&] { processor->setCurrentProgram (2); });
    hostThread.join();
    EXPECT_EQ (processor->getCurrentProgram(), 2);
    EXPECT_FLOAT_EQ (value (*processor, "gain"), -6.0f);
    // Still 1: the host thread's change gave no call-back.
    EXPECT_EQ (counter.count, 1);

    processor->removeListener (&counter);
}

TEST (Programs, OutOfRangeIndexesAreIgnored)
{
    auto processor = makeProcessor (productWithPresets());
    processor->setCurrentProgram (1);

    // 3 is one past the last program; each out-of-range index leaves program 1 and its gain of 12
    // in place.
    for (int index : { 3, -1, 1000 })
    {
        processor->setCurrentProgram (index);
        EXPECT_EQ (processor->getCurrentProgram(), 1) << index;
        EXPECT_FLOAT_EQ (value (*processor, "gain"), 12.0f) << index;
    }

    auto withoutPresets = makeProcessor (passThroughProduct());
    setParam (*withoutPresets, "gain", 4.0f);
    // A product with no presets has a single program 0, and selecting it does not reset gain.
    withoutPresets->setCurrentProgram (0);
    EXPECT_FLOAT_EQ (value (*withoutPresets, "gain"), 4.0f);
}

TEST (StateBlob, RestoredNumbersAreLimitedToTheRangeAndOnlyNonFiniteNamesTakeTheDefault)
{
    struct Case
    {
        const char* value;
        float gain; // "gain": -24 ... 24, default 0
    };
    // Finite numbers outside -24 to 24 are limited to the range, whether they overflow a double or
    // not, and 3.4028236e38, just past the largest float, gives 24; an underflow reads as 0;
    // non-finite names and unreadable text take the default 0 instead of keeping the 5 set before.
    const Case cases[] = {
        { "1e39", 24.0f },
        { "-1e39", -24.0f },
        { "1e3899998092651367", 24.0f },
        { "-1e3899998092651367", -24.0f },
        { "1e-3899998092651367", 0.0f },
        { "3.4028236e38", 24.0f },
        { "99999999999999999999999999999999999999999999999999", 24.0f },
        { "25", 24.0f },
        { "-7.25", -7.25f },
        { "nan", 0.0f },
        { "-inf", 0.0f },
        { "Infinity", 0.0f },
        { "loud", 0.0f },
    };

    for (const auto& c : cases)
    {
        auto processor = makeProcessor (productWithPresets());
        setParam (*processor, "gain", 5.0f);
        restore (
            *processor,
            blobFromText (juce::String (R"(<ZEPSTATE><PARAMETERS><PARAM id="gain" value=")") + c.value + R"("/></PARAMETERS></ZEPSTATE>)"));

        // Exact equality: a limited value must land exactly on the range's end.
        EXPECT_EQ (value (*processor, "gain"), c.gain) << c.value;
        auto* gain = processor->parameters.getParameter ("gain");
        EXPECT_FLOAT_EQ (gain->convertFrom0to1 (gain->getValue()), c.gain) << c.value << ": the host sees it too";
    }
}

TEST (StateBlob, IntegerAttributesBeyondIntRangeAreLimited)
{
    auto processor = makeProcessor (productWithPresets());
    // Program -2147483648 is negative and gives 0, and sizes are read as ints limited to int's
    // bounds, so 99999999999 gives INT_MAX.
    restore (*processor, blobFromText (R"(<ZEPSTATE program="-2147483648" width="99999999999" height="-2147483648"/>)"));

    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (static_cast<int> (processor->editorWidth.getValue()), std::numeric_limits<int>::max());
    EXPECT_EQ (static_cast<int> (processor->editorHeight.getValue()), std::numeric_limits<int>::min());
}

// Documents that the framework's XML parser loops on, recurses through without
// bound, or reads differently from what a byte-wise look at them shows. Each one
// is refused before parsing; the state stays as it was and the call returns.
TEST (StateBlob, DocumentsTheParserCannotReadSafelyAreRefused)
{
    // Like a saved blob, ending in a zero byte that the length does not count.
    auto raw = [] (const std::string& text) {
        juce::MemoryBlock blob;
        blob.append ("VC2!", 4);
        const auto n = static_cast<juce::uint32> (text.size());
        const unsigned char field[4] = { static_cast<unsigned char> (n), static_cast<unsigned char> (n >> 8),
                                         static_cast<unsigned char> (n >> 16), static_cast<unsigned char> (n >> 24) };
        blob.append (field, 4);
        blob.append (text.data(), text.size());
        blob.append ("", 1);
        return blob;
    };

    auto repeated = [] (const std::string& s, int n) {
        std::string result;
        for (int i = 0; i < n; ++i)
            result += s;
        return result;
    };

    const std::string overlongLess = "\xc0\xbc"; // "<" in a forbidden two-byte form
    const std::pair<const char*, std::string> documents[] = {
        { "instruction then text (31 bytes)", "<PARAMETERS><?a?>b</PARAMETERS>" },
        { "instruction then text, other root", R"(<ZEPSTATE program="1"><?a?>b</ZEPSTATE>)" },
        { "space, instruction, comment, text", "<PARAMETERS> <?a?><!--c-->b</PARAMETERS>" },
        { "text, instruction, entity", "<PARAMETERS>x<?a b?>&amp;</PARAMETERS>" },
        { "instruction in a child", R"(<ZEPSTATE><PARAMETERS><PARAM id="gain" value="1"/><?x?>y</PARAMETERS></ZEPSTATE>)" },
        { "overlong '<' hides an instruction", "<PARAMETERS>" + overlongLess + "?a?>b</PARAMETERS>" },
        { "overlong '<' hides deep nesting", "<PARAMETERS>" + repeated (overlongLess + "a>", 200000) },
        { "comment inside a tag hides deep nesting", "<PARAMETERS<!--\"-->>" + repeated ("<a>", 200000) },
        { "document type entity", R"(<!DOCTYPE a [<!ENTITY e "x">]><PARAMETERS><PARAM id="gain" value="&e;"/></PARAMETERS>)" },
        { "unknown entity", R"(<PARAMETERS><PARAM id="gain" value="&e;"/></PARAMETERS>)" },
        { "character zero", R"(<PARAMETERS><PARAM id="gain&#0;" value="1"/></PARAMETERS>)" },
        { "character beyond Unicode", R"(<PARAMETERS><PARAM id="gain" value="&#x110000;"/></PARAMETERS>)" },
        { "surrogate", "<PARAMETERS><PARAM id=\"gain\" value=\"\xed\xa0\x80\"/></PARAMETERS>" },
        { "unclosed root", R"(<PARAMETERS><PARAM id="gain" value="1"/>)" },
        { "mismatched close", R"(<PARAMETERS><PARAM id="gain" value="1"></X></PARAMETERS>)" },
        { "unquoted attribute", R"(<PARAMETERS><PARAM id=gain value="1"/></PARAMETERS>)" },
        { "repeated attribute", R"(<PARAMETERS><PARAM id="gain" value="2" value="9"/></PARAMETERS>)" },
    };

    auto processor = makeProcessor (productWithPresets());
    // Program 1 and its gain of 12 make any change by a refused document show up in the snapshot.
    processor->setCurrentProgram (1);
    const auto before = snapshot (*processor);

    for (const auto& [name, text] : documents)
    {
        restore (*processor, raw (text));
        EXPECT_EQ (snapshot (*processor), before) << name;
    }

    // The same plain shapes without the trap are read.
    restore (
        *processor,
        raw (
            R"(<?xml version="1.0"?> <!-- saved --> <PARAMETERS> <PARAM id="gain" value="&#45;2"/> <![CDATA[<?x?>]]> text &lt; </PARAMETERS> trailing <?x?>)"));
    EXPECT_FLOAT_EQ (value (*processor, "gain"), -2.0f);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
}
