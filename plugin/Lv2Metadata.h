#pragma once

// Corrections to the turtle files that JUCE 7.0.5's LV2 wrapper writes into the
// bundle after the build. The wrapper has no way to declare a plug-in class,
// parameter units or symbols, writes the maker's e-mail as a relative IRI,
// writes normalised values for the scale points of choice parameters whose
// range it states in plain units, types every parameter as atom:Float and marks
// choices and switches with port properties, which hosts read only on ports.
// Hosts such as Ardour decide by the value type alone: atom:Bool makes a switch
// (stepped automation), atom:Int whole steps. It also declares the shell's
// "bypass" parameter, whose place the lv2:enabled port takes.
//
// Each function edits the text exactly as that wrapper version lays it out and
// fails, changing nothing, when a line it expects is missing, so that a JUCE
// update that changes the layout breaks the build instead of the metadata.

#include <juce_core/juce_core.h>

#include <vector>

namespace vantrel::lv2
{

/** What the fix-up needs to know about one host parameter. */
struct ParameterFacts
{
    juce::String id;                     // also the parameter's IRI suffix and its lv2:symbol
    juce::String unit;                   // the parameter's label: "dB" gets units:db
    std::vector<float> scalePointValues; // plain values of the wrapper's scale points, in order
    juce::String range = "atom:Float";   // the value type hosts send: atom:Float, atom:Int or atom:Bool
};

/** What the fix-up needs to know about the plug-in. */
struct PluginFacts
{
    juce::String uri;
    juce::String pluginClass;  // e.g. "lv2:CompressorPlugin"
    juce::String email;        // plain address, written as a mailto: IRI
    juce::String hostBypassId; // the parameter that the lv2:enabled port drives; left out of the turtle
    std::vector<ParameterFacts> parameters;
};

/** dsp.ttl: plug-in class, mailto: e-mail, parameter symbols, units and value
    types, plain scale point values, no port properties on parameters (they
    belong to ports), and no separate bypass parameter. */
juce::Result fixDspTurtle (juce::String& text, const PluginFacts& facts);

/** manifest.ttl: declares the property that the presets store their program index in. */
juce::Result fixManifestTurtle (juce::String& text, const PluginFacts& facts);

/** ui.ttl: ui:noUserResize is a feature, not extension data; opts:interface is
    extension data, not a feature (each stays in the list where it belongs). */
juce::Result fixUiTurtle (juce::String& text);

/** A valid LV2 symbol: a letter or '_', then letters, digits or '_'. */
bool isValidSymbol (const juce::String& symbol);

} // namespace vantrel::lv2
