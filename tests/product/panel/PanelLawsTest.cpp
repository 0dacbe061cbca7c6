// The panel's display laws: brightness, pointer and needle angles, readout texts
// and where their glyphs land.

#include "product/panel/ChassisGeometry.h"
#include "product/panel/PanelLaws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>

TEST (PanelLaws, BrightnessIsLowDownNominalInTheMiddleAndFullAtTheTop)
{
    struct Case
    {
        float v, nominal, expected;
    };
    const Case cases[] = {
        { 0.0f, 0.4f, 0.18f },
        { 0.4f, 0.4f, 0.55f },
        { 1.0f, 0.4f, 1.0f },
        { 0.7f, 0.4f, 0.775f },
        { 0.2f, 0.4f, 0.365f }, // half way up to the nominal setting
        { 0.3333f, 0.3333f, 0.55f },
        { 0.6667f, 0.6667f, 0.55f },
        { 1.0f, 0.6667f, 1.0f },
        // MIX: nominal at the top, so it rises linearly to 0.55 only.
        { 0.0f, 1.0f, 0.18f },
        { 1.0f, 1.0f, 0.55f },
        { 0.5f, 1.0f, 0.365f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (vt::knobBrightness (c.v, c.nominal), c.expected, 1e-6f) << "v " << c.v << " nominal " << c.nominal;
}

TEST (PanelLaws, PointerTurns270DegreesAboutTwelveOClock)
{
    EXPECT_FLOAT_EQ (vt::pointerAngleDegrees (0.0f), -135.0f);
    EXPECT_FLOAT_EQ (vt::pointerAngleDegrees (0.25f), -67.5f);
    EXPECT_FLOAT_EQ (vt::pointerAngleDegrees (0.5f), 0.0f);
    EXPECT_FLOAT_EQ (vt::pointerAngleDegrees (1.0f), 135.0f);
}

TEST (PanelLaws, NeedleFollowsTheLogScaleAndStops)
{
    struct Case
    {
        float db, degrees;
    };
    const Case cases[] = {
        { 0.0f, 135.0f },
        { 20.0f, -135.0f },
        { 4.0f, 135.0f - 270.0f * std::log10 (5.0f) / std::log10 (21.0f) }, // marks inside the scale
        { 10.0f, 135.0f - 270.0f * std::log10 (11.0f) / std::log10 (21.0f) },
        { 40.0f, -143.1f }, // end stop at c = 1.03 (about 22 dB)
        { 1000.0f, -143.1f },
        { -0.5f, 140.4f }, // the low stop, reached only by negative values
    };
    for (const auto& c : cases)
        EXPECT_NEAR (vt::needleAngleDegrees (c.db), c.degrees, 1e-3f) << c.db << " dB";

    EXPECT_GT (vt::needleAngleDegrees (21.9f), -143.1f);
    EXPECT_NEAR (vt::needleAngleDegrees (22.1f), -143.1f, 1e-4f);
}

TEST (PanelLaws, ReadoutTexts)
{
    struct Case
    {
        int knob;
        float value;
        bool bypassed;
        float meterDb;
        const char* text;
        const char* caption;
    };
    const Case cases[] = {
        // No knob dragged: gain reduction.
        { -1, 0, false, 3.24f, "-3.2", "GR dB" },
        { -1, 0, false, 0.05f, "0.0", "GR dB" },
        { -1, 0, false, 0.06f, "-0.1", "GR dB" },
        { -1, 0, false, 0.0f, "0.0", "GR dB" },
        { -1, 0, false, 12.0f, "-12.0", "GR dB" },
        { -1, 0, true, 3.24f, "-3.2", "BYPASS" },
        // INPUT and OUTPUT carry a sign.
        { 0, 6.5f, false, 9.0f, "+6.5", "INPUT" },
        { 0, -24.0f, false, 0.0f, "-24.0", "INPUT" },
        { 0, 0.0f, false, 0.0f, "0.0", "INPUT" },
        { 0, 12.0f, true, 0.0f, "+12.0", "INPUT" }, // a drag wins over bypass
        { 1, -3.5f, false, 0.0f, "-3.5", "OUTPUT" },
        // Values that round to zero show neither sign.
        { 1, 0.03f, false, 0.0f, "0.0", "OUTPUT" },
        { 1, -0.03f, false, 0.0f, "0.0", "OUTPUT" },
        { 1, 0.05f, false, 0.0f, "+0.1", "OUTPUT" },
        // ATTACK and RELEASE: plain positions.
        { 2, 3.0f, false, 0.0f, "3.0", "ATTACK" },
        { 3, 6.45f, false, 0.0f, "6.4", "RELEASE" }, // 6.45f lies just below 6.45
        // MIX in whole per cent.
        { 4, 0.35f, false, 0.0f, "35%", "MIX" },
        { 4, 1.0f, false, 0.0f, "100%", "MIX" },
        { 4, 0.0f, false, 0.0f, "0%", "MIX" },
    };

    for (const auto& c : cases)
    {
        const auto readout = vt::readoutFor (c.knob, c.value, c.bypassed, c.meterDb);
        EXPECT_EQ (readout.text, c.text) << "knob " << c.knob << " value " << c.value << " meter " << c.meterDb;
        EXPECT_STREQ (vt::kReadoutCaptions[readout.caption].key, c.caption) << "knob " << c.knob;
    }
}

TEST (PanelLaws, ReadoutIgnoresTheLocale)
{
    // A host may install a locale with a decimal comma.
    struct Comma : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new Comma));
    EXPECT_EQ (vt::readoutFor (0, 6.5f, false, 0.0f).text, "+6.5");
    EXPECT_EQ (vt::readoutFor (-1, 0.0f, false, 3.24f).text, "-3.2");
    std::locale::global (previous);
}

TEST (PanelLaws, GlyphsAreCentredAtTheReadoutPitch)
{
    // "+12.0": start = 357 - 5 * 6.4813 / 2; each cell begins 8 units left of its character.
    EXPECT_NEAR (vt::glyphCellX (5, 0), 332.79675f, 1e-4f);
    EXPECT_NEAR (vt::glyphCellX (5, 4), 332.79675f + 4 * 6.4813f, 1e-4f);
    EXPECT_NEAR (vt::glyphCellX (3, 1), 357.0f - 6.4813f / 2 - 8.0f, 1e-4f); // the middle of three spans the centre line

    const char* order = "0123456789.-+%";
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (vt::glyphIndex (static_cast<juce::juce_wchar> (order[i])), i);
    EXPECT_EQ (vt::glyphIndex ('n'), -1);
    EXPECT_EQ (vt::glyphIndex (' '), -1);
    EXPECT_EQ (vt::glyphIndex (0), -1);
}
