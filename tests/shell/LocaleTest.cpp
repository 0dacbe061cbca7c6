// Saved state and every parameter text are the same whatever locale the host
// sets, through the C library or the C++ global locale.

#include "TestProduct.h"

#include "support/HostLocale.h"
#include "shell/StateBlob.h"

#include <gtest/gtest.h>

using namespace testing_products;
using testing_support::HostLocale;
using testing_support::ScopedHostLocale;

namespace
{
// Checks that saving state and turning parameter values into text and back give the same result
// under every host locale in the test parameter, whether that locale was set through the C library
// or the C++ global locale. Each parameterised test does its locale-free work first, then enters a
// ScopedHostLocale for GetParam(), so everything after that line runs under that locale until the
// scope ends. The suite setup asks once for a comma-decimal locale, and SetUp fails each test when
// it could not be provided. A separate test feeds comma-decimal numbers into a restore.
TestProductConfig productWithPlainFloat()
{
    auto config = passThroughProduct();
    // Adds a float with no unit, range 1 to 7 and default 3, so the unit-less text path is tested
    // next to the pass-through product's decibel, percent and switch parameters.
    config.specs.push_back (floatSpec ("time", 1.0f, 7.0f, 3.0f));
    return config;
}

juce::MemoryBlock save (zep::Processor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

std::unique_ptr<zep::Processor> editedProcessor()
{
    auto processor = makeProcessor (productWithPlainFloat());
    // Every number has a fractional part, so a formatter that followed a comma-decimal locale
    // would write a comma where the assertions below look for a point; inputTrimDb is one of the
    // shell's own parameters, so shell and product parameters are both covered.
    setParam (*processor, "mix", 0.4f);
    setParam (*processor, "gain", -3.5f);
    setParam (*processor, "time", 2.25f);
    setParam (*processor, "inputTrimDb", 12.75f);
    setParam (*processor, "on", 0.0f);
    return processor;
}

class UnderHostLocale : public ::testing::TestWithParam<HostLocale>
{
public:
    // Runs once for the whole suite; a non-empty result is kept and makes SetUp fail every test,
    // since under the classic locale alone these tests could not tell a locale-following formatter
    // from a fixed one.
    static void SetUpTestSuite() { germanMissing = testing_support::provideGermanLocale(); }

protected:
    void SetUp() override { ASSERT_EQ (germanMissing, "") << "a comma-decimal locale is needed for these tests"; }

    // Static so that the suite-level setup and each test's SetUp see the same value.
    static inline std::string germanMissing;
};

juce::RangedAudioParameter& param (zep::Processor& processor, const char* id)
{
    return *processor.parameters.getParameter (id);
}
} // namespace

TEST_P (UnderHostLocale, StateBytesAreTheClassicOnesAndRoundTripEveryValue)
{
    // Built and saved before the locale takes effect, so this is the classic-locale blob that the
    // save under the host locale must match byte for byte.
    const auto classicBlob = save (*editedProcessor());
    const ScopedHostLocale locale (GetParam());

    auto source = editedProcessor();
    const auto blob = save (*source);
    // Skips the 8-byte header (4 magic bytes, then a 4-byte length) to reach the XML; the blob
    // ends in a zero byte, which ends the text.
    const juce::String text (static_cast<const char*> (blob.getData()) + 8);

    EXPECT_TRUE (text.contains (R"(<PARAM id="mix" value="0.4"/>)")) << text;
    EXPECT_TRUE (text.contains (R"(<PARAM id="gain" value="-3.5"/>)")) << text;
    EXPECT_EQ (blob, classicBlob) << text;

    // The restore also runs under the host locale, so reading the saved numbers is tested as well
    // as writing them.
    auto target = makeProcessor (productWithPlainFloat());
    target->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    for (const auto* id : { "mix", "gain", "time", "inputTrimDb", "on" })
        EXPECT_EQ (value (*target, id), value (*source, id)) << id;
}

TEST_P (UnderHostLocale, ParameterTextsUseAPointAndReadBack)
{
    auto processor = makeProcessor (productWithPlainFloat());
    // The processor is built before the locale changes, so only the text conversions below run
    // under it.
    const ScopedHostLocale locale (GetParam());

    auto& gain = param (*processor, "gain");
    auto& mix = param (*processor, "mix");
    auto& time = param (*processor, "time");
    auto& on = param (*processor, "on");

    // Decibels get a sign and one decimal, so -12.25 shows as -12.3; percent shows the whole
    // number, so 0.4 shows as 40.
    EXPECT_EQ (gain.getText (gain.convertTo0to1 (3.5f), 0), "+3.5");
    EXPECT_EQ (gain.getText (gain.convertTo0to1 (-12.25f), 0), "-12.3");
    EXPECT_EQ (mix.getText (mix.convertTo0to1 (0.4f), 0), "40");
    // A unit-less float shows seven decimals when the host sets no length limit (0); with a limit
    // of 4 the same value is cut to 2.50.
    EXPECT_EQ (time.getText (time.convertTo0to1 (2.5f), 0), "2.5000000");
    EXPECT_EQ (time.getText (time.convertTo0to1 (2.5f), 4), "2.50") << "the host's length limit";

    // What the host shows, typed back, gives the same value.
    for (float v : { 3.5f, -12.3f, 0.0f, 24.0f })
        EXPECT_FLOAT_EQ (gain.convertFrom0to1 (gain.getValueForText (gain.getText (gain.convertTo0to1 (v), 0))), v) << v;
    EXPECT_FLOAT_EQ (time.convertFrom0to1 (time.getValueForText ("2.5000000")), 2.5f);
    EXPECT_FLOAT_EQ (mix.convertFrom0to1 (mix.getValueForText ("40")), 0.4f);
    // The switch reads the name Off as 0 and the digit 1 as on.
    EXPECT_EQ (on.getValueForText ("Off"), 0.0f);
    EXPECT_EQ (on.getValueForText ("1"), 1.0f);
}

// Gives each locale case a readable test name; the return after the switch covers values outside
// the listed enumerators.
INSTANTIATE_TEST_SUITE_P (HostLocales, UnderHostLocale, ::testing::ValuesIn (testing_support::allHostLocales()), [] (const auto& testInfo) {
    switch (testInfo.param)
    {
        case HostLocale::classic: return "Classic";
        case HostLocale::cLibrary: return "SetLocale";
        case HostLocale::cppGlobalFacet: return "CppGlobalFacet";
        case HostLocale::cppGlobalNamed: return "CppGlobalNamed";
    }
    return "Unknown";
});

TEST (SavedStateNumbers, ValuesThatACommaDecimalLocaleOnceWroteReadBack)
{
    auto processor = makeProcessor (productWithPlainFloat());
    // The first two values are written with a comma as a comma-decimal formatter would write them,
    // and time uses a point, so one document shows both forms being accepted.
    const std::string text =
        R"(<PARAMETERS><PARAM id="mix" value="0,4"/><PARAM id="gain" value="-3,5"/><PARAM id="time" value="2.5"/></PARAMETERS>)";
    juce::MemoryBlock blob;
    // Wraps the parsed XML in the magic-and-length header, so the restore sees it as a saved blob
    // with a bare PARAMETERS root.
    zep::writeStateBlob (*juce::parseXML (text), blob);
    processor->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    EXPECT_FLOAT_EQ (value (*processor, "mix"), 0.4f);
    EXPECT_FLOAT_EQ (value (*processor, "gain"), -3.5f);
    EXPECT_FLOAT_EQ (value (*processor, "time"), 2.5f);
}
