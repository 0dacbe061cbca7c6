// --set values as people write them: the forms each parameter takes, read by the
// parameter's own text conversion; refusals that say why; suggestions for typos.

#include "tools/render/ParameterText.h"
#include "tools/render/ProcessorSetup.h"

#include "shell/Processor.h"

#include <gtest/gtest.h>

namespace
{
// Checks that readParameterText accepts each parameter's text forms and returns the value the
// parameter's own conversions give, and that it refuses other text with a reason. Through the
// resolve helper, which parses and then calls resolveSettings, it also checks that a fraction-like
// mix warns and that a mistyped ID brings a suggestion. describeParameters is checked for the
// forms it lists. parameter dereferences whatever getParameter returns, so it must only be given
// IDs the processor has.
juce::RangedAudioParameter& parameter (zep::Processor& processor, const char* id)
{
    return *processor.parameters.getParameter (id);
}

vrender::Status resolve (zep::Processor& processor, std::initializer_list<const char*> sets, vrender::Settings& settings)
{
    // in.wav and out.wav only make the line a render command, so the --set values get parsed and
    // resolved.
    juce::StringArray arguments { "in.wav", "out.wav" };
    for (const auto* set : sets)
        arguments.addArray (juce::StringArray { "--set", set });
    const auto parsed = vrender::parseArguments (arguments);
    // A parse failure is returned as it is, and resolveSettings is never called.
    if (! parsed.status.ok())
        return parsed.status;
    return vrender::resolveSettings (processor, parsed.options, settings);
}
} // namespace

TEST (ParameterText, AcceptsEachParametersOwnForms)
{
    zep::Processor processor;

    struct Case
    {
        const char* id;
        const char* text;
        float value; // in the parameter's own units
    };

    // ratio is a choice, so its value is an index: 4 gives 0, 8:1 gives 1, 20 gives 3 and ALL
    // gives 4. mix reads 40, 40% and 40 % all as 0.4.
    const Case cases[] = {
        { "fetInput", "-6", -6.0f },
        { "fetInput", "-6 dB", -6.0f },
        { "fetInput", "+3.5dB", 3.5f },
        { "fetInput", "36", 36.0f },
        { "outputTrimDb", "-24 DB", -24.0f },
        { "mix", "40", 0.4f },
        { "mix", "40%", 0.4f },
        { "mix", "40 %", 0.4f },
        { "mix", "+100", 1.0f },
        { "mix", "0", 0.0f },
        { "attack", "5.5", 5.5f },
        { "release", "1e0", 1.0f },
        { "ratio", "4", 0.0f },
        { "ratio", "20", 3.0f },
        { "ratio", "ALL", 4.0f },
        { "ratio", "all", 4.0f },
        { "ratio", "8:1", 1.0f },
        { "clean", "on", 1.0f },
        { "clean", "OFF", 0.0f },
        { "clean", "yes", 1.0f },
        { "clean", "1", 1.0f },
        { "bypass", "true", 1.0f },
        { "bypass", "false", 0.0f },
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (processor, c.id);
        const auto reading = vrender::readParameterText (p, c.text);
        ASSERT_TRUE (reading.ok) << c.id << "=" << c.text << ": " << reading.error;
        EXPECT_NEAR (p.convertFrom0to1 (reading.normalised), c.value, 1.0e-6f) << c.id << "=" << c.text;
    }

    // What a host's text field gives for the same text, to the bit.
    auto& mix = parameter (processor, "mix");
    // Exact equality: the normalised value must match the host's conversion to the bit, not within
    // a tolerance.
    EXPECT_EQ (vrender::readParameterText (mix, "35%").normalised, mix.getValueForText ("35%"));
    auto& input = parameter (processor, "fetInput");
    EXPECT_EQ (vrender::readParameterText (input, "-7.3 dB").normalised, input.getValueForText ("-7.3 dB"));
}

TEST (ParameterText, RefusesWhatIsNoneOfTheForms)
{
    zep::Processor processor;

    struct Case
    {
        const char* id;
        const char* text;
        const char* why; // must appear in the message
    };

    // 1e1 is refused as a dB level even though release reads 1e0. -30 falls below the -24 dB end
    // of the input range.
    const Case cases[] = {
        { "fetInput", "loud", "not a level in dB" },
        { "fetInput", "-6 dBu", "not a level in dB" },
        { "fetInput", "1e1", "not a level in dB" },
        { "fetInput", "-30", "-24 to 36 dB" },
        { "mix", "150", "0 to 100 %" },
        { "mix", "-5%", "0 to 100 %" },
        { "mix", "40 percent", "not a percentage" },
        { "attack", "fast", "not a number" },
        { "attack", "7.01", "1 to 7" },
        { "release", "0", "1 to 7" },
        { "ratio", "5", "4, 8, 12, 20, ALL" },
        { "ratio", "3", "4, 8, 12, 20, ALL" },
        { "clean", "0.5", "not on or off" },
        { "bypass", "enabled", "not on or off" },
    };

    for (const auto& c : cases)
    {
        const auto reading = vrender::readParameterText (parameter (processor, c.id), c.text);
        EXPECT_FALSE (reading.ok) << c.id << "=" << c.text;
        EXPECT_TRUE (reading.error.contains (c.why)) << c.id << "=" << c.text << " -> " << reading.error;
    }
}

TEST (ParameterText, WarnsWhenAMixLooksLikeAFraction)
{
    zep::Processor processor;
    vrender::Settings settings;
    // mix=0.4 is still accepted, with a single warning that points at mix=40.
    ASSERT_TRUE (resolve (processor, { "mix=0.4" }, settings).ok());
    ASSERT_EQ (settings.warnings.size(), 1);
    EXPECT_TRUE (settings.warnings[0].contains ("mix=40")) << settings.warnings[0];

    // The same settings object is reused, so this also shows that a later resolve leaves no
    // earlier warning behind.
    ASSERT_TRUE (resolve (processor, { "mix=40" }, settings).ok());
    EXPECT_TRUE (settings.warnings.isEmpty());
}

TEST (ParameterText, SuggestsTheIdAMistypedOneMeant)
{
    zep::Processor processor;

    struct Case
    {
        const char* typed;
        const char* suggested; // "" when nothing is close: the message lists every ID instead
    };

    const Case cases[] = {
        { "Attack", "'attack'" },
        { "atack", "'attack'" },
        { "Release", "'release'" },
        { "fetinput", "'fetInput'" },
        { "input", "'fetInput' or 'inputTrimDb'" },
        { "threshold", "" },
    };

    for (const auto& c : cases)
    {
        vrender::Settings settings;
        const auto setting = juce::String (c.typed) + "=1";
        const auto status = resolve (processor, { setting.toRawUTF8() }, settings);
        EXPECT_EQ (status.exitCode, vrender::kExitUsage) << c.typed;

        // input gets two candidates joined by "or". When nothing is close, the message must list
        // the IDs starting with fetInput.
        if (*c.suggested != 0)
            EXPECT_TRUE (status.message.contains (juce::String ("did you mean ") + c.suggested)) << c.typed << " -> " << status.message;
        else
            EXPECT_TRUE (status.message.contains ("valid IDs: fetInput")) << c.typed << " -> " << status.message;
    }
}

TEST (ParameterText, ListsEveryParameterWithItsForms)
{
    zep::Processor processor;
    const auto text = vrender::describeParameters (processor);

    // Fragments from ranges, examples and choice lists; the attack entry must say that 1 is
    // slowest, at 800 us.
    for (const char* expected :
         { "fetInput", "-24 .. 36 dB", "mix", "0 .. 100 %", "40, 40%", "4, 8, 12, 20, ALL", "on, off", "bypass", "1 is slowest (800 us)" })
        EXPECT_TRUE (text.contains (expected)) << expected << "\n" << text;
}
