/*
 * Writes the LV2 bundle's four turtle texts as strings, built from the port table, the processor's
 * presets and a BundleIdentity. bundleTurtle builds the port table once and hands it to both the
 * plug-in writer and the presets writer, so port symbols in the presets match those in the plug-in
 * description. Each text starts with the same prefix block. The manifest refers to the other files
 * by name through rdfs:seeAlso, so those names must match bundleTurtle's map keys.
 */
#include "plugin/lv2/Lv2Turtle.h"

#include <charconv>

namespace vantrel::lv2
{
namespace
{
    // Every file gets the full prefix list whether it uses each prefix or not; any prefix a writer
    // below uses must be declared here.
    const char* const kPrefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                                  "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                                  "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                                  "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                                  "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                                  "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                                  "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                                  "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                  "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                  "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                                  "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                                  "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
                                  "\n";

    // The URI goes in unescaped between angle brackets.
    juce::String iri (const juce::String& uri)
    {
        return "<" + uri + ">";
    }

    // Must agree with the URI uiDescriptor builds in Lv2Ui.cpp, which appends the same ":UI".
    juce::String uiUri (const BundleIdentity& identity)
    {
        return identity.uri + ":UI";
    }

    // Fragment URIs for the two stereo port groups; the plug-in description declares both groups,
    // and each audio port names one of them.
    juce::String groupUri (const BundleIdentity& identity, bool input)
    {
        return identity.uri + (input ? "#input" : "#output");
    }

    // Writes the port's properties without a final terminator, because pluginTurtle closes the
    // blank node. Channel 0 is marked pg:left and every other channel pg:right.
    void writeAudioPort (juce::String& out, const Port& port, const BundleIdentity& identity)
    {
        const bool input = port.kind == PortKind::audioInput;
        out << "\t\ta lv2:AudioPort , " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
            << "\t\tlv2:index " << juce::String (port.index) << " ;\n"
            << "\t\tlv2:symbol " << turtleString (port.symbol) << " ;\n"
            << "\t\tlv2:name " << turtleString (port.name) << " ;\n"
            << "\t\tpg:group " << iri (groupUri (identity, input)) << " ;\n"
            << "\t\tlv2:designation " << (port.channel == 0 ? "pg:left" : "pg:right");
    }

    void writeControlPort (juce::String& out, const Port& port)
    {
        // The meter is the only control output; every other control kind is an input.
        const bool output = port.kind == PortKind::reductionMeter;
        out << "\t\ta lv2:ControlPort , " << (output ? "lv2:OutputPort" : "lv2:InputPort") << " ;\n"
            << "\t\tlv2:index " << juce::String (port.index) << " ;\n"
            << "\t\tlv2:symbol " << turtleString (port.symbol) << " ;\n"
            << "\t\tlv2:name " << turtleString (port.name) << " ;\n";
        if (port.comment.isNotEmpty())
            out << "\t\trdfs:comment " << turtleString (port.comment) << " ;\n";
        if (port.kind == PortKind::enabled)
            out << "\t\tlv2:designation lv2:enabled ;\n";
        if (port.decibels)
            out << "\t\tunits:unit units:db ;\n";

        // Properties are gathered first, so the port gets one lv2:portProperty statement with a
        // comma list, or none when the list is empty.
        juce::StringArray properties;
        if (port.integer)
            properties.add ("lv2:integer");
        if (port.enumeration)
            properties.add ("lv2:enumeration");
        if (port.toggled)
            properties.add ("lv2:toggled");
        // lv2:connectionOptional lets a host leave the meter unconnected.
        if (output)
            properties.add ("lv2:connectionOptional");
        if (port.kind == PortKind::enabled)
            properties.add ("pprops:notOnGUI"); // hosts show it as their own bypass button
        if (! properties.isEmpty())
            out << "\t\tlv2:portProperty " << properties.joinIntoString (" , ") << " ;\n";

        for (const auto& point : port.scalePoints)
            out << "\t\tlv2:scalePoint [ rdfs:label " << turtleString (point.label) << " ; rdf:value " << turtleNumber (point.value)
                << " ] ;\n";

        // The last statement has no terminator, as with the audio ports, since the caller closes
        // the node.
        out << "\t\tlv2:default " << turtleNumber (port.defaultValue) << " ;\n"
            << "\t\tlv2:minimum " << turtleNumber (port.minimum) << " ;\n"
            << "\t\tlv2:maximum " << turtleNumber (port.maximum);
    }

    juce::String pluginTurtle (const std::vector<Port>& ports, const BundleIdentity& identity)
    {
        juce::String out (kPrefixes);
        out << iri (identity.uri) << "\n"
            << "\ta lv2:Plugin , lv2:CompressorPlugin , doap:Project ;\n"
            << "\tdoap:name " << turtleString (identity.name) << " ;\n"
            << "\tdoap:license <https://www.gnu.org/licenses/gpl-3.0.html> ;\n"
            << "\tdoap:maintainer [\n"
            << "\t\tfoaf:name " << turtleString (identity.maker) << " ;\n"
            << "\t\tfoaf:homepage " << iri (identity.website) << " ;\n"
            << "\t\tfoaf:mbox " << iri ("mailto:" + identity.email) << "\n"
            << "\t] ;\n"
            << "\tlv2:minorVersion " << juce::String (identity.minorVersion) << " ;\n"
            << "\tlv2:microVersion " << juce::String (identity.microVersion) << " ;\n"
            << "\tlv2:requiredFeature urid:map ;\n"
            << "\tlv2:optionalFeature lv2:hardRTCapable , opts:options ;\n"
            << "\topts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n"
            << "\tlv2:extensionData state:interface ;\n"
            << "\tui:ui " << iri (uiUri (identity)) << " ;\n"
            << "\tpg:mainInput " << iri (groupUri (identity, true)) << " ;\n"
            << "\tpg:mainOutput " << iri (groupUri (identity, false)) << " ;\n"
            << "\tlv2:port";

        // The objects of lv2:port are joined by commas and the list ends with one full stop, so
        // three ports give " [ ... ] , [ ... ] , [ ... ] .". describePorts always adds the meter,
        // so a table from it is never empty.
        for (size_t i = 0; i < ports.size(); ++i)
        {
            out << (i == 0 ? " [\n" : " , [\n");
            if (ports[i].kind == PortKind::audioInput || ports[i].kind == PortKind::audioOutput)
                writeAudioPort (out, ports[i], identity);
            else
                writeControlPort (out, ports[i]);
            out << "\n\t]";
        }
        out << " .\n";

        // Next come the two groups the audio ports point at, input first.
        for (const bool input : { true, false })
            out << "\n"
                << iri (groupUri (identity, input)) << "\n"
                << "\ta pg:StereoGroup , " << (input ? "pg:InputGroup" : "pg:OutputGroup") << " ;\n"
                << "\tlv2:symbol \"" << (input ? "input" : "output") << "\" ;\n"
                << "\trdfs:label \"" << (input ? "Input" : "Output") << "\" .\n";
        return out;
    }

    // The UI lives in the same binary as the plug-in and needs the host's parent window, idle
    // calls and direct access to the instance.
    juce::String uiTurtle (const BundleIdentity& identity)
    {
        juce::String out (kPrefixes);
        out << iri (uiUri (identity)) << "\n"
            << "\ta ui:X11UI ;\n"
            << "\tlv2:binary " << iri (identity.binary) << " ;\n"
            << "\tlv2:requiredFeature ui:idleInterface , ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
            << "\tlv2:optionalFeature ui:resize , opts:options ;\n"
            << "\tlv2:extensionData ui:idleInterface , ui:resize ;\n"
            << "\topts:supportedOption ui:scaleFactor .\n";
        return out;
    }

    // Writes one pset:Preset per factory preset, numbered from zero into presetUri and labelled
    // with the processor's program name.
    juce::String presetsTurtle (zep::Processor& processor, const std::vector<Port>& ports, const BundleIdentity& identity)
    {
        juce::String out (kPrefixes);

        for (int i = 0; i < static_cast<int> (processor.presets.size()); ++i)
        {
            out << iri (presetUri (identity.uri, i)) << "\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo " << iri (identity.uri) << " ;\n"
                << "\trdfs:label " << turtleString (processor.getProgramName (i)) << " ;\n"
                << "\tlv2:port";

            // Exactly the parameters a program change sets, with the values it gives them.
            const auto& preset = processor.presets[static_cast<size_t> (i)];
            bool first = true;
            processor.forEachPresetValue (i, [&] (juce::RangedAudioParameter& parameter, float normalised) {
                // Starts from the normalised value converted to plain units; an entry in
                // preset.values with the same id replaces it, so the file holds the preset's
                // number exactly rather than a value round-tripped through normalisation.
                float value = parameter.convertFrom0to1 (normalised);
                for (const auto& [id, presetValue] : preset.values)
                    if (id == parameter.getParameterID())
                        value = presetValue; // as given, so that the port carries the preset's own number

                // Only parameter ports are written, so the bypass parameter, whose port is the
                // enabled port, never appears in a preset.
                for (const auto& port : ports)
                    if (port.kind == PortKind::parameter && port.symbol == parameter.getParameterID())
                        out << (first ? " [\n" : " , [\n") << "\t\tlv2:symbol " << turtleString (port.symbol) << " ;\n"
                            << "\t\tpset:value " << turtleNumber (value) << "\n\t]";
                first = false;
            });
            out << " .\n\n";
        }
        return out;
    }

    // Lists the plug-in, its UI and every preset with only their types and labels, pointing
    // through rdfs:seeAlso at the file that describes each in full.
    juce::String manifestTurtle (zep::Processor& processor, const BundleIdentity& identity)
    {
        juce::String out (kPrefixes);
        out << iri (identity.uri) << "\n"
            << "\ta lv2:Plugin ;\n"
            << "\tlv2:binary " << iri (identity.binary) << " ;\n"
            << "\trdfs:seeAlso <vantrel.ttl> .\n\n"
            << iri (uiUri (identity)) << "\n"
            << "\ta ui:X11UI ;\n"
            << "\tlv2:binary " << iri (identity.binary) << " ;\n"
            << "\trdfs:seeAlso <ui.ttl> .\n";

        for (int i = 0; i < static_cast<int> (processor.presets.size()); ++i)
            out << "\n"
                << iri (presetUri (identity.uri, i)) << "\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo " << iri (identity.uri) << " ;\n"
                << "\trdfs:label " << turtleString (processor.getProgramName (i)) << " ;\n"
                << "\trdfs:seeAlso <presets.ttl> .\n";
        return out;
    }
} // namespace

// Numbered from 1: index 0 gives the plug-in URI followed by ":preset1".
juce::String presetUri (const juce::String& pluginUri, int index)
{
    return pluginUri + ":preset" + juce::String (index + 1);
}

// std::to_chars gives the shortest text that reads back as the same float, independent of the
// locale. Text with neither a point nor an exponent gets ".0": 1.0f becomes "1" and then "1.0",
// while 0.5f stays "0.5" and 1e20f keeps its exponent.
juce::String turtleNumber (float value)
{
    char text[64] = {};
    // Three bytes are held back so the ".0" always fits after what to_chars wrote.
    const auto result = std::to_chars (text, text + sizeof text - 3, value);
    auto* end = result.ptr;
    if (std::string_view (text, static_cast<size_t> (end - text)).find_first_of (".e") == std::string_view::npos)
    {
        *end++ = '.';
        *end++ = '0';
    }
    return juce::String (text, static_cast<size_t> (end - text));
}

// Quotes and backslashes get a backslash, and newlines and tabs become their two-character
// escapes. Any other character below 0x20 is dropped, and every other character, non-ASCII
// included, is copied as it is.
juce::String turtleString (const juce::String& text)
{
    juce::String out ("\"");
    for (auto c : text)
    {
        if (c == '"' || c == '\\')
            out << '\\' << juce::String::charToString (c);
        else if (c == '\n')
            out << "\\n";
        else if (c == '\t')
            out << "\\t";
        else if (c < 0x20)
            continue;
        else
            out << juce::String::charToString (c);
    }
    return out + "\"";
}

// The map keys are the file names that the manifest's rdfs:seeAlso links use.
std::map<juce::String, juce::String> bundleTurtle (zep::Processor& processor, const BundleIdentity& identity)
{
    const auto ports = describePorts (processor);
    return { { "manifest.ttl", manifestTurtle (processor, identity) },
             { "vantrel.ttl", pluginTurtle (ports, identity) },
             { "presets.ttl", presetsTurtle (processor, ports, identity) },
             { "ui.ttl", uiTurtle (identity) } };
}

} // namespace vantrel::lv2
