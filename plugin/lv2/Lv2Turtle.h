#pragma once

// The LV2 bundle's description, written from the port table and the processor's
// factory presets: manifest.ttl (what the bundle holds), vantrel.ttl (the plug-in
// and its ports), presets.ttl (the factory presets as port values) and ui.ttl.

#include "plugin/lv2/Lv2Ports.h"

#include <map>

namespace vantrel::lv2
{

struct BundleIdentity
{
    juce::String uri;
    juce::String name;
    juce::String maker;
    juce::String website;
    juce::String email;
    juce::String binary; // the plug-in's file name inside the bundle
    int minorVersion = 0;
    int microVersion = 0;
};

/** File name -> text of every turtle file of the bundle. */
std::map<juce::String, juce::String> bundleTurtle (zep::Processor& processor, const BundleIdentity& identity);

/** The URI of factory preset `index` (the URIs earlier versions gave them). */
juce::String presetUri (const juce::String& pluginUri, int index);

/** A number as turtle writes it, independent of the locale: the shortest text that
    reads back as the same float, always with a decimal point or an exponent. */
juce::String turtleNumber (float value);

/** A string literal with quotes, backslashes and control characters escaped. */
juce::String turtleString (const juce::String& text);

} // namespace vantrel::lv2
