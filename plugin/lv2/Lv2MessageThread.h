#pragma once

// Where JUCE's messages (timers, asynchronous updates, the editor's painting) are
// dispatched inside an LV2 host, which runs no JUCE event loop of its own: a thread
// of JUCE's for as long as an instance exists, and the host's UI thread, through the
// UI's idle call, while an editor is open. JUCE's own plug-in wrappers do the same.

#include <memory>

namespace vantrel::lv2
{

/** Keeps JUCE's plug-in message thread running while any instance holds one. */
class PluginMessageThread
{
public:
    PluginMessageThread();
    ~PluginMessageThread();

private:
    struct Shared;
    std::unique_ptr<Shared> shared;
};

/** While it exists, the thread that made it is JUCE's message thread, and JUCE's own
    message thread pauses; dispatch() handles what is pending. For the UI's thread. */
class HostDrivenMessages
{
public:
    HostDrivenMessages();
    ~HostDrivenMessages();

    void dispatch();

private:
    struct Shared;
    std::unique_ptr<Shared> shared;
};

} // namespace vantrel::lv2
