#include "editor/EditorSize.h"

#include <cmath>

namespace zep
{
namespace
{
    int scaled (int base, double scale)
    {
        return static_cast<int> (std::trunc (static_cast<double> (base) * scale));
    }

    // A stored side is read as a number first, so that no out-of-range value
    // reaches an integer conversion.
    bool usableSide (double side)
    {
        return side >= 1.0 && side <= static_cast<double> (kLargestEditorSide); // false for NaN
    }
} // namespace

SizeLimits resizeLimits (const ProductInfo& info)
{
    return { scaled (info.width, info.minScale), scaled (info.height, info.minScale), scaled (info.width, info.maxScale),
             scaled (info.height, info.maxScale) };
}

juce::Rectangle<int> openingSize (const juce::var& storedWidth, const juce::var& storedHeight, const ProductInfo& info)
{
    const auto w = static_cast<double> (storedWidth);
    const auto h = static_cast<double> (storedHeight);

    if (usableSide (w) && usableSide (h))
        return { static_cast<int> (w), static_cast<int> (h) };

    return { info.width, info.height };
}

} // namespace zep
