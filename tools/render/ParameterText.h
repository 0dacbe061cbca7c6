#pragma once

// Parameter values as people write them on a command line: "-6 dB", "40%", "ALL",
// "on". A text is accepted when it has one of the parameter's own forms, and is
// then read by the parameter's own text conversion, so "--set mix=40" means what
// typing 40 into the host's mix field means.

#include <juce_audio_processors/juce_audio_processors.h>

namespace vrender
{

struct TextReading
{
    bool ok = false;
    float normalised = 0.0f; // the parameter's 0..1 value, when ok
    juce::String error;      // why the text was refused (no prefix), when not ok
    juce::String warning;    // something worth saying about an accepted text
};

/** Reads `text` for the parameter; out-of-range values are refused with the range. */
TextReading readParameterText (juce::RangedAudioParameter& parameter, const juce::String& text);

/** The range or the choices, as the forms are written: "-24 .. 36 dB", "4, 8, 12, 20, ALL", "off, on". */
juce::String describeRange (juce::RangedAudioParameter& parameter);

/** Examples of the accepted forms: "-6, +3.5, -6dB", "40, 40%", "4, 20:1, ALL", "on, off". */
juce::String describeForms (juce::RangedAudioParameter& parameter);

/** The parameter's default value as the plug-in shows it, with its unit. */
juce::String describeDefault (juce::RangedAudioParameter& parameter);

/** A normalised value as the plug-in shows it, with its unit: "+3.0 dB", "70 %", "ALL". */
juce::String describeValue (juce::RangedAudioParameter& parameter, float normalised);

/** How a saved state stores the parameter's value (its raw value, not its text):
    "a number from -24 to 36 (dB)", "a number from 0 to 1 (0.7 for 70 %)",
    "the index of its choice (0 = 4, 1 = 8, 2 = 12, 3 = 20, 4 = ALL)", "0 (off) or 1 (on)". */
juce::String describeStoredForm (juce::RangedAudioParameter& parameter);

/** The IDs a mistyped one probably meant: the same letters in another case, an ID
    or parameter name that contains it, or one within a small edit distance. */
juce::StringArray similarParameterIds (const juce::Array<juce::AudioProcessorParameter*>& parameters, const juce::String& typed);

} // namespace vrender
