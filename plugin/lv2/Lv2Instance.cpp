#include "plugin/lv2/Lv2Instance.h"

#include "plugin/lv2/Lv2Features.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <cmath>
#include <cstring>

namespace vantrel::lv2
{
namespace
{
    const juce::String kUri { JucePlugin_LV2URI };

    // The host's maximum block length (or, failing that, its nominal one) from the
    // options feature; 0 when it gives neither.
    int announcedBlockLength (const LV2_Feature* const* features, const LV2_URID_Map& map)
    {
        const auto* options = featureData<const LV2_Options_Option*> (features, LV2_OPTIONS__options);
        if (options == nullptr)
            return 0;

        const LV2_URID atomInt = map.map (map.handle, LV2_ATOM__Int);
        const LV2_URID atomLong = map.map (map.handle, LV2_ATOM__Long);
        const LV2_URID keys[] = { map.map (map.handle, LV2_BUF_SIZE__maxBlockLength),
                                  map.map (map.handle, LV2_BUF_SIZE__nominalBlockLength) };

        for (const auto key : keys)
        {
            for (auto* option = options; option->key != 0 || option->value != nullptr; ++option)
            {
                if (option->key != key || option->value == nullptr)
                    continue;

                int64_t length = 0;
                if (option->type == atomInt && option->size == sizeof (int32_t))
                    length = *static_cast<const int32_t*> (option->value);
                else if (option->type == atomLong && option->size == sizeof (int64_t))
                    length = *static_cast<const int64_t*> (option->value);

                // Anything beyond a second at 192 kHz is taken as a mistake, not as an allocation size.
                if (length > 0 && length <= 192000)
                    return static_cast<int> (length);
            }
        }
        return 0;
    }

    std::unique_ptr<zep::Processor> createProcessor()
    {
        // The processor learns from this that the lv2:enabled port takes the place
        // of its bypass parameter.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
        auto processor = std::make_unique<zep::Processor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return processor;
    }

    // Set on the message thread while the editor hears of changes the ports made,
    // so that these are not written back to the host as the editor's own.
    thread_local bool passingPortChangesOn = false;
} // namespace

std::unique_ptr<Instance> Instance::create (double sampleRate, const LV2_Feature* const* features)
{
    const auto* map = featureData<const LV2_URID_Map*> (features, LV2_URID__map);
    if (map == nullptr || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return nullptr;

    const int announced = announcedBlockLength (features, *map);
    return std::unique_ptr<Instance> (new Instance (sampleRate, announced > 0 ? announced : kFallbackBlockLength, *map));
}

Instance::Instance (double rate, int length, const LV2_URID_Map& map)
    : processor (createProcessor()),
      sampleRate (rate),
      blockLength (length),
      ports (describePorts (*processor)),
      buffers (ports.size(), nullptr),
      parameters (ports.size(), nullptr),
      liveValues (ports.size(), nullptr),
      portOfParameter (static_cast<size_t> (processor->getParameters().size()), -1),
      lastPortValues (new std::atomic<float>[ports.size()]),
      toEditor (new std::atomic<bool>[ports.size()]),
      toHost (new std::atomic<bool>[ports.size()]),
      atomString (map.map (map.handle, LV2_ATOM__String)),
      atomBool (map.map (map.handle, LV2_ATOM__Bool)),
      stateKey (map.map (map.handle, (kUri + ":StateString").toRawUTF8())),
      programKey (map.map (map.handle, (kUri + ":Program").toRawUTF8())),
      portsKey (map.map (map.handle, (kUri + ":PortsHoldValues").toRawUTF8()))
{
    const auto& all = processor->getParameters();

    for (const auto& port : ports)
    {
        lastPortValues[port.index] = 0.0f;
        toEditor[port.index] = false;
        toHost[port.index] = false;

        if (port.kind == PortKind::enabled)
            enabledPort = port.index;
        else if (port.kind == PortKind::reductionMeter)
            meterPort = port.index;

        if (port.kind != PortKind::parameter)
            continue;

        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (all[port.parameter]);
        parameters[port.index] = parameter;
        liveValues[port.index] = processor->parameters.getRawParameterValue (parameter->getParameterID());
        portOfParameter[static_cast<size_t> (port.parameter)] = static_cast<int> (port.index);
    }

    processor->setPlayConfigDetails (2, 2, sampleRate, blockLength);
    processor->setRateAndBufferSizeDetails (sampleRate, blockLength);
    processor->prepareToPlay (sampleRate, blockLength);
    audio.setSize (2, blockLength);
    audio.clear();
    processor->addListener (this);
}

Instance::~Instance()
{
    processor->removeListener (this);
    processor->releaseResources();
}

void Instance::connect (uint32_t port, void* data) noexcept
{
    if (port < buffers.size())
        buffers[port] = static_cast<float*> (data);
}

void Instance::activate()
{
    processor->prepareToPlay (sampleRate, blockLength);
    startingFresh = true;
}

void Instance::deactivate()
{
    processor->releaseResources();
}

// Audio thread --------------------------------------------------------------------

void Instance::run (uint32_t frames) noexcept
{
    applyPortValues();

    const bool enabled = enabledValue > 0.0f;
    if (startingFresh)
        startFromPortValues (enabled);
    float peak = 0.0f;

    for (uint32_t offset = 0; offset < frames;)
    {
        const int chunk = static_cast<int> (std::min<uint32_t> (frames - offset, static_cast<uint32_t> (blockLength)));
        processChunk (static_cast<int> (offset), chunk, enabled);
        peak = std::max (peak, processor->product->lastBlockReductionDb());
        offset += static_cast<uint32_t> (chunk);
    }

    if (auto* meter = buffers[meterPort])
        *meter = peak;
}

// The first block after activation starts at the values the host set before it, as a
// processor prepared with those values would: the trims and the bypass do not glide
// there from their defaults. (The processor takes the bypass with each block; an empty
// block hands it over, then reset settles everything on the present values.)
void Instance::startFromPortValues (bool enabled) noexcept
{
    startingFresh = false;
    juce::AudioBuffer<float> empty (audio.getArrayOfWritePointers(), audio.getNumChannels(), 0);
    if (enabled)
        processor->processBlock (empty, midi);
    else
        processor->processBlockBypassed (empty, midi);
    processor->reset();
}

void Instance::applyPortValues() noexcept
{
    // After restoring a state whose values the ports did not hold (one saved before
    // the parameters were ports, or while the host's controls lagged behind), the
    // ports' present values are taken as they stand: applying them would undo the
    // restore. Only later changes count.
    const bool takeAsTheyStand = takePortValuesAsTheyStand.exchange (false, std::memory_order_acquire);
    const bool known = portValuesKnown.load (std::memory_order_relaxed);

    for (const auto& port : ports)
    {
        if (port.kind != PortKind::parameter && port.kind != PortKind::enabled)
            continue;

        const float* buffer = buffers[port.index];
        if (buffer == nullptr)
            continue;

        const float value = *buffer;
        auto& last = lastPortValues[port.index];
        const float previous = last.load (std::memory_order_relaxed);
        const bool changed = ! known || std::memcmp (&value, &previous, sizeof value) != 0;
        last.store (value, std::memory_order_relaxed);

        if (! changed || (takeAsTheyStand && port.kind == PortKind::parameter))
            continue;

        float plain = 0.0f;
        if (! portValueToParameter (port, value, plain))
            continue;

        if (port.kind == PortKind::enabled)
            enabledValue = plain;
        else
            applyParameter (port, plain);
    }

    portValuesKnown.store (true, std::memory_order_relaxed);
}

// The parameter takes the value as the host's own automation would give it, and the
// processor's live value is what the parameter state derives from that; telling the
// listeners is left to the message thread.
void Instance::applyParameter (const Port& port, float plainValue) noexcept
{
    auto* parameter = parameters[port.index];
    parameter->setValue (parameter->convertTo0to1 (plainValue));
    liveValues[port.index]->store (parameter->convertFrom0to1 (parameter->getValue()));
    toEditor[port.index].store (true, std::memory_order_release);
}

void Instance::processChunk (int offset, int frames, bool enabled) noexcept
{
    const int inputs = processor->getTotalNumInputChannels();
    const int outputs = processor->getTotalNumOutputChannels();
    auto* const* channels = audio.getArrayOfWritePointers();

    for (const auto& port : ports)
    {
        if (port.kind != PortKind::audioInput)
            continue;
        if (const float* in = buffers[port.index])
            std::memcpy (channels[port.channel], in + offset, sizeof (float) * static_cast<size_t> (frames));
        else
            std::memset (channels[port.channel], 0, sizeof (float) * static_cast<size_t> (frames));
    }

    // A view of the first `frames` samples: no allocation (JUCE keeps up to 32
    // channel pointers inside the buffer).
    juce::AudioBuffer<float> block (channels, std::max (inputs, outputs), frames);

    if (enabled)
        processor->processBlock (block, midi);
    else
        processor->processBlockBypassed (block, midi);

    for (const auto& port : ports)
        if (port.kind == PortKind::audioOutput)
            if (float* out = buffers[port.index])
                std::memcpy (out + offset, channels[port.channel], sizeof (float) * static_cast<size_t> (frames));
}

// Between the ports and the editor ----------------------------------------------

float Instance::liveValue (const Port& port) const noexcept
{
    return liveValues[port.index]->load();
}

void Instance::notifyParametersChangedByPorts()
{
    const juce::ScopedValueSetter<bool> fromPorts (passingPortChangesOn, true);
    bool changed = false;

    for (const auto& port : ports)
    {
        if (port.kind == PortKind::parameter && toEditor[port.index].exchange (false, std::memory_order_acquire))
        {
            parameters[port.index]->sendValueChangedMessageToListeners (parameters[port.index]->getValue());
            changed = true;
        }
    }

    if (changed)
        followPresetChosenInHost();
}

// A host applies an LV2 preset by setting the ports to its values; the editor's preset
// picker then names that preset instead of showing the previous one as edited.
void Instance::followPresetChosenInHost()
{
    const auto matches = [this] (int index) {
        bool all = true;
        processor->forEachPresetValue (index, [&all] (juce::RangedAudioParameter& parameter, float value) {
            all = all && std::abs (parameter.getValue() - value) <= 1.0e-6f;
        });
        return all;
    };

    if (matches (processor->getCurrentProgram()))
        return;

    for (int i = 0; i < static_cast<int> (processor->presets.size()); ++i)
    {
        if (matches (i))
        {
            processor->currentProgram = i;
            return;
        }
    }
}

void Instance::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
{
    if (passingPortChangesOn || static_cast<size_t> (parameterIndex) >= portOfParameter.size())
        return;

    if (const int port = portOfParameter[static_cast<size_t> (parameterIndex)]; port >= 0)
        toHost[static_cast<size_t> (port)].store (true);
}

bool Instance::portAgrees (const Port& port) const noexcept
{
    float plain = 0.0f;
    if (! portValueToParameter (port, lastPortValues[port.index].load(), plain))
        return false;

    const auto* parameter = parameters[port.index];
    const float fromPort = parameter->convertFrom0to1 (parameter->convertTo0to1 (plain));
    const float live = liveValue (port);
    return std::abs (fromPort - live) <= 1.0e-5f * std::max (1.0f, std::abs (live));
}

bool Instance::portsAgreeWithParameters() const noexcept
{
    if (! portValuesKnown.load())
        return false;

    for (const auto& port : ports)
        if (port.kind == PortKind::parameter && ! portAgrees (port))
            return false;
    return true;
}

void Instance::sendDisagreeingValuesToHost() noexcept
{
    const bool known = portValuesKnown.load();

    for (const auto& port : ports)
        if (port.kind == PortKind::parameter && (! known || ! portAgrees (port)))
            toHost[port.index].store (true);
}

// State ---------------------------------------------------------------------------

// The blob every format saves, as base64 text under the key earlier versions used,
// and whether the ports hold the same values (so that a restore may let them count).
LV2_State_Status Instance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    const auto text = blob.toBase64Encoding();

    auto status =
        store (handle, stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, atomString, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    if (status != LV2_STATE_SUCCESS)
        return status;

    if (portsAgreeWithParameters())
    {
        static const int32_t yes = 1;
        status = store (handle, portsKey, &yes, sizeof yes, atomBool, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    }
    return status;
}

LV2_State_Status Instance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;

    // Presets of earlier versions name a program instead of holding values.
    if (const void* program = retrieve (handle, programKey, &size, &type, &flags); program != nullptr && size == sizeof (int32_t))
    {
        int32_t index = 0;
        std::memcpy (&index, program, sizeof index);
        processor->setCurrentProgram (index);
        takePortValuesAsTheyStand = true;
        return LV2_STATE_SUCCESS;
    }

    const void* data = retrieve (handle, stateKey, &size, &type, &flags);
    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY; // a preset that only sets ports
    if (type != atomString)
        return LV2_STATE_ERR_BAD_TYPE;

    // The text need not end in a 0 byte: only `size` bytes are read.
    const auto* text = static_cast<const char*> (data);
    juce::MemoryBlock blob;
    if (! blob.fromBase64Encoding (juce::String::fromUTF8 (text, static_cast<int> (strnlen (text, size)))))
        return LV2_STATE_ERR_UNKNOWN;

    processor->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    const void* agree = retrieve (handle, portsKey, &size, &type, &flags);
    const bool portsHoldTheValues =
        agree != nullptr && type == atomBool && size == sizeof (int32_t) && *static_cast<const int32_t*> (agree) != 0;

    if (portsHoldTheValues)
        portValuesKnown = false; // the host sets the ports with the state: apply them all
    else
        takePortValuesAsTheyStand = true;

    return LV2_STATE_SUCCESS;
}

} // namespace vantrel::lv2
