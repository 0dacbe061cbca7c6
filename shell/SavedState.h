#pragma once

// The numbers in a saved state: written the same in every locale, and read back
// so that no text can reach undefined behaviour or slip past a parameter's range.

#include <juce_audio_processors/juce_audio_processors.h>

namespace zep
{

/** Replaces every number-valued property of the tree and its descendants by its
    text, written with a "." whatever the host's locale (the framework's writer
    would follow the global C++ locale: "0,4"). A number that is a float's value,
    as every parameter value is, is written with the fewest digits that read back
    as that float ("0.4", "7.499998"); any other in the value tree's own notation.
    Whole-number and text properties are left as they are. */
void writeNumbersAsText (juce::ValueTree& tree);

/** A copy of a saved parameter tree that the parameter state can take safely.
    For every child whose "id" names one of the parameters, its "value" is read
    with readNumber (a single "," with no "." reads as the decimal point, as a
    comma-decimal locale once wrote it): NaN and infinity become the parameter's
    default, every other number is limited to the parameter's range, even one
    too large for a float or a double. A parameter that no child names gets a
    child with its default, so that a restore sets everything it does not mention
    to its default. Children that name no parameter are kept as they are. */
juce::ValueTree parametersForRestore (const juce::ValueTree& saved, const juce::Array<juce::AudioProcessorParameter*>& parameters);

/** An integer property as the framework reads one, limited to the int range
    instead of overflowing; `fallback` when the property is missing. */
int integerProperty (const juce::ValueTree& tree, const juce::Identifier& name, int fallback);

} // namespace zep
