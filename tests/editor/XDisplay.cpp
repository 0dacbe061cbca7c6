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

void giveInputFocus (void* nativeWindow)
{
    // The focus is the server's, so a connection of our own can set it.
    if (auto* display = XOpenDisplay (nullptr))
    {
        XSetInputFocus (display, static_cast<Window> (reinterpret_cast<unsigned long> (nativeWindow)), RevertToParent,
                        CurrentTime);
        XSync (display, False);
        XCloseDisplay (display);
    }
}

} // namespace x_display
