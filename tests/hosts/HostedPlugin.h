#pragma once

// The built plug-in loaded through JUCE's plug-in hosting, as a host loads it, and
// its saved state read back out of what a host keeps. Nothing of the plug-in's own
// code is linked: the bundles come from the build (VANTREL_VST3_BUNDLE, and the LV2
// from LV2_PATH), the same files a user installs.

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

namespace hosted
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
inline const juce::String kLv2Uri = "https://orlind.example/plugins/vantrel";

juce::String environment (const char* name);

/** Runs the message loop briefly, so that messages a plug-in posted are delivered. */
void drainMessages();

// JUCE 7.0.5's VST3 host handles a plug-in's restartComponent call on its message
// thread later: an instance is released only once the message queue is empty.
struct ReleaseAfterDraining
{
    void operator() (juce::AudioPluginInstance* instance) const;
};

using Instance = std::unique_ptr<juce::AudioPluginInstance, ReleaseAfterDraining>;

/** The one plug-in that `format` finds in the bundle or under the URI (an LV2 in the
    folders of LV2_PATH); null with a message in `error` otherwise. */
std::unique_ptr<juce::PluginDescription> describe (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier,
                                                   juce::String& error);

/** A new instance at kRate and kBlock; null with a message in `error`. */
Instance load (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier, juce::String& error);

/** The `occurrence`-th parameter of that name (two are named "INPUT", two "OUTPUT"). */
juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& processor, const juce::String& name, int occurrence = 0);

/** The plug-in's own state blob ("VC2!", length, XML text, 0) inside what a host keeps:
    JUCE's VST3 state document, an LV2 state in Turtle, or the blob itself. Empty if
    there is none. */
juce::MemoryBlock pluginStateIn (const juce::MemoryBlock& hostState);

/** The program and the raw parameter values a state blob holds. */
struct SavedValues
{
    int program = -1;
    std::map<juce::String, double> values;
};

SavedValues readState (const juce::MemoryBlock& blob);

} // namespace hosted
