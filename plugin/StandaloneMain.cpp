// The Standalone app's entry point: JUCE's own app (its window, its audio and
// MIDI settings), started only when there is an X display to show it on.
//
// Without one, JUCE's window code dereferences a display it never opened and the
// app dies of a segmentation fault without a word. Checking first lets the app
// say what is missing and exit with an error instead.

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
const char* const kNeedsDisplay = "The Vantrel app is a graphical program and needs an X display (a desktop session,\n"
                                  "or Xvfb). To process audio files without one, use vantrel-render.\n";

// Opens the display named by DISPLAY and closes it again. An unset DISPLAY counts
// as no display (JUCE would try ":0", which belongs to whoever runs an X server
// there, not necessarily to this user's session).
bool canOpenDisplay (const char* programName)
{
    const char* name = std::getenv ("DISPLAY");

    if (name == nullptr || *name == '\0')
    {
        std::fprintf (stderr, "%s: no display: DISPLAY is not set.\n%s", programName, kNeedsDisplay);
        return false;
    }

    if (auto* display = XOpenDisplay (name))
    {
        XCloseDisplay (display);
        return true;
    }

    std::fprintf (stderr, "%s: cannot open the display \"%s\".\n%s", programName, name, kNeedsDisplay);
    return false;
}
} // namespace

int main (int argc, char* argv[])
{
    const char* slash = argc > 0 ? std::strrchr (argv[0], '/') : nullptr;
    const char* programName = slash != nullptr ? slash + 1 : (argc > 0 ? argv[0] : "vantrel");

    if (! canOpenDisplay (programName))
        return 1;

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
