#pragma once

// One LV2 plug-in instance: the processor, its ports and its saved state.
//
// The parameters are control ports, which the host writes before every block; the
// editor, a program chosen in it and a restored state set the same parameters from
// the other side. The rule that keeps the two in step: a port's value is applied
// when it changes, so whichever side changed a parameter last wins. A host that
// writes the same value every block therefore never undoes the editor's change,
// and the editor (through the LV2 UI) writes its changes to the ports, so that the
// host's controls follow. The audio thread applies port values without locks or
// allocation: it stores the parameter's value and the live value the processor
// reads, and leaves telling the editor to the UI's timer.

#include "plugin/lv2/Lv2MessageThread.h"
#include "plugin/lv2/Lv2Ports.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace vantrel::lv2
{

class Instance final : private juce::AudioProcessorListener
{
public:
    /** The block length a host that announces none gets; longer blocks are split. */
    static constexpr int kFallbackBlockLength = 4096;

    /** Null when the host lacks urid:map, the one feature the plug-in requires. */
    static std::unique_ptr<Instance> create (double sampleRate, const LV2_Feature* const* features);

    ~Instance() override;

    void connect (uint32_t port, void* data) noexcept;
    void activate();
    void deactivate();
    void run (uint32_t frames) noexcept;

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    zep::Processor& getProcessor() noexcept { return *processor; }
    const std::vector<Port>& getPorts() const noexcept { return ports; }
    int getBlockLength() const noexcept { return blockLength; }

    /** Message thread (the UI's timer): tells the processor's listeners (the editor)
        about every parameter the host's ports have changed since the last call, and
        makes a factory preset whose values the ports now hold the current program. */
    void notifyParametersChangedByPorts();

    /** Message thread: calls `write (portIndex, value)` for every control port whose
        parameter changed from elsewhere (editor, program, restored state) since the
        last call. */
    template <typename Write>
    void forEachValueForHost (Write&& write)
    {
        for (const auto& port : ports)
            if (port.kind == PortKind::parameter && toHost[port.index].exchange (false))
                write (port.index, liveValue (port));
    }

    /** Message thread, when an editor opens: every control port whose value differs
        from its parameter's is written to the host at the next forEachValueForHost,
        so that the host's controls show what the plug-in holds. */
    void sendDisagreeingValuesToHost() noexcept;

    /** Whether every control port's last value agrees with its parameter, so that
        the ports alone could restore the parameters. */
    bool portsAgreeWithParameters() const noexcept;

private:
    bool portAgrees (const Port& port) const noexcept;
    Instance (double sampleRate, int blockLength, const LV2_URID_Map& map);

    void applyPortValues() noexcept;
    void startFromPortValues (bool enabled) noexcept;
    void followPresetChosenInHost();
    void applyParameter (const Port& port, float plainValue) noexcept;
    float liveValue (const Port& port) const noexcept;
    void processChunk (int offset, int frames, bool enabled) noexcept;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::ScopedJuceInitialiser_GUI juceSetup;
    PluginMessageThread messageThread;
    std::unique_ptr<zep::Processor> processor;
    const double sampleRate;
    const int blockLength;
    const std::vector<Port> ports;

    std::vector<float*> buffers;                          // by port index
    std::vector<juce::RangedAudioParameter*> parameters;  // by port index
    std::vector<std::atomic<float>*> liveValues;          // by port index
    std::vector<int> portOfParameter;                     // by parameter index
    std::unique_ptr<std::atomic<float>[]> lastPortValues; // by port index
    std::unique_ptr<std::atomic<bool>[]> toEditor;        // by port index
    std::unique_ptr<std::atomic<bool>[]> toHost;          // by port index
    std::atomic<bool> portValuesKnown { false };
    std::atomic<bool> takePortValuesAsTheyStand { false };
    float enabledValue = 1.0f;
    bool startingFresh = true; // audio thread; set again by activate
    uint32_t enabledPort = 0;
    uint32_t meterPort = 0;

    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;

    const LV2_URID atomString, atomBool, stateKey, programKey, portsKey;
};

} // namespace vantrel::lv2
