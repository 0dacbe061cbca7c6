// The bundle's description as hosts read it is tested in tests/hosts; here, what it is
// made of: numbers and strings written so that hosts read back exactly what we mean,
// and presets that set the ports to what a program change sets the parameters to.

#include "plugin/lv2/Lv2Turtle.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
TEST (Lv2Turtle, NumbersReadBackAsTheSameFloat)
{
    for (const float value : { 0.0f, 5.0f, -24.0f, 0.35f, 0.4f, 7.499998f, 16.5f, 1.0e-7f, -0.0f })
    {
        const auto text = vantrel::lv2::turtleNumber (value);
        EXPECT_TRUE (text.containsAnyOf (".e")) << text;
        EXPECT_EQ (static_cast<float> (std::strtod (text.toRawUTF8(), nullptr)), value) << text;
    }
}

TEST (Lv2Turtle, StringsAreEscaped)
{
    EXPECT_EQ (vantrel::lv2::turtleString ("Drums / \"Glue\"\\"), "\"Drums / \\\"Glue\\\"\\\\\"");
    EXPECT_EQ (vantrel::lv2::turtleString ("a\nb"), "\"a\\nb\"");
}

TEST (Lv2Turtle, PresetsSetThePortsAProgramSets)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    zep::Processor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    vantrel::lv2::BundleIdentity identity;
    identity.uri = "https://orlind.example/plugins/vantrel";
    identity.binary = "libVantrel.so";
    const auto files = vantrel::lv2::bundleTurtle (processor, identity);
    const auto& presets = files.at ("presets.ttl");

    for (int i = 0; i < static_cast<int> (processor.presets.size()); ++i)
    {
        const auto uri = "<" + vantrel::lv2::presetUri (identity.uri, i) + ">";
        auto block = presets.fromFirstOccurrenceOf (uri, false, false).upToFirstOccurrenceOf (" .\n", false, false);
        processor.forEachPresetValue (i, [&] (juce::RangedAudioParameter& parameter, float normalised) {
            const auto symbol = "lv2:symbol \"" + parameter.getParameterID() + "\" ;\n\t\tpset:value ";
            ASSERT_TRUE (block.contains (symbol)) << uri << " " << parameter.getParameterID();
            const float value = std::strtof (block.fromFirstOccurrenceOf (symbol, false, false).toRawUTF8(), nullptr);
            // The port's value, taken as a host sets it, gives the parameter the program's value.
            EXPECT_EQ (parameter.convertTo0to1 (value), normalised) << uri << " " << parameter.getParameterID();
        });
    }

    const auto& plugin = files.at ("vantrel.ttl");
    EXPECT_TRUE (plugin.contains ("lv2:designation lv2:enabled"));
    EXPECT_FALSE (plugin.contains ("\"bypass\"")) << "the enabled port takes the bypass parameter's place";
}
} // namespace
