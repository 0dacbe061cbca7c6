#include "shell/ValueText.h"

#include "shell/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zep
{
namespace
{
    // Keeps the characters in `allowed`, then reads an optional sign, digits, a
    // point and digits from the start; reading stops at the first character that
    // does not fit. Nothing readable gives 0.
    double readLeadingNumber (const juce::String& text, const char* allowed)
    {
        return readNumber (text.retainCharacters (allowed), false).value;
    }

    // Numbers beyond float range become the largest float of their sign, so that
    // the conversion is defined and the parameter limits the result as usual.
    float narrowToFloat (double value) noexcept
    {
        constexpr double largest = std::numeric_limits<float>::max();
        return static_cast<float> (std::isnan (value) ? value : std::clamp (value, -largest, largest));
    }
} // namespace

juce::String decibelsToText (float value)
{
    const float tenths = std::round (value * 10.0f);
    const float d = tenths / 10.0f;

    if (d == 0.0f)
        return "0.0";

    // The framework's own formatting would follow the host's locale ("+3,5").
    const auto digits = formatFixed (static_cast<double> (d), 1);
    return d > 0.0f ? "+" + digits : digits;
}

float textToDecibels (const juce::String& text)
{
    return narrowToFloat (readLeadingNumber (text, "+-.0123456789"));
}

juce::String fractionToPercentText (float value)
{
    // Rounded in float and written in full, so that no value (NaN, or beyond the
    // range of an integer type) goes through an undefined conversion.
    const float rounded = std::nearbyint (value * 100.0f);

    if (std::isnan (rounded))
        return "nan";

    if (rounded == 0.0f)
        return "0"; // also for -0.4, which rounds to -0

    return formatFixed (static_cast<double> (rounded), 0);
}

float percentTextToFraction (const juce::String& text)
{
    return narrowToFloat (readLeadingNumber (text, "-.0123456789")) / 100.0f;
}

juce::String plainNumberText (float value, int maximumLength)
{
    const auto text = formatFixed (static_cast<double> (value), 7);
    return maximumLength > 0 ? text.substring (0, maximumLength) : text;
}

float textToPlainNumber (const juce::String& text)
{
    const auto reading = readNumber (text);
    return reading.namesNonFinite ? 0.0f : narrowToFloat (reading.value);
}

bool textToSwitch (const juce::String& text)
{
    const auto lower = text.toLowerCase();

    for (const auto& on : { TRANS ("on"), TRANS ("yes"), TRANS ("true") })
        if (lower == on)
            return true;

    for (const auto& off : { TRANS ("off"), TRANS ("no"), TRANS ("false") })
        if (lower == off)
            return false;

    return readInteger (text) != 0;
}

float skewForCentre (float min, float max, float centre)
{
    const float distanceFromOne = std::abs (centre - 1.0f);
    const bool nearlyOne = distanceFromOne <= std::numeric_limits<float>::min()
        || distanceFromOne <= std::max (1.0f, std::abs (centre)) * std::numeric_limits<float>::epsilon();

    if (nearlyOne)
        return 1.0f;

    const float centreValue = min + centre * (max - min);
    const float skew = -0.69314718f / std::log ((centreValue - min) / (max - min));

    // A centre outside (0, 1) gives no positive skew; a linear range is the safe reading.
    if (! std::isfinite (skew) || skew <= 0.0f)
        return 1.0f;

    return skew;
}

} // namespace zep
