// The Standalone app: JUCE's own plug-in window (the panel, the audio and MIDI
// settings, the muted input), under a title that names the version; on Linux
// started only when there is an X display to show it on.
//
// Without a display, JUCE's window code dereferences a display it never opened and
// the app dies of a segmentation fault without a word. Checking first lets the app
// say what is missing and exit with an error instead.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_events/juce_events.h>
#include <juce_gui_extra/juce_gui_extra.h>

// JUCE's plug-in window, which needs the modules above included first.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#if JUCE_LINUX
#include <X11/Xlib.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
// Where the settings file goes: JUCE's default folder is the application's name
// under %APPDATA% on Windows and under ~ on Linux, where ~/.config keeps it.
#if JUCE_LINUX
const char* const kSettingsFolder = "~/.config";
#else
const char* const kSettingsFolder = "";
#endif

// JUCE's standalone application, but for the window's title: "Vantrel 0.9.1", the
// plug-in's name and the version the build gives every format. The application's
// name stays the plug-in's, so the settings file is still ~/.config/Vantrel.settings
// (on Windows %APPDATA%\Vantrel\Vantrel.settings).
class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = kSettingsFolder;
        settings.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        const auto title = getApplicationName() + " " + getApplicationVersion();
        const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        window = std::make_unique<juce::StandaloneFilterWindow> (title, background, settings.getUserSettings(), false);
        window->setVisible (true);
    }

    void shutdown() override
    {
        window = nullptr;
        settings.saveIfNeeded();
    }

    // Saves the plug-in's state, closes any open dialog first (trying again shortly).
    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    juce::ApplicationProperties settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};

#if JUCE_LINUX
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
#endif
} // namespace

#if JUCE_LINUX
int main (int argc, char* argv[])
{
    const char* slash = argc > 0 ? std::strrchr (argv[0], '/') : nullptr;
    const char* programName = slash != nullptr ? slash + 1 : (argc > 0 ? argv[0] : "vantrel");

    if (! canOpenDisplay (programName))
        return 1;

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
#else
JUCE_MAIN_FUNCTION_DEFINITION
#endif

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}
