#pragma once

// Text conversions that hosts show for parameters, and the skew rule that
// places a chosen value at mid travel. Every text is the same in every locale.

#include <juce_core/juce_core.h>

namespace zep
{

/** "+3.5", "-24.0", "0.0": one decimal, sign shown, halves rounded away from zero. */
juce::String decibelsToText (float value);

/** Reads "+6 dB", "-30", "loud" (0): a leading decimal number after dropping foreign characters. */
float textToDecibels (const juce::String& text);

/** "40" for 0.4: the nearest whole percentage, halves to even, no percent sign. */
juce::String fractionToPercentText (float value);

/** Reads "40%", "+40", "150" as 0.4, 0.4, 1.5 (the parameter limits the result). */
float percentTextToFraction (const juce::String& text);

/** A continuous float parameter's text when its unit has no conversion of its own:
    seven decimals ("3.0000000") as the framework writes them, but with a "." in
    every locale; cut to maximumLength when that is positive. */
juce::String plainNumberText (float value, int maximumLength);

/** Reads a decimal number, exponent allowed ("2.5", "-1e-3"); nothing readable,
    and the names of NaN and infinity, give 0. */
float textToPlainNumber (const juce::String& text);

/** An on/off parameter's reading of host text: "on", "yes", "true" (any case) are
    on, "off", "no", "false" are off, anything else is on when it reads as a
    non-zero whole number. */
bool textToSwitch (const juce::String& text);

/** The skew that puts min + centre * (max - min) at mid travel; 1 (linear) when
    centre is approximately 1, or when the centre gives no usable positive skew. */
float skewForCentre (float min, float max, float centre);

} // namespace zep
