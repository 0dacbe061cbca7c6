/*
 * Maps knob values and gain reduction to brightness, pointer and needle angles, and builds the
 * readout's text and caption index; glyphIndex and glyphCellX then place each character of that
 * text.
 */
#include "product/panel/PanelLaws.h"

#include "product/panel/ChassisGeometry.h"

#include <charconv>
#include <cmath>

namespace vt
{

float knobBrightness (float v, float nominal) noexcept
{
    // A nominal at the top end would make the (1 - nominal) divisor below zero, so such a knob
    // rises linearly instead.
    if (nominal >= 0.999f)
        return 0.18f + 0.37f * v;
    if (v <= nominal)
        return 0.18f + 0.37f * v / nominal;
    // E.g. nominal 0.5, v 0.75: 0.55 + 0.45 * 0.25 / 0.5 = 0.775.
    return 0.55f + 0.45f * (v - nominal) / (1.0f - nominal);
}

float pointerAngleDegrees (float v) noexcept
{
    return 270.0f * v - 135.0f;
}

float needleAngleDegrees (float meterDb) noexcept
{
    constexpr float log10Of21 = 1.3222193f;
    // Dividing by log10(21) maps 20 dB to x = 1, so 0 dB gives 135 degrees and 20 dB gives -135.
    const float x = std::log10 (1.0f + meterDb) / log10Of21;
    return 135.0f - 270.0f * juce::jlimit (-0.02f, 1.03f, x);
}

juce::String fixedOneDecimal (float value)
{
    // std::to_chars never consults the locale (a host may have set a decimal comma).
    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, 1);
    const juce::String text (buffer, static_cast<size_t> (result.ptr - buffer));
    // to_chars writes "-0.0" for small negatives such as -0.04.
    return text == "-0.0" ? juce::String ("0.0") : text;
}

Readout readoutFor (int activeKnob, float knobValue, bool bypassed, float meterDb)
{
    if (activeKnob >= 0 && activeKnob < 5)
    {
        const juce::String label = chassis::kKnobs[activeKnob].label;
        Readout r;
        for (int c = 0; c < 7; ++c)
            if (label == kReadoutCaptions[c].key)
                r.caption = c;

        if (label == "INPUT" || label == "OUTPUT")
        {
            // The sign follows the digits shown: a value rounding to 0.0 has none.
            r.text = fixedOneDecimal (knobValue);
            // The sign is checked on the rounded text: 0.04 reads "0.0", not "+0.0".
            if (knobValue > 0.0f && r.text != "0.0")
                r.text = "+" + r.text;
        }
        else if (label == "MIX")
        {
            // E.g. 0.456 becomes "46%".
            r.text = juce::String (static_cast<long long> (std::nearbyint (knobValue * 100.0f))) + "%";
        }
        else
        {
            r.text = fixedOneDecimal (knobValue);
        }
        return r;
    }

    Readout r;
    r.caption = bypassed ? kCaptionBypass : kCaptionGainReduction;
    // Reductions up to 0.05 dB read "0.0" without a minus sign.
    r.text = meterDb > 0.05f ? "-" + fixedOneDecimal (meterDb) : juce::String ("0.0");
    return r;
}

int glyphIndex (juce::juce_wchar c) noexcept
{
    const char* order = chassis::kGlyphOrder;
    for (int i = 0; order[i] != 0; ++i)
        if (static_cast<juce::juce_wchar> (order[i]) == c)
            return i;
    return -1;
}

float glyphCellX (int length, int position) noexcept
{
    // Starting half the text's width left of the centre centres the run of cells.
    const float start = chassis::kReadoutCentreX - static_cast<float> (length) * chassis::kReadoutPitch / 2.0f;
    return start + chassis::kReadoutPitch * static_cast<float> (position) - 8.0f;
}

} // namespace vt
