/*
 * Converts numbers to text with std::to_chars and reads text back by collecting significant digits
 * and a decimal exponent, which are then handed as a normalised string to std::from_chars.
 * formatStateNumber chooses scientific or fixed notation by magnitude and trims the result with
 * shorten. readNumber keeps at most 40 digits and caps exponents so nothing overflows.
 * readStateNumber also accepts a single comma as the decimal point, and readInteger clamps to the
 * int range.
 */
#include "shell/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace zep
{
namespace
{
    juce::String nonFiniteText (double value)
    {
        if (std::isnan (value))
            return "nan";
        return value > 0.0 ? "inf" : "-inf";
    }

    // std::to_chars is specified to write as printf does in the "C" locale.
    std::string toChars (double value, std::chars_format format, int precision)
    {
        // Large enough for the widest fixed output: about 309 integer digits of a double, a sign,
        // a point and up to 100 decimals. A conversion error gives an empty string.
        char buffer[512];
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, format, precision);
        return result.ec == std::errc() ? std::string (buffer, result.ptr) : std::string();
    }

    // Trims a printf-style number the way the value tree shortens its numbers:
    // trailing zeros after the point go, but one digit after the point stays;
    // the exponent loses a "+" and its leading zeros, and goes entirely when zero.
    std::string shorten (const std::string& text)
    {
        const auto e = text.find_first_of ("eE");
        std::string mantissa = text.substr (0, e);
        std::string exponent = e == std::string::npos ? std::string() : text.substr (e + 1);

        if (const auto point = mantissa.find ('.'); point != std::string::npos)
        {
            // For example, "2.500" becomes "2.5", and "3.000" becomes "3.0" because the last
            // non-zero character is the point itself.
            auto last = mantissa.find_last_not_of ('0');
            if (last == point)
                ++last; // keep "x.0"
            mantissa.erase (last + 1);
        }

        if (e == std::string::npos)
            return mantissa;

        std::string sign;
        size_t digits = 0;
        if (! exponent.empty() && (exponent[0] == '-' || exponent[0] == '+'))
        {
            if (exponent[0] == '-')
                sign = "-";
            digits = 1;
        }

        // For example, "1.000000000000000e+06" becomes "1.0e6", and an exponent of "+00" is
        // dropped, leaving "1.0".
        const auto firstNonZero = exponent.find_first_not_of ('0', digits);
        if (firstNonZero == std::string::npos)
            return mantissa;

        return mantissa + text[e] + sign + exponent.substr (firstNonZero);
    }

    bool isSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    bool isDigit (char c) noexcept
    {
        return c >= '0' && c <= '9';
    }

    bool startsWithWord (const char* p, const char* word) noexcept
    {
        for (; *word != 0; ++p, ++word)
        {
            // Lowercases only the text's ASCII letters, so `word` must be given in lowercase. The
            // text's terminating NUL mismatches, which ends the match safely at the end of the
            // text.
            const char lower = *p >= 'A' && *p <= 'Z' ? static_cast<char> (*p - 'A' + 'a') : *p;
            if (lower != *word)
                return false;
        }
        return true;
    }

    // Enough significant digits to round any decimal text correctly to a float and
    // to within far less than a double's precision; longer texts are cut.
    constexpr size_t kMaxDigits = 40;
    // Any decimal exponent beyond this is outside double range whatever the digits.
    constexpr long long kExponentLimit = 100000;
} // namespace

juce::String formatFixed (double value, int decimals)
{
    if (! std::isfinite (value))
        return nonFiniteText (value);

    // Decimals are clamped to 0 to 100, which keeps the output within toChars' buffer.
    return toChars (value, std::chars_format::fixed, std::clamp (decimals, 0, 100));
}

juce::String formatStateNumber (double value)
{
    if (! std::isfinite (value))
        return nonFiniteText (value);

    const double magnitude = std::abs (value);

    // For example, 1000000 and 0.00001 both take the scientific branch.
    if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
        return shorten (toChars (value, std::chars_format::scientific, 15));

    // Whole numbers keep one decimal, so 42 gives "42.0".
    if (value == std::trunc (value))
        return toChars (value, std::chars_format::fixed, 1);

    // Decimal places by magnitude: about 16 significant digits.
    int decimals = 10;
    // For example, a float 0.4 widened to 0.4000000059604645 falls below 1.0, gets 16 decimals and
    // prints as "0.4000000059604645".
    if (magnitude < 1.0e-4)
        decimals = 20;
    else if (magnitude < 1.0e-3)
        decimals = 19;
    else if (magnitude < 1.0e-2)
        decimals = 18;
    else if (magnitude < 1.0e-1)
        decimals = 17;
    else if (magnitude < 1.0)
        decimals = 16;
    else if (magnitude < 1.0e1)
        decimals = 15;
    else if (magnitude < 1.0e2)
        decimals = 14;
    else if (magnitude < 1.0e3)
        decimals = 13;
    else if (magnitude < 1.0e4)
        decimals = 12;
    else if (magnitude < 1.0e5)
        decimals = 11;

    return shorten (toChars (value, std::chars_format::fixed, decimals));
}

juce::String formatGeneral (double value, int significantDigits)
{
    if (! std::isfinite (value))
        return nonFiniteText (value);

    return toChars (value, std::chars_format::general, std::clamp (significantDigits, 1, 100));
}

NumberReading readNumber (const juce::String& text, bool allowExponent)
{
    const char* const start = text.toRawUTF8();
    const char* p = start;
    // Every character a reading takes is ASCII, so bytes and characters count alike.
    auto lengthTo = [start] (const char* end) { return static_cast<int> (end - start); };

    while (isSpace (*p))
        ++p;

    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';

    const double sign = negative ? -1.0 : 1.0;

    if (startsWithWord (p, "nan"))
        return { std::numeric_limits<double>::quiet_NaN(), true, true, false, lengthTo (p + 3) };

    if (startsWithWord (p, "inf"))
        return { sign * std::numeric_limits<double>::infinity(), true, true, false,
                 lengthTo (p + (startsWithWord (p, "infinity") ? 8 : 3)) };

    // Significant digits, and the power of ten that scales them.
    std::string digits;
    long long exponent = 0;
    bool sawDigit = false;

    for (; isDigit (*p); ++p)
    {
        sawDigit = true;
        // Leading zeros of the integer part are neither stored nor counted. Integer digits beyond
        // kMaxDigits raise the exponent instead of being kept.
        if (digits.empty() && *p == '0')
            continue;
        if (digits.size() < kMaxDigits)
            digits += *p;
        else
            ++exponent;
    }

    if (*p == '.')
    {
        for (++p; isDigit (*p); ++p)
        {
            sawDigit = true;
            // Fractional digits beyond kMaxDigits are dropped without changing the exponent. Zeros
            // before the first significant digit are not stored but still lower it, so "0.05"
            // gives digits "5" and exponent -2.
            if (digits.size() >= kMaxDigits)
                continue;
            if (! (digits.empty() && *p == '0'))
                digits += *p;
            --exponent;
        }
    }

    // Text with no digit at all, such as "-" or ".", gives the default reading: not found, with
    // length 0.
    if (! sawDigit)
        return {};

    if (allowExponent && (*p == 'e' || *p == 'E'))
    {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (*q == '+' || *q == '-')
            negativeExponent = *q++ == '-';

        long long written = 0;
        for (; isDigit (*q); ++q)
            written = std::min (written * 10 + (*q - '0'), kExponentLimit * 10);

        exponent += negativeExponent ? -written : written;
        // The exponent is taken only when a digit follows the marker or its sign. "2e" therefore
        // stops after "2", and `written` stays 0, leaving the exponent unchanged.
        if (isDigit (p[1]) || ((p[1] == '+' || p[1] == '-') && isDigit (p[2])))
            p = q;
    }

    const int length = lengthTo (p);

    // A number made only of zeros reads as a signed zero that is found and in range.
    if (digits.empty())
        return { sign * 0.0, false, true, false, length };

    // The number is 0.d1d2... times 10^(exponent + number of digits).
    const long long magnitude = exponent + static_cast<long long> (digits.size());

    if (magnitude > kExponentLimit)
        return { sign * std::numeric_limits<double>::infinity(), false, true, true, length };

    if (magnitude < -kExponentLimit)
        return { sign * 0.0, false, true, true, length };

    // For example, "12.5" gives digits "125" and exponent -1, so from_chars reads "125e-1".
    const std::string normalised = digits + "e" + std::to_string (exponent);
    double value = 0.0;
    const auto result = std::from_chars (normalised.data(), normalised.data() + normalised.size(), value);

    // When the result is out of range, from_chars leaves `value` unchanged, so the magnitude
    // decides between infinity and zero.
    if (result.ec == std::errc::result_out_of_range)
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;

    // There is a non-zero digit at this point, so a zero or subnormal result means the number was
    // too small for a normal double.
    const bool outOfRange = std::isinf (value) || value < std::numeric_limits<double>::min();
    return { sign * value, false, true, outOfRange, length };
}

NumberReading readStateNumber (const juce::String& text)
{
    // Holds only when there is no "." and the first comma is also the last. With no comma at all,
    // both indexes are -1 and the replacement changes nothing.
    if (! text.containsChar ('.') && text.indexOfChar (',') == text.lastIndexOfChar (','))
        return readNumber (text.replaceCharacter (',', '.'));

    return readNumber (text);
}

int readInteger (const juce::String& text)
{
    const char* p = text.toRawUTF8();

    while (isSpace (*p))
        ++p;

    // Only "-" is accepted as a sign; "+" stops the reading and gives 0.
    const bool negative = *p == '-';
    if (negative)
        ++p;

    // The negative limit is one more than INT_MAX, so "-2147483648" reaches INT_MIN exactly and
    // longer digit strings saturate there.
    const long long limit = negative ? -static_cast<long long> (std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
    long long value = 0;

    for (; isDigit (*p); ++p)
        value = std::min (value * 10 + (*p - '0'), limit);

    return static_cast<int> (negative ? -value : value);
}

} // namespace zep
