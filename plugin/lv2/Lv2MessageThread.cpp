// JUCE's message-thread helpers for plug-ins need its X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "plugin/lv2/Lv2MessageThread.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

namespace vantrel::lv2
{

struct PluginMessageThread::Shared
{
    // One JUCE message thread serves every live PluginMessageThread: the shared pointer creates it
    // with the first one and deletes it with the last.
    juce::SharedResourcePointer<juce::MessageThread> thread;
};

PluginMessageThread::PluginMessageThread() : shared (std::make_unique<Shared>()) {}
PluginMessageThread::~PluginMessageThread() = default;

struct HostDrivenMessages::Shared
{
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
};

HostDrivenMessages::HostDrivenMessages() : shared (std::make_unique<Shared>()) {}
HostDrivenMessages::~HostDrivenMessages() = default;

void HostDrivenMessages::dispatch()
{
    // Handles whatever is already queued, then returns; the host calls it from the thread that
    // made this object.
    shared->loop->processPendingEvents();
}

} // namespace vantrel::lv2
