/*
 * Builds the LV2 port table from the processor, and maps host control values back to parameter
 * values. describePorts lays the ports out in a fixed order: audio inputs, audio outputs, one
 * control per ranged parameter, then the meter. It numbers them by position only at the end, so an
 * entry's index always equals its place in the vector. parameterPort fills each control's range,
 * default, unit and choice labels from the parameter itself.
 */
#include "plugin/lv2/Lv2Ports.h"

#include <algorithm>
#include <cmath>

namespace vantrel::lv2
{
namespace
{
    // A linear search of the processor's specs; a parameter without a matching spec gets an empty
    // comment, which the turtle writer then leaves out.
    juce::String tooltipOf (const zep::Processor& processor, const juce::String& id)
    {
        for (const auto& spec : processor.specs)
            if (spec.id == id)
                return spec.tooltip;
        return {};
    }

    // parameterIndex counts every parameter in getParameters(), skipped ones too, so it is the
    // processor's index rather than a count of ports.
    Port parameterPort (const zep::Processor& processor, juce::RangedAudioParameter& parameter, int parameterIndex)
    {
        Port port;
        port.kind = PortKind::parameter;
        port.parameter = parameterIndex;
        port.symbol = parameter.getParameterID();
        port.name = parameter.getName (64);
        port.comment = tooltipOf (processor, port.symbol);
        port.decibels = parameter.getLabel() == "dB";

        const auto& range = parameter.getNormalisableRange();
        port.minimum = range.start;
        port.maximum = range.end;
        // The range bounds are plain values, but the default is stored normalised, so it is
        // converted into the same units.
        port.defaultValue = parameter.convertFrom0to1 (parameter.getDefaultValue());

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        {
            port.integer = true;
            port.enumeration = true;
            // Scale point values are choice indices: three choices give points 0, 1 and 2.
            for (int i = 0; i < choice->choices.size(); ++i)
                port.scalePoints.push_back ({ static_cast<float> (i), choice->choices[i] });
        }
        else if (parameter.isBoolean())
        {
            port.toggled = true;
            port.minimum = 0.0f;
            port.maximum = 1.0f;
        }
        return port;
    }
} // namespace

std::vector<Port> describePorts (zep::Processor& processor)
{
    std::vector<Port> ports;

    // Numbered from 1: two input channels give audio_in_1 and audio_in_2.
    const auto addAudioPorts = [&ports] (PortKind kind, int channels, const char* symbol, const char* name) {
        for (int c = 0; c < channels; ++c)
        {
            Port port;
            port.kind = kind;
            port.channel = c;
            port.symbol = symbol + juce::String (c + 1);
            port.name = name + juce::String (c + 1);
            ports.push_back (port);
        }
    };
    addAudioPorts (PortKind::audioInput, processor.getTotalNumInputChannels(), "audio_in_", "Audio In ");
    addAudioPorts (PortKind::audioOutput, processor.getTotalNumOutputChannels(), "audio_out_", "Audio Out ");

    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        if (ranged == nullptr)
            continue;

        auto port = parameterPort (processor, *ranged, i);
        // The trims share their names with the compressor's INPUT and OUTPUT knobs;
        // hosts that keep settings by port name (Audacity) need names of their own.
        if (port.symbol == zep::ShellParamID::inputTrimDb || port.symbol == zep::ShellParamID::outputTrimDb)
            port.name << " TRIM";

        if (port.symbol == zep::ShellParamID::bypass)
        {
            // LV2 defines its own bypass control: a switch that is on while the
            // plug-in processes, the inverse of the parameter.
            port.kind = PortKind::enabled;
            port.symbol = kEnabledSymbol;
            port.name = "Enabled";
            port.comment = "Off bypasses the compressor (with the same 30 ms crossfade as the panel's bypass).";
            port.defaultValue = 1.0f;
            // A whole number rather than a switch: hosts that make a switch of a
            // toggled port (GStreamer) start it off, which would bypass by default.
            port.toggled = false;
            port.integer = true;
        }
        ports.push_back (port);
    }

    Port meter;
    meter.kind = PortKind::reductionMeter;
    meter.symbol = kReductionSymbol;
    meter.name = "Gain Reduction";
    meter.comment = "The largest gain reduction of each processed block, in dB.";
    meter.decibels = true;
    meter.minimum = 0.0f;
    meter.maximum = 60.0f;
    meter.defaultValue = 0.0f;
    ports.push_back (meter);

    // Indices are set last so they follow the final order; for two inputs and two outputs the
    // audio ports take 0 to 3 and the first parameter port takes 4.
    for (size_t i = 0; i < ports.size(); ++i)
        ports[i].index = static_cast<uint32_t> (i);
    return ports;
}

bool portValueToParameter (const Port& port, float hostValue, float& plainValue) noexcept
{
    if (! std::isfinite (hostValue))
        return false;

    // The enabled port is integer but takes this branch first, so 0.4 gives 1 rather than rounding
    // to 0, and no inversion to bypass happens here; on a choice port 2.6 rounds to 3 before it is
    // clamped to the range.
    if (port.kind == PortKind::enabled || port.toggled)
        plainValue = hostValue > 0.0f ? 1.0f : 0.0f; // LV2: above zero is on (and enabled)
    else if (port.integer)
        plainValue = std::clamp (std::round (hostValue), port.minimum, port.maximum);
    else
        plainValue = std::clamp (hostValue, port.minimum, port.maximum);
    return true;
}

} // namespace vantrel::lv2
