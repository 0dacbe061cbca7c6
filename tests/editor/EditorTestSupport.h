#pragma once

// Small helpers for driving and inspecting editor components without a window.

#include "support/Mouse.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace editor_testing
{

using testing_support::mouseAt;

/** Presses the mouse at (x, y) in `component`. */
inline void clickAt (juce::Component& component, int x, int y)
{
    component.mouseDown (mouseAt (component, { static_cast<float> (x), static_cast<float> (y) }));
}

/** The component and its children painted into an image, at `scale` device pixels per pixel. */
inline juce::Image paintToImage (juce::Component& component, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (component.getWidth()) * scale),
                       juce::roundToInt (static_cast<float> (component.getHeight()) * scale), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, false);
    return image;
}

/** Whether any pixel inside `area` of `image` is exactly `colour`. */
inline bool containsColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) == colour)
                return true;
    return false;
}

/** Whether any pixel inside `area` of `image` is within `tolerance` of `colour` in
    each of red, green and blue: anti-aliased text has few fully covered pixels. */
inline bool containsColourNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (std::abs (c.getRed() - colour.getRed()) <= tolerance && std::abs (c.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (c.getBlue() - colour.getBlue()) <= tolerance)
                return true;
        }
    return false;
}

} // namespace editor_testing
