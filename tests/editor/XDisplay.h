#pragma once

// What the window tests need from the X server directly (kept apart from the
// test sources, because Xlib's header defines macros that clash with JUCE's names).

namespace x_display
{

/** Gives the X input focus to a window (a component peer's native handle), as a
    window manager would when the user clicks it. Popup menus close themselves
    while no window of the application has the focus. Returns whether the window
    has the focus now: the server refuses it to a window it has not mapped yet. */
bool giveInputFocus (void* nativeWindow);

} // namespace x_display
