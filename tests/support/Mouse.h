#pragma once

// Mouse events delivered straight to a component, without a window or a real mouse.

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{

/** A mouse event from the main mouse at `position` in `component`'s own coordinates,
    pressed `clicks` times in a row (2 for the second press of a double-click). */
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods = {}, int clicks = 1);

} // namespace testing_support
