/*
 * Builds a mouse event aimed at one component, so a test can call that component's mouse handlers
 * directly. The event comes from the desktop's main mouse source, with default pressure,
 * orientation, rotation and tilt.
 */
#include "Mouse.h"

namespace testing_support
{

juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    // The component is both the event's target and its originator. The same position and time
    // serve as the mouse-down position and time, so the event reports no drag distance and no time
    // held. The final false marks it as not dragged.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component, now,
                             position, now, clicks, false);
}

} // namespace testing_support
