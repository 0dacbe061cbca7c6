#include "XDisplay.h"

#include <X11/Xlib.h>

namespace
{
// Plug-ins leave X errors to their host; without a host (and without a window
// manager, as under Xvfb) Xlib's default handler would end the test process on
// the first harmless one, such as a window property that names an atom only a
// window manager creates. This handler ignores them, as JUCE's own does for
// standalone apps.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

const auto installed = XSetErrorHandler (ignoreXError);
} // namespace

namespace x_display
{

bool giveInputFocus (void* nativeWindow)
{
    // The focus is the server's, so a connection of our own can set and read it, and
    // JUCE's connection sees only the focus events that follow, as from a window manager.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const auto window = static_cast<Window> (reinterpret_cast<unsigned long> (nativeWindow));
    XSetInputFocus (display, window, RevertToParent, CurrentTime);
    XSync (display, False);

    Window focused = 0;
    int revertTo = 0;
    XGetInputFocus (display, &focused, &revertTo);
    XCloseDisplay (display);
    return focused == window;
}

} // namespace x_display
