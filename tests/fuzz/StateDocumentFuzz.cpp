// Well-formed state documents with arbitrary attributes and values: the root,
// program, editor size and every PARAM value come from the fuzzer. Beyond the
// invariants of every restore, a plain decimal value is restored as the C
// library reads it, limited to the parameter's range.

#include "StateFixture.h"

#include "shell/StateBlob.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <regex>

#include "FuzzEnvironment.h"

namespace
{
// IDs are picked by index 0 to 9, one for each of the ten entries, so that a fuzzed id often names
// a real parameter.
const char* const kIds[] = {
    "fetInput", "fetOutput", "attack", "release", "ratio", "mix", "clean", "inputTrimDb", "outputTrimDb", "bypass"
};
// Only these seven IDs are compared with the C library's reading after a restore; the rest of kIds
// are checked only by the fixture's general invariants.
const char* const kFloatIds[] = { "fetInput", "fetOutput", "attack", "release", "mix", "inputTrimDb", "outputTrimDb" };

// Bytes as text, one character per byte (any byte is a valid character this way).
juce::String textFrom (const std::string& bytes)
{
    // Zero bytes are dropped, and each other byte becomes the code point of the same number, so
    // byte 0xE9 gives U+00E9 rather than part of a UTF-8 sequence.
    juce::String text;
    for (const char byte : bytes)
        if (byte != 0)
            text += static_cast<juce::juce_wchar> (static_cast<unsigned char> (byte));
    return text;
}

// Mostly numbers of every shape, some arbitrary text.
juce::String valueText (FuzzedDataProvider& input)
{
    // Case 3 builds text in the shape plainDecimal accepts; cases 1 and 2 can match it too when
    // JUCE's formatting is short enough, and case 0 rarely does.
    switch (input.ConsumeIntegralInRange (0, 3))
    {
        case 0: return textFrom (input.ConsumeRandomLengthString (48));
        case 1: return juce::String (input.ConsumeFloatingPoint<float>());
        case 2: return juce::String (input.ConsumeFloatingPoint<double>(), input.ConsumeIntegralInRange (0, 20));
        default:
        {
            juce::String number = input.ConsumeBool() ? "-" : "";
            // The modulos keep at most five integer digits and four fraction digits, the limits of
            // plainDecimal's pattern: 123456 % 100000 gives 23456.
            number << juce::String (input.ConsumeIntegral<juce::uint32>() % 100000);
            if (input.ConsumeBool())
                number << "." << juce::String (input.ConsumeIntegral<juce::uint32>() % 10000);
            if (input.ConsumeBool())
                number << "e" << textFrom (input.ConsumeRandomLengthString (24));
            return number;
        }
    }
}

// pick runs from 0 to known.size() inclusive, so the extra last value invents a name: with { "id",
// "value" }, pick 2 gives a name such as "aX1".
juce::String attributeName (FuzzedDataProvider& input, std::initializer_list<const char*> known)
{
    const auto pick = input.ConsumeIntegralInRange<size_t> (0, known.size());
    if (pick < known.size())
        return known.begin()[pick];

    // A valid XML name of the fuzzer's letters.
    juce::String name = "a";
    // The leading "a" keeps a letter first even if every fuzzer character is dropped; c > 0 drops
    // zero and, where char is signed, every byte above 127.
    for (char c : input.ConsumeRandomLengthString (8))
        if (juce::CharacterFunctions::isLetterOrDigit (static_cast<juce::juce_wchar> (static_cast<unsigned char> (c))) && c > 0)
            name += c;
    return name;
}

// Accepts only an optional minus, one to five digits and an optional point with one to four
// digits; regex_match needs the whole string, so "+5", " 5" or "5e2" give nullopt, while "-12.5"
// gives -12.5.
std::optional<double> plainDecimal (const juce::String& text)
{
    // Static, so the pattern is compiled once for all fuzz inputs.
    static const std::regex plain ("-?[0-9]{1,5}(\\.[0-9]{1,4})?");
    const auto s = text.toStdString();
    if (! std::regex_match (s, plain))
        return std::nullopt;
    return std::strtod (s.c_str(), nullptr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size); // libFuzzer's entry point

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Created once and shared by every input; restoreAndCheck resets it to the known state before
    // each restore.
    static auto* fixture = new fuzzing::StateFixture();
    FuzzedDataProvider input (data, size);

    const bool bare = input.ConsumeBool();
    juce::XmlElement root (bare ? "PARAMETERS" : "ZEPSTATE");
    juce::XmlElement* parameters = &root;

    if (! bare)
    {
        // A repeated name replaces the earlier value in JUCE's XmlElement, so the last write of an
        // attribute wins.
        const int attributes = input.ConsumeIntegralInRange (0, 8);
        for (int i = 0; i < attributes; ++i)
            root.setAttribute (attributeName (input, { "program", "width", "height", "schema", "engine", "version" }),
                               input.ConsumeBool() ? valueText (input) : textFrom (input.ConsumeRandomLengthString (24)));

        // With no child, parameters is null, no PARAM elements are made and the plain-decimal
        // comparison below is skipped.
        parameters = input.ConsumeBool() ? root.createNewChildElement ("PARAMETERS") : nullptr;
    }

    const int children = parameters != nullptr ? input.ConsumeIntegralInRange (0, 24) : 0;
    for (int i = 0; i < children; ++i)
    {
        // A draw of 0 out of 0 to 7 makes an OTHER element among the PARAM ones.
        auto* child = parameters->createNewChildElement (input.ConsumeIntegralInRange (0, 7) == 0 ? "OTHER" : "PARAM");
        const int attributes = input.ConsumeIntegralInRange (0, 3);
        for (int a = 0; a < attributes; ++a)
        {
            const auto name = attributeName (input, { "id", "value" });
            if (name == "id")
                child->setAttribute (name,
                                     input.ConsumeBool() ? juce::String (kIds[input.ConsumeIntegralInRange<size_t> (0, 9)])
                                                         : textFrom (input.ConsumeRandomLengthString (12)));
            else
                child->setAttribute (name, valueText (input));
        }
    }

    juce::MemoryBlock blob;
    zep::writeStateBlob (root, blob);
    fixture->restoreAndCheck (blob.getData(), static_cast<int> (blob.getSize()));

    // Restore once more (restoreAndCheck ends on its own round trip), then compare
    // each plain decimal with what the C library reads.
    fixture->processor().setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    if (parameters == nullptr)
        return 0;

    for (const char* id : kFloatIds)
    {
        // When several children carry the same id, the last one is taken as the value the restore
        // should hold.
        const juce::XmlElement* last = nullptr;
        for (auto* child : parameters->getChildIterator())
            if (child->getStringAttribute ("id") == id)
                last = child;

        if (last == nullptr || ! last->hasAttribute ("value"))
            continue;

        const auto expected = plainDecimal (last->getStringAttribute ("value"));
        if (! expected)
            continue;

        auto& processor = fixture->processor();
        auto* parameter = processor.parameters.getParameter (id);
        const auto& range = parameter->getNormalisableRange();
        // A value outside the range is expected at its nearer end: for a range of -24 to 24, "-30"
        // must restore as -24.
        const double limited = std::clamp (*expected, static_cast<double> (range.start), static_cast<double> (range.end));
        const double restored = processor.parameters.getRawParameterValue (id)->load();
        // The tolerance scales with the span: a range of -24 to 24 allows 1.0e-5 * 48 = 0.00048.
        fuzzing::require (std::abs (restored - limited) <= 1.0e-5 * (range.end - range.start),
                          "a plain decimal restores as the C library reads it, limited to the range");
    }

    return 0;
}
