#pragma once

// The LV2 plug-in's ports: one record per port, made from the processor's own
// parameters, that both the running plug-in and the turtle writer read. So the
// bundle's description cannot drift from what the code does with a port.

#include "shell/Processor.h"

#include <cstdint>
#include <vector>

namespace vantrel::lv2
{

enum class PortKind
{
    audioInput,
    audioOutput,
    parameter,     // a control input that sets one host parameter
    enabled,       // the host's bypass control: 1 processes, 0 bypasses (lv2:enabled)
    reductionMeter // a control output: the last block's peak gain reduction in dB
};

struct ScalePoint
{
    float value = 0.0f;
    juce::String label;
};

struct Port
{
    uint32_t index = 0;
    PortKind kind = PortKind::audioInput;
    juce::String symbol;
    juce::String name;
    juce::String comment;
    int channel = 0;      // audio ports: the channel (0 left, 1 right)
    int parameter = -1;   // parameter ports: the processor's parameter index
    float minimum = 0.0f; // control ports
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    bool decibels = false;
    bool integer = false;     // whole numbers only (a choice)
    bool enumeration = false; // only the scale points' values
    bool toggled = false;     // off (0) or on (1)
    std::vector<ScalePoint> scalePoints;
};

/** The symbol of the gain-reduction output, and of the bypass port, which keeps the
    symbol that projects saved by earlier versions use for it. */
inline constexpr const char* kReductionSymbol = "gainReduction";
inline constexpr const char* kEnabledSymbol = "enabled";

/** The ports in index order: the audio inputs and outputs, one control input per
    host parameter in host order (the bypass parameter becomes the enabled port), and
    the gain-reduction output last. */
std::vector<Port> describePorts (zep::Processor& processor);

/** What a host's value for a control port means for its parameter: limited to the
    port's range, whole for a choice, 0 or 1 for a switch. Returns false for a value
    that is not a number, which changes nothing. */
bool portValueToParameter (const Port& port, float hostValue, float& plainValue) noexcept;

} // namespace vantrel::lv2
