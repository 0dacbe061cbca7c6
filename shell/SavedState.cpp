/*
 * Prepares saved state in both directions. writeNumbersAsText walks a tree and its children and
 * rewrites each double property as text. parametersForRestore returns a copy of a saved parameter
 * tree in which every ranged parameter has a usable, in-range value: unreadable values become the
 * default, and parameters the tree omits are added at their default. integerProperty reads an int
 * from whatever form the property was saved in.
 */
#include "shell/SavedState.h"

#include "shell/NumberText.h"
#include "shell/StateFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zep
{
namespace
{
    const juce::Identifier kParamType { kParameterTag };
    const juce::Identifier kId { "id" };
    const juce::Identifier kValue { "value" };

    // usable is set false for a stored non-finite number, or for text that readStateNumber says
    // names a non-finite value; the caller then substitutes the default.
    double readSavedNumber (const juce::var& saved, bool& usable)
    {
        usable = true;

        if (! saved.isString())
        {
            const double number = saved; // a number the tree already holds
            usable = std::isfinite (number);
            return number;
        }

        const auto reading = readStateNumber (saved.toString());
        usable = ! reading.namesNonFinite;
        return reading.value;
    }

    // The fewest digits that a restore reads back as the same float (it reads the
    // text as a double and keeps a float); the full notation for any other number.
    juce::String stateNumberText (double value)
    {
        const auto asFloat = static_cast<float> (value);
        const double magnitude = std::abs (value);

        // The short form is tried only for finite values exactly representable as a float, below
        // 1e6 in magnitude and either above 1e-5 or zero. For example, 0.1 as a double is not
        // exactly a float, so it falls through to the full notation.
        if (std::isfinite (value) && static_cast<double> (asFloat) == value && magnitude < 1.0e6 && (magnitude > 1.0e-5 || value == 0.0))
            for (int decimals = 1; decimals <= 12; ++decimals)
                if (const auto text = formatFixed (value, decimals); static_cast<float> (readNumber (text).value) == asFloat)
                    return text;

        return formatStateNumber (value);
    }
} // namespace

void writeNumbersAsText (juce::ValueTree& tree)
{
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        const auto& property = tree.getProperty (name);

        // Only doubles are rewritten; int, bool and string properties keep their form.
        if (property.isDouble())
            tree.setProperty (name, stateNumberText (static_cast<double> (property)), nullptr);
    }

    for (auto child : tree)
        writeNumbersAsText (child);
}

juce::ValueTree parametersForRestore (const juce::ValueTree& saved, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    auto restored = saved.createCopy();

    for (auto* parameter : parameters)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto& id = ranged->getParameterID();
        const auto& range = ranged->getNormalisableRange();
        const auto defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());
        bool mentioned = false;

        // Every child carrying this ID is rewritten, so duplicated entries are each checked and
        // clamped.
        for (auto child : restored)
        {
            if (child.getProperty (kId).toString() != id)
                continue;

            mentioned = true;

            if (! child.hasProperty (kValue))
                continue; // the framework takes the default for a child without a value

            bool usable = false;
            const double number = readSavedNumber (child.getProperty (kValue), usable);
            // A usable number is clamped into the parameter's plain range; for a range of -24 to
            // 6, a saved 12 becomes 6.
            const float value = usable
                ? static_cast<float> (std::clamp (number, static_cast<double> (range.start), static_cast<double> (range.end)))
                : defaultValue;
            child.setProperty (kValue, value, nullptr);
        }

        if (! mentioned)
        {
            // The framework keeps the present value of a parameter that the saved
            // tree does not mention; a saved state means "everything else at its default".
            juce::ValueTree child (kParamType);
            child.setProperty (kId, id, nullptr);
            child.setProperty (kValue, defaultValue, nullptr);
            restored.appendChild (child, nullptr);
        }
    }

    return restored;
}

int integerProperty (const juce::ValueTree& tree, const juce::Identifier& name, int fallback)
{
    if (! tree.hasProperty (name))
        return fallback;

    const auto& property = tree.getProperty (name);

    if (property.isInt())
        return static_cast<int> (property);

    if (property.isDouble())
    {
        const double number = property;
        // NaN gives 0 rather than the fallback; other doubles truncate toward zero and are clamped
        // to int, so -3.7 gives -3.
        if (std::isnan (number))
            return 0;
        return static_cast<int> (std::clamp (std::trunc (number), static_cast<double> (std::numeric_limits<int>::min()),
                                             static_cast<double> (std::numeric_limits<int>::max())));
    }

    // Any other kind of property, such as text, is parsed by readInteger.
    return readInteger (property.toString());
}

} // namespace zep
