#pragma once

// Numbers to text and back without the locale and without undefined behaviour.
// A host may install any C or C++ locale (setlocale, std::locale::global); the
// framework's number formatting follows the global C++ locale and its readers
// overflow on long exponents, so everything the plug-in writes or reads as a
// number goes through here instead.

#include <juce_core/juce_core.h>

namespace zep
{

/** `value` with exactly `decimals` digits after the point ("-3.5", "0.4000000"),
    always with a "." and no grouping. Non-finite values give "nan", "inf", "-inf". */
juce::String formatFixed (double value, int decimals);

/** A number in the notation the value tree uses when it saves a property, written
    as it is in the classic locale: "0.0", "-3.5", "0.4000000059604645", "1.0e6".
    Non-finite values give "nan", "inf" and "-inf". */
juce::String formatStateNumber (double value);

/** `value` with at most `significantDigits` significant digits, as printf's "%g"
    writes it in the C locale ("48000", "22050.5", "1e+06"): the form the
    framework gives a double written without a number of decimals, in the classic
    locale. Non-finite values give "nan", "inf", "-inf". */
juce::String formatGeneral (double value, int significantDigits = 6);

/** What readNumber found. */
struct NumberReading
{
    /** The number; ±infinity for a number too large for a double (it is still
        a finite number, only out of every range), NaN or ±infinity when the
        text names one. 0 when nothing is readable. */
    double value = 0.0;

    /** True when the text names NaN or infinity ("nan", "inf", "infinity", any case). */
    bool namesNonFinite = false;

    /** True when a number (or a name) was found at the start. */
    bool found = false;

    /** True for a number with a digit other than 0 that a double holds only as
        ±infinity, 0 or a subnormal value: too large or too small for a normal double. */
    bool outOfRange = false;

    /** How many characters the reading took, leading white space included; 0 when
        nothing was found. An exponent marker without digits ("2e") is not taken. */
    int length = 0;
};

/** Reads a decimal number from the start of `text`, after leading white space:
    an optional sign, digits, an optional point and digits, and, when
    `allowExponent` is set, an optional exponent ("e", sign, digits) of any
    length. Reading stops at the first character that does not fit. */
NumberReading readNumber (const juce::String& text, bool allowExponent = true);

/** Reads a number as a saved state holds it: as readNumber, except that a text with
    a single "," and no "." reads the comma as the decimal point ("0,4"), as a
    comma-decimal locale once wrote it. */
NumberReading readStateNumber (const juce::String& text);

/** Reads a whole number from the start of `text` as the framework's integer
    reader does (white space, an optional "-", digits; nothing readable gives 0),
    but limited to the int range instead of overflowing. */
int readInteger (const juce::String& text);

} // namespace zep
