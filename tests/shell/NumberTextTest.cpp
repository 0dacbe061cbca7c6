// Numbers to text and back: the state's notation matches the framework's in the
// classic locale, and no text, however long or large, reads as anything but a
// number, a named non-finite value or nothing.

#include "shell/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include <locale.h>

namespace
{
// Tests the functions that turn numbers into text and back for saved state and parameter text.
// Formatting is compared with juce::var and juce::String output in the classic locale, over fixed
// edge values and seeded random ones; reading is compared with strtod_l under a C locale object.
// Readings are checked for value, whether a non-finite name was read, whether any number was
// found, how many characters were taken, and whether the number lay outside what a double holds.
// Fixed seeds make a failing random value repeat on every run.
constexpr double inf = std::numeric_limits<double>::infinity();
} // namespace

TEST (NumberText, StateNotationEqualsTheFrameworksInTheClassicLocale)
{
    // Covers both signed zeros, 0.4f widened to double (not the double 0.4), neighbours of 1e-5
    // and of 1e6 where the output could change notation, and the double extremes including the
    // smallest subnormal.
    std::vector<double> values = { 0.0,
                                   -0.0,
                                   1.0,
                                   -24.0,
                                   0.4f,
                                   -3.5,
                                   0.1,
                                   1.0e-5,
                                   1.0000001e-5,
                                   9.99999e-6,
                                   999999.0,
                                   1.0e6,
                                   123456.78,
                                   1.0e-3,
                                   2.5e-4,
                                   7.0e-5,
                                   1.0e20,
                                   -3.0e-300,
                                   std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::denorm_min(),
                                   static_cast<double> (std::numeric_limits<float>::max()) };

    // Fixed seed 7, so the same 40000 values are checked on every run.
    std::mt19937 random (7);
    std::uniform_real_distribution<double> mantissa (-10.0, 10.0);
    std::uniform_int_distribution<int> exponent (-12, 12);
    for (int i = 0; i < 20000; ++i)
    {
        // Mantissa -10 to 10 times 10 to the power -12 to 12 gives magnitudes up to about 1e13 and
        // down to the small ones near 1e-12.
        const double v = mantissa (random) * std::pow (10.0, exponent (random));
        values.push_back (v);
        values.push_back (static_cast<float> (v)); // parameter values are floats
    }

    for (double v : values)
        ASSERT_EQ (zep::formatStateNumber (v), juce::var (v).toString()) << v;

    // Non-finite values are written as the names nan and -inf.
    EXPECT_EQ (zep::formatStateNumber (std::nan ("")), "nan");
    EXPECT_EQ (zep::formatStateNumber (-inf), "-inf");
}

TEST (NumberText, GeneralNotationEqualsTheFrameworksInTheClassicLocale)
{
    // Sample rates, a large whole number and small fractions, each expected to read exactly as
    // juce::String writes them.
    for (double v : { 0.0, 48000.0, 44100.0, 22050.5, 1.0e6, 1234567.0, -40.0, -12.5, 0.35, 1.0e-5, 123456.5 })
        EXPECT_EQ (zep::formatGeneral (v), juce::String (v)) << v;

    // With the second argument 3, 0.123456789 comes out as 0.123.
    EXPECT_EQ (zep::formatGeneral (0.123456789, 3), "0.123");
    EXPECT_EQ (zep::formatGeneral (-inf), "-inf");
}

TEST (NumberText, FixedDecimals)
{
    EXPECT_EQ (zep::formatFixed (-3.5, 1), "-3.5");
    EXPECT_EQ (zep::formatFixed (0.25, 1), "0.2") << "printf rounding of the double 0.25";
    EXPECT_EQ (zep::formatFixed (3.0, 7), "3.0000000");
    // A large value is printed in full to its exact double value, with no exponent.
    EXPECT_EQ (zep::formatFixed (1.0e30, 0), "1000000000000000019884624838656");
    EXPECT_EQ (zep::formatFixed (std::nan (""), 1), "nan");
    EXPECT_EQ (zep::formatFixed (inf, 1), "inf");
}

TEST (NumberText, ReadsNumbersNamesAndNothing)
{
    struct Case
    {
        std::string text;
        double value;
        bool namesNonFinite;
        bool found;
    };
    // 400 nines overflow a double, so the reading is inf but still counts as a found number, not a
    // non-finite name.
    const std::string manyDigits (400, '9');
    // Worked readings: 0x10 stops after the leading 0; 2e takes only 2 because an exponent needs
    // digits; 400 nines followed by e-390 give 1e10, so the exponent is applied to the whole digit
    // string rather than after an overflow; 0. followed by 500 zeros and a 1 underflows to 0.
    const Case cases[] = {
        { "0.4", 0.4, false, true },
        { "  -3.5dB", -3.5, false, true },
        { "+.5", 0.5, false, true },
        { "5.", 5.0, false, true },
        { "1e39", 1.0e39, false, true },
        { "1E-3", 1.0e-3, false, true },
        { "2e", 2.0, false, true },
        { "0x10", 0.0, false, true },
        { "1e3899998092651367", inf, false, true },
        { "-1e99999999999999999999999999", -inf, false, true },
        { "1e-3899998092651367", 0.0, false, true },
        { "1e309", inf, false, true },
        { manyDigits, inf, false, true },
        { "0." + std::string (500, '0') + "1", 0.0, false, true },
        { manyDigits + "e-390", 1.0e10, false, true },
        { "nan", std::nan (""), true, true },
        { "-Infinity", -inf, true, true },
        { "inf", inf, true, true },
        { "", 0.0, false, false },
        { "abc", 0.0, false, false },
        { "-", 0.0, false, false },
        { ".", 0.0, false, false },
    };

    for (const auto& c : cases)
    {
        const auto reading = zep::readNumber (juce::String (c.text));
        // NaN never equals itself, so it is checked with isnan.
        if (std::isnan (c.value))
            EXPECT_TRUE (std::isnan (reading.value)) << c.text;
        else
            EXPECT_DOUBLE_EQ (reading.value, c.value) << c.text;
        EXPECT_EQ (reading.namesNonFinite, c.namesNonFinite) << c.text;
        EXPECT_EQ (reading.found, c.found) << c.text;
    }

    // A false second argument turns exponent reading off, so 1e5 stops after the 1.
    EXPECT_EQ (zep::readNumber ("1e5", false).value, 1.0) << "exponent not allowed";
}

TEST (NumberText, ReadingsSayHowMuchTheyTookAndWhetherADoubleHoldsTheNumber)
{
    struct Case
    {
        const char* text;
        int length;
        bool outOfRange;
    };
    // Lengths count leading spaces and the sign (6 for "  -3.5dB"); an e without digits is not
    // taken (2e+ gives 1); 0e-400 is exactly zero and so in range, while 1e-310 and 1e-400 count
    // as out of range; infx takes only the 3 letters of the name.
    const Case cases[] = {
        { "0.4", 3, false },   { "  -3.5dB", 6, false },  { "2e", 1, false },     { "2e+", 1, false },
        { "2e+5x", 4, false }, { "5.e3", 4, false },      { "0e-400", 6, false }, { "1e308", 5, false },
        { "1e309", 5, true },  { "1e-400", 6, true },     { "1e-310", 6, true },  { "-1e-400", 7, true },
        { "nan", 3, false },   { "-Infinity", 9, false }, { "infx", 3, false },   { "abc", 0, false },
    };

    for (const auto& c : cases)
    {
        const auto reading = zep::readNumber (c.text);
        EXPECT_EQ (reading.length, c.length) << c.text;
        EXPECT_EQ (reading.outOfRange, c.outOfRange) << c.text;
    }

    EXPECT_EQ (zep::readNumber ("1e5", false).length, 1) << "exponent not allowed";
}

TEST (NumberText, StateNumbersTakeALoneCommaAsTheDecimalPoint)
{
    // A single comma works as the decimal point, so 1,5e1 reads 15; next to a point (1.000,5) or
    // as one of two commas (1,000,5) it is not, and the reading stops at 1.
    const std::pair<const char*, double> cases[] = { { "0,4", 0.4 },     { "-6,5", -6.5 },   { "1,5e1", 15.0 },
                                                     { "1.000,5", 1.0 }, { "1,000,5", 1.0 }, { "0.4", 0.4 } };
    for (const auto& [text, expected] : cases)
        EXPECT_DOUBLE_EQ (zep::readStateNumber (text).value, expected) << text;
    // The comma is counted in the length like a point would be.
    EXPECT_EQ (zep::readStateNumber ("0,4").length, 3);
}

TEST (NumberText, ReadsExactlyWhatTheCLibraryReads)
{
    // A C locale object makes strtod_l a reference that does not depend on the process's global
    // locale.
    const locale_t c = newlocale (LC_ALL_MASK, "C", nullptr);
    std::mt19937 random (11);
    // 1 to 20 integer digits, 0 to 19 fraction digits and an optional exponent of -330 to 330
    // reach both overflow and underflow.
    std::uniform_int_distribution<int> digitCount (1, 20), digit (0, 9), exponent (-330, 330), coin (0, 1);

    for (int i = 0; i < 20000; ++i)
    {
        std::string text = coin (random) ? "-" : "";
        const int integerDigits = digitCount (random), fractionDigits = digitCount (random) - 1;
        for (int d = 0; d < integerDigits; ++d)
            text += static_cast<char> ('0' + digit (random));
        if (fractionDigits > 0)
            text += '.';
        for (int d = 0; d < fractionDigits; ++d)
            text += static_cast<char> ('0' + digit (random));
        if (coin (random))
            text += "e" + std::to_string (exponent (random));

        const double expected = strtod_l (text.c_str(), nullptr, c);
        const auto reading = zep::readNumber (juce::String (text));
        // Exact equality, so the reading must round each text to the same double as the C library.
        ASSERT_EQ (reading.value, expected) << text;
    }

    freelocale (c);
}

TEST (NumberText, ReadsWholeNumbersWithinIntRange)
{
    // Reading stops at the first non-digit (7.9 gives 7), a leading plus is not taken (+5 gives
    // 0), and values outside int are limited to its bounds.
    const std::pair<const char*, int> cases[] = {
        { "640", 640 },
        { " -12x", -12 },
        { "7.9", 7 },
        { "+5", 0 },
        { "wide", 0 },
        { "", 0 },
        { "2147483647", 2147483647 },
        { "99999999999", std::numeric_limits<int>::max() },
        { "-2147483648", std::numeric_limits<int>::min() },
        { "-99999999999999999999999", std::numeric_limits<int>::min() },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (zep::readInteger (text), expected) << text;
}
