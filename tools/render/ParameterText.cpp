/*
 * Reads and describes parameter values as command-line text. kindOf sorts each parameter into one
 * of five kinds, from its type and then its label, and every public function switches on that
 * kind. readParameterText checks a text's form and range itself and then hands the value to the
 * parameter's own conversion. The describe functions build the range, example, shown and stored
 * forms used in messages. similarParameterIds suggests IDs for a mistyped one in three tiers: same
 * letters, containment, then edit distance.
 */
#include "tools/render/ParameterText.h"

#include "tools/render/Options.h"

#include "shell/NumberText.h"

#include <cmath>

namespace vrender
{
namespace
{
    enum class Kind
    {
        decibels,
        percent,
        number,
        choice,
        onOff,
    };

    // The type checks come before the label, so a choice or on/off parameter labelled "dB" or "%"
    // is still read as a choice; any other label falls to a plain number.
    Kind kindOf (juce::RangedAudioParameter& parameter)
    {
        if (dynamic_cast<juce::AudioParameterChoice*> (&parameter) != nullptr)
            return Kind::choice;
        if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
            return Kind::onOff;
        if (parameter.getLabel() == "dB")
            return Kind::decibels;
        if (parameter.getLabel() == "%")
            return Kind::percent;
        return Kind::number;
    }

    // "3", "-1.5", "0.35": at most three decimals, no trailing zeros.
    juce::String formatNumber (double value)
    {
        auto text = zep::formatFixed (value, 3);
        // Trimming only when there is a point keeps "100" whole. "0.350" becomes "0.35", "3.000"
        // becomes "3", and a small negative such as -0.0004 gives "-0.000", trimmed to "-0" and
        // then turned into "0".
        if (text.containsChar ('.'))
            text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
        return text == "-0" ? juce::String ("0") : text;
    }

    // A plain decimal: optional sign, digits with an optional point (no exponent), as
    // the plug-in's dB and percent fields read them.
    bool readDecimal (const juce::String& text, double& value)
    {
        // The walk checks only the form: an exponent ("1e3") stops at 'e' and leaves p non-empty,
        // and "." alone has no digits. parseNumber then does the conversion.
        auto p = text.getCharPointer();
        if (*p == '+' || *p == '-')
            ++p;

        int digits = 0;
        while (juce::CharacterFunctions::isDigit (*p))
        {
            ++p;
            ++digits;
        }
        if (*p == '.')
        {
            ++p;
            while (juce::CharacterFunctions::isDigit (*p))
            {
                ++p;
                ++digits;
            }
        }

        return digits > 0 && p.isEmpty() && parseNumber (text, value);
    }

    // The number in front of an optional unit ("-6 dB", "-6dB", "40 %"), any case.
    bool readWithUnit (const juce::String& text, const juce::String& unit, double& value)
    {
        auto number = text.trim();
        // Any case, so "-6DB" and "-6 dB" both leave "-6".
        if (number.endsWithIgnoreCase (unit))
            number = number.dropLastCharacters (unit.length()).trimEnd();
        return readDecimal (number, value);
    }

    juce::StringArray choicesOf (juce::RangedAudioParameter& parameter)
    {
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
            return choice->choices;
        // Index order matches the on/off value, 0 for off and 1 for on, which describeValue and
        // describeStoredForm rely on.
        return { "off", "on" };
    }

    TextReading refuse (const juce::String& why)
    {
        TextReading reading;
        reading.error = why;
        return reading;
    }

    TextReading accept (float normalised, const juce::String& warning = {})
    {
        TextReading reading;
        reading.ok = true;
        reading.normalised = normalised;
        reading.warning = warning;
        return reading;
    }

    TextReading outOfRange (juce::RangedAudioParameter& parameter)
    {
        // "-24 .. 36 dB" from describeRange becomes "goes from -24 to 36 dB".
        return refuse ("out of range; " + parameter.getParameterID() + " goes from " + describeRange (parameter).replace (" .. ", " to "));
    }

    // Levenshtein distance, kept in two rows of m + 1 cells that swap after each character of a.
    int editDistance (const juce::String& a, const juce::String& b)
    {
        const int n = a.length(), m = b.length();
        std::vector<int> previous (static_cast<size_t> (m + 1)), current (static_cast<size_t> (m + 1));
        for (int j = 0; j <= m; ++j)
            previous[static_cast<size_t> (j)] = j;

        for (int i = 1; i <= n; ++i)
        {
            current[0] = i;
            for (int j = 1; j <= m; ++j)
            {
                const int substitution = previous[static_cast<size_t> (j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1);
                current[static_cast<size_t> (j)] =
                    std::min ({ previous[static_cast<size_t> (j)] + 1, current[static_cast<size_t> (j - 1)] + 1, substitution });
            }
            std::swap (previous, current);
        }
        // After the last swap the finished row is in previous; with an empty a it is the first
        // row, so the result is m.
        return previous[static_cast<size_t> (m)];
    }
} // namespace

TextReading readParameterText (juce::RangedAudioParameter& parameter, const juce::String& text)
{
    const auto& range = parameter.getNormalisableRange();
    const auto trimmed = text.trim();
    double value = 0.0;

    switch (kindOf (parameter))
    {
        case Kind::decibels:
            if (! readWithUnit (trimmed, "dB", value))
                return refuse ("'" + text + "' is not a level in dB (write e.g. -6, +3.5 or -6dB)");
            // The range is compared in dB. The parameter's own conversion then reads the trimmed
            // text, unit included.
            if (value < range.start || value > range.end)
                return outOfRange (parameter);
            return accept (parameter.getValueForText (trimmed));

        case Kind::percent:
        {
            if (! readWithUnit (trimmed, "%", value))
                return refuse ("'" + text + "' is not a percentage (write e.g. 40 or 40%)");
            // The range holds fractions while the text is in percent: "40" becomes 0.4 before it
            // is compared.
            if (value / 100.0 < range.start || value / 100.0 > range.end)
                return outOfRange (parameter);

            juce::String warning;
            // "0.4" is accepted as 0.4 %, not 40 %, so values strictly between 0 and 1 get a
            // warning; 0 and 1 themselves do not.
            if (value > 0.0 && value < 1.0)
                warning = "read as " + formatNumber (value) + " %; " + parameter.getParameterID()
                    + " is given in percent, as the plug-in shows it (forty percent is " + parameter.getParameterID() + "=40)";
            return accept (parameter.getValueForText (trimmed), warning);
        }

        case Kind::number:
            if (! parseNumber (trimmed, value))
                return refuse ("'" + text + "' is not a number");
            if (value < range.start || value > range.end)
                return outOfRange (parameter);
            // Numbers skip the text conversion and map the plain value straight to 0..1 through
            // the range.
            return accept (parameter.convertTo0to1 (static_cast<float> (value)));

        case Kind::choice:
        case Kind::onOff:
        {
            auto wanted = trimmed;
            const auto choices = choicesOf (parameter);

            // Choice and on/off share this case, so the kind is asked again to tell them apart.
            if (kindOf (parameter) == Kind::onOff)
            {
                const auto lower = wanted.toLowerCase();
                if (lower == "on" || lower == "yes" || lower == "true" || lower == "1")
                    return accept (1.0f);
                if (lower == "off" || lower == "no" || lower == "false" || lower == "0")
                    return accept (0.0f);
                return refuse ("'" + text + "' is not on or off (also yes/no, true/false, 1/0)");
            }

            // This lets "20:1" match the choice "20", the form describeForms offers. It is dropped
            // from any text, so "ALL:1" also matches "ALL".
            if (wanted.endsWith (":1"))
                wanted = wanted.dropLastCharacters (2);

            for (int i = 0; i < choices.size(); ++i)
                if (choices[i].equalsIgnoreCase (wanted))
                    return accept (parameter.convertTo0to1 (static_cast<float> (i)));

            return refuse ("'" + text + "' is not one of " + choices.joinIntoString (", "));
        }
    }

    // Every case above returns, so this is reached only for a kind value outside the five.
    return refuse ("cannot be set");
}

juce::String describeRange (juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();

    switch (kindOf (parameter))
    {
        case Kind::decibels: return formatNumber (range.start) + " .. " + formatNumber (range.end) + " dB";
        case Kind::percent: return formatNumber (range.start * 100.0) + " .. " + formatNumber (range.end * 100.0) + " %";
        case Kind::number: return formatNumber (range.start) + " .. " + formatNumber (range.end);
        case Kind::choice:
        case Kind::onOff: return choicesOf (parameter).joinIntoString (", ");
    }
    return {};
}

juce::String describeForms (juce::RangedAudioParameter& parameter)
{
    switch (kindOf (parameter))
    {
        case Kind::decibels: return "-6, +3.5, -6dB";
        case Kind::percent: return "40, 40%";
        case Kind::number:
        {
            const auto& range = parameter.getNormalisableRange();
            // The middle example is the midpoint plus 0.5: a range of 1 to 20 gives "1, 11, 20".
            return formatNumber (range.start) + ", " + formatNumber ((range.start + range.end) * 0.5 + 0.5) + ", "
                + formatNumber (range.end);
        }
        case Kind::choice:
        {
            const auto choices = choicesOf (parameter);
            return choices.joinIntoString (", ")
                + (choices[0].containsOnly ("0123456789") ? " (also " + choices[0] + ":1)" : juce::String());
        }
        case Kind::onOff: return "on, off (also yes/no, true/false, 1/0)";
    }
    return {};
}

juce::String describeDefault (juce::RangedAudioParameter& parameter)
{
    return describeValue (parameter, parameter.getDefaultValue());
}

juce::String describeValue (juce::RangedAudioParameter& parameter, float normalised)
{
    switch (kindOf (parameter))
    {
        // The parameter's own text, at most 16 characters, with the unit appended.
        case Kind::decibels: return parameter.getText (normalised, 16) + " dB";
        case Kind::percent: return parameter.getText (normalised, 16) + " %";
        case Kind::number: return formatNumber (parameter.convertFrom0to1 (normalised));
        case Kind::choice:
        // The plain value is rounded to the nearest choice index.
        case Kind::onOff: return choicesOf (parameter)[juce::roundToInt (parameter.convertFrom0to1 (normalised))];
    }
    return {};
}

juce::String describeStoredForm (juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    // The stored value is the plain value, so the bounds are those of the range, not of 0..1.
    const auto from = "a number from " + formatNumber (range.start) + " to " + formatNumber (range.end);

    switch (kindOf (parameter))
    {
        case Kind::decibels: return from + " (dB)";
        case Kind::percent: return from + " (0.7 for 70 %)";
        case Kind::number: return from;
        case Kind::choice:
        {
            juce::StringArray pairs;
            const auto choices = choicesOf (parameter);
            for (int i = 0; i < choices.size(); ++i)
                pairs.add (juce::String (i) + " = " + choices[i]);
            return "the index of its choice (" + pairs.joinIntoString (", ") + ")";
        }
        case Kind::onOff: return "0 (off) or 1 (on)";
    }
    return {};
}

juce::StringArray similarParameterIds (const juce::Array<juce::AudioProcessorParameter*>& parameters, const juce::String& typed)
{
    // All comparisons are on lower case, but the IDs are returned as written.
    const auto wanted = typed.toLowerCase();
    juce::StringArray sameLetters, containing, close;

    for (auto* base : parameters)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
        if (parameter == nullptr)
            continue;

        const auto id = parameter->getParameterID();
        const auto lowerId = id.toLowerCase();
        const auto lowerName = parameter->getName (64).toLowerCase();

        // Each parameter goes into the first tier it fits. Only the first non-empty tier is
        // returned, so an exact match hides weaker guesses.
        if (lowerId == wanted)
            sameLetters.add (id);
        else if (wanted.length() >= 3 && (lowerId.contains (wanted) || wanted.contains (lowerId) || lowerName == wanted))
            containing.add (id);
        else if (editDistance (lowerId, wanted) <= std::max (1, std::min (3, wanted.length() / 3)))
            close.add (id);
    }

    if (! sameLetters.isEmpty())
        return sameLetters;
    if (! containing.isEmpty())
        return containing;
    return close;
}

} // namespace vrender
