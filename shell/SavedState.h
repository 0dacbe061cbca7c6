#pragma once

// The numbers in a saved state: written the same in every locale, and read back
// so that no text can reach undefined behaviour or slip past a parameter's range.

#include <juce_audio_processors/juce_audio_processors.h>

namespace zep
{

/** Replaces every number-valued property of the tree and its descendants by its
    text in the value tree's own notation, written with a "." whatever the host's
    locale (the framework's writer would follow the global C++ locale: "0,4").
    Whole-number and text properties are left as they are. */
void writeNumbersAsText (juce::ValueTree& tree);

/** Writes the "value" of every child of the parameter tree that names one of the
    parameters as the shortest decimal text that restores that parameter to exactly
    the value it has now: "7.5" for a knob set to 7.5 (whose float is 7.4999981),
    "0.4" for 40 %. Where no short text does, the number's full text is written. */
void writeParameterValuesAsText (juce::ValueTree& parameterTree,
                                 const juce::Array<juce::AudioProcessorParameter*>& parameters);

/** A copy of a saved parameter tree that the parameter state can take safely.
    For every child whose "id" names one of the parameters, its "value" is read
    with readNumber (a single "," with no "." reads as the decimal point, as a
    comma-decimal locale once wrote it): NaN and infinity become the parameter's
    default, every other number is limited to the parameter's range, even one
    too large for a float or a double. A parameter that no child names gets a
    child with its default, so that a restore sets everything it does not mention
    to its default. Children that name no parameter are kept as they are. */
juce::ValueTree parametersForRestore (const juce::ValueTree& saved,
                                      const juce::Array<juce::AudioProcessorParameter*>& parameters);

/** An integer property as the framework reads one, limited to the int range
    instead of overflowing; `fallback` when the property is missing. */
int integerProperty (const juce::ValueTree& tree, const juce::Identifier& name, int fallback);

} // namespace zep
