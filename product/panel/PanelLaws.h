#pragma once

// The panel's display laws: how a knob value turns into a pointer angle and a
// glow brightness, how the gain reduction turns into a needle angle, and what
// the readout shows. Pure functions, shared by the painter and the tests.

#include <juce_core/juce_core.h>

namespace vt
{

/** Glow and light-spill brightness of a knob at normalised value v whose nominal
    setting sits at normalised position `nominal`: 0.18 fully down, 0.55 at the
    nominal setting, 1.0 fully up (a knob whose nominal is the top end rises
    linearly from 0.18 to 0.55). */
float knobBrightness (float v, float nominal) noexcept;

/** Pointer angle in degrees, clockwise from 12 o'clock: -135 at 0, +135 at 1. */
float pointerAngleDegrees (float v) noexcept;

/** Needle angle in degrees, clockwise from straight up, on the meter's
    logarithmic scale: 135 at 0 dB, -135 at 20 dB, stopping at -143.1. */
float needleAngleDegrees (float meterDb) noexcept;

/** The readout's two parts: the digits and the caption underneath. */
struct Readout
{
    juce::String text;
    int caption = 0; // index into kReadoutCaptions
};

/** One caption image and the x at which it is drawn (centred on the readout). */
struct ReadoutCaption
{
    const char* key;
    const char* image;
    float x;
};

inline constexpr int kCaptionGainReduction = 0;
inline constexpr int kCaptionBypass = 6;

inline constexpr ReadoutCaption kReadoutCaptions[7] = {
    { "GR dB", "readout_key_gr_db.png", 337.0f },     { "INPUT", "readout_key_input.png", 337.0f },
    { "OUTPUT", "readout_key_output.png", 335.0f },   { "ATTACK", "readout_key_attack.png", 335.0f },
    { "RELEASE", "readout_key_release.png", 333.0f }, { "MIX", "readout_key_mix.png", 342.0f },
    { "BYPASS", "readout_key_bypass.png", 335.0f },
};

/** What the readout shows: the plain value `knobValue` of the knob being dragged
    (activeKnob 0...4, rows of chassis::kKnobs), otherwise the gain reduction
    with the caption "BYPASS" or "GR dB". */
Readout readoutFor (int activeKnob, float knobValue, bool bypassed, float meterDb);

/** `value` in fixed notation with one decimal, independent of the locale; a
    value that rounds to zero reads "0.0", never "-0.0". */
juce::String fixedOneDecimal (float value);

/** Index of `c` in the glyph strip ("0123456789.-+%"), or -1. */
int glyphIndex (juce::juce_wchar c) noexcept;

/** Left edge, in design units, of the glyph cell for character `position` of
    a readout text `length` characters long (centred on the meter). */
float glyphCellX (int length, int position) noexcept;

} // namespace vt
