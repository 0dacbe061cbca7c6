#include "shell/Processor.h"

#include "editor/Editor.h"
#include "shell/ParameterLayout.h"
#include "shell/SavedState.h"
#include "shell/StateBlob.h"
#include "shell/StateFormat.h"

#include <cmath>
#include <cstring>
#include <limits>
#if JUCE_USE_SSE_INTRINSICS
#include <xmmintrin.h>
#endif

namespace zep
{
namespace
{
    const juce::Identifier kStateType { kStateRootTag };

    float gainFromDecibels (float dB) noexcept
    {
        if (! std::isfinite (dB))
            return 1.0f; // a host's NaN or infinity reads as 0 dB, never as silence or overload
        return dB > -100.0f ? std::pow (10.0f, 0.05f * dB) : 0.0f;
    }

    // Ramp lengths for absurd sample rates stay within an int; a non-finite rate ramps not at all.
    int rampSteps (double seconds, double sampleRate) noexcept
    {
        const double steps = std::floor (seconds * sampleRate);
        return std::isfinite (steps) && steps > 0.0 ? static_cast<int> (std::min (steps, 1.0e9)) : 0;
    }

    float bypassTarget (float value) noexcept
    {
        return value > 0.5f ? 1.0f : 0.0f;
    }

    // The same tolerance as the parameter layout's skew centre: a difference of at
    // most the smallest normal float, or of at most max(|a|, |b|) x 2^-23.
    bool approximatelyEqual (float a, float b) noexcept
    {
        if (! (std::isfinite (a) && std::isfinite (b)))
            return a == b;

        const float difference = std::abs (a - b);
        return difference <= std::numeric_limits<float>::min()
            || difference <= std::max (std::abs (a), std::abs (b)) * std::numeric_limits<float>::epsilon();
    }

    // A target approximately equal to the present one changes nothing, so a host
    // that re-sends a value one rounding step away does not restart the ramp. The
    // comparison is made here rather than left to the smoother, whose own test
    // differs between framework versions (exact equality in some).
    void retargetIfMoved (juce::SmoothedValue<float>& smoother, float target) noexcept
    {
        if (! approximatelyEqual (smoother.getTargetValue(), target))
            smoother.setTargetValue (target);
    }

    // Almost every block brings the target it had: an equal target is approximately
    // equal too, so it is passed over before the full comparison.
    inline void retarget (juce::SmoothedValue<float>& smoother, float target) noexcept
    {
        if (smoother.getTargetValue() != target)
            retargetIfMoved (smoother, target);
    }

    // Makes the host-visible parameters equal the parameter state's live values,
    // also where the state left a parameter unchanged.
    void setParametersExactly (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters)
    {
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (ranged == nullptr)
                continue;

            auto* raw = parameters.getRawParameterValue (ranged->getParameterID());
            if (raw == nullptr)
                continue;

            const float target = ranged->convertTo0to1 (raw->load());

            if (std::abs (ranged->getValue() - target) > 1.0e-6f)
                ranged->setValueNotifyingHost (target);
        }
    }

    // The saved value of each parameter is its live value, the one the audio uses.
    // The parameter tree follows the live values on the message thread, so where a
    // format sets them on the audio thread (LV2's control ports) the tree can lag.
    void saveLiveValues (juce::ValueTree& savedParameters, juce::AudioProcessorValueTreeState& parameters)
    {
        for (auto child : savedParameters)
        {
            static const juce::Identifier id { "id" }, value { "value" };
            const auto* live = parameters.getRawParameterValue (child.getProperty (id).toString());
            if (live == nullptr || ! child.hasProperty (value))
                continue;

            const float liveValue = live->load();
            if (static_cast<float> (child.getProperty (value)) != liveValue)
                child.setProperty (value, liveValue, nullptr);
        }
    }
} // namespace

float DecibelGain::gainFor (float dB) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &dB, sizeof bits);

    if (! known || bits != lastBits)
    {
        gain = gainFromDecibels (dB);
        lastBits = bits;
        known = true;
    }

    return gain;
}

Processor::Processor() : Processor (createProduct()) {}

Processor::Processor (std::unique_ptr<Product> productToHost)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      info (productInfo()),
      product (std::move (productToHost)),
      parameters (*this, nullptr, kParametersTag, buildLayout()),
      view (buildView()),
      inputTrimRaw (parameters.getRawParameterValue (ShellParamID::inputTrimDb)),
      outputTrimRaw (parameters.getRawParameterValue (ShellParamID::outputTrimDb)),
      bypassRaw (parameters.getRawParameterValue (ShellParamID::bypass)),
      bypassParameter (parameters.getParameter (ShellParamID::bypass)),
      bypassFromHostCalls (wrapperType == wrapperType_LV2),
      bypassSource (bypassFromHostCalls ? &hostBypass : bypassRaw),
      reportsValuesAfterRestore (wrapperType == wrapperType_VST3)
{
    presets = product->factoryPresets();
    editorWidth = info.width;
    editorHeight = info.height;
}

Processor::~Processor() = default;

// Parameters ------------------------------------------------------------------

juce::AudioProcessorValueTreeState::ParameterLayout Processor::buildLayout()
{
    specs.clear();
    product->declareParameters (specs);
    return buildParameterLayout (specs);
}

ParamView Processor::buildView() const
{
    ParamView result;
    result.values.reserve (specs.size());

    for (size_t i = 0; i < specs.size(); ++i)
        result.values.push_back (ownsItsId (specs, i) ? parameters.getRawParameterValue (specs[i].id) : nullptr);

    return result;
}

// Wrappers ask for it every block: found once, not by name each time.
juce::AudioProcessorParameter* Processor::getBypassParameter() const
{
    return bypassFromHostCalls ? nullptr : bypassParameter;
}

// Audio -----------------------------------------------------------------------

bool Processor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto output = layout.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layout.getMainInputChannelSet() == output;
}

void Processor::prepareToPlay (double sampleRate, int expectedBlockSize)
{
    const int channels = std::max (1, getTotalNumOutputChannels());
    product->prepare (sampleRate, expectedBlockSize, channels);

    const int latency = product->latencySamples();
    if (latency != getLatencySamples())
        setLatencySamples (latency);

    dryPath.prepare (channels, latency, expectedBlockSize);

    dryBuffer.setSize (channels, std::max (1, expectedBlockSize), false, true, true);
    dryBuffer.clear();

    inputGain.reset (rampSteps (0.02, sampleRate));
    outputGain.reset (rampSteps (0.02, sampleRate));
    bypassMix.reset (rampSteps (0.03, sampleRate));
    snapSmoothers();
}

void Processor::releaseResources()
{
    product->reset();
    dryPath.clear();
}

void Processor::reset()
{
    product->reset();
    dryPath.clear();
    snapSmoothers();
}

void Processor::snapSmoothers() noexcept
{
    inputGain.setCurrentAndTargetValue (gainFromDecibels (inputTrimRaw->load()));
    outputGain.setCurrentAndTargetValue (gainFromDecibels (outputTrimRaw->load()));
    bypassMix.setCurrentAndTargetValue (bypassTarget (bypassSource->load()));
}

namespace
{
    // Flush-to-zero and denormals-are-zero for the duration of a block, as
    // juce::ScopedNoDenormals does, but the control register is written (and
    // written back) only when those modes are not on already, as most hosts
    // have them on for their audio thread.
#if JUCE_USE_SSE_INTRINSICS
    class NoDenormalsInBlock
    {
    public:
        NoDenormalsInBlock() noexcept : previous (_mm_getcsr())
        {
            if ((previous & kModes) != kModes)
                _mm_setcsr (previous | kModes);
        }

        ~NoDenormalsInBlock()
        {
            if ((previous & kModes) != kModes)
                _mm_setcsr (previous);
        }

        NoDenormalsInBlock (const NoDenormalsInBlock&) = delete;
        NoDenormalsInBlock& operator= (const NoDenormalsInBlock&) = delete;

    private:
        static constexpr unsigned int kModes = 0x8040; // flush-to-zero and denormals-are-zero
        const unsigned int previous;
    };
#else
    using NoDenormalsInBlock = juce::ScopedNoDenormals;
#endif

    // A gain that has settled at unity leaves the buffer as it is.
    inline bool changesNothing (const juce::SmoothedValue<float>& gain) noexcept
    {
        return ! gain.isSmoothing() && gain.getTargetValue() == 1.0f;
    }

    // Multiplies every channel by the smoother's next value, one step per sample.
    void applySmoothedGain (juce::AudioBuffer<float>& buffer, juce::SmoothedValue<float>& gain, int numSamples) noexcept
    {
        const int channels = buffer.getNumChannels();

        if (! gain.isSmoothing())
        {
            const float g = gain.getTargetValue();
            if (g != 1.0f)
                for (int c = 0; c < channels; ++c)
                    juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), g, numSamples);
            return;
        }

        auto* const* data = buffer.getArrayOfWritePointers();

        for (int s = 0; s < numSamples; ++s)
        {
            const float g = gain.getNextValue();
            for (int c = 0; c < channels; ++c)
                data[c][s] *= g;
        }
    }

    // Whether the crossfade has settled on the processed signal, where it does nothing.
    inline bool settledOnProcessed (const juce::SmoothedValue<float>& mix) noexcept
    {
        return ! mix.isSmoothing() && mix.getTargetValue() <= 0.0f;
    }

    // Crossfades from the processed signal to the dry copy by the smoother's share.
    void applyBypassCrossfade (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& dry, juce::SmoothedValue<float>& mix,
                               int numSamples) noexcept
    {
        const int channels = buffer.getNumChannels();
        auto* const* wet = buffer.getArrayOfWritePointers();
        const auto* const* dryData = dry.getArrayOfReadPointers();

        for (int s = 0; s < numSamples; ++s)
        {
            const float b = mix.getNextValue();

            if (channels <= 0 || b <= 0.0f)
                continue;

            if (b >= 1.0f)
            {
                for (int c = 0; c < channels; ++c)
                    wet[c][s] = dryData[c][s];
            }
            else
            {
                for (int c = 0; c < channels; ++c)
                    wet[c][s] = wet[c][s] * (1.0f - b) + dryData[c][s] * b;
            }
        }
    }
} // namespace

void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (bypassFromHostCalls)
        hostBypass.store (0.0f, std::memory_order_relaxed);
    if (restoredValuesToReport.load (std::memory_order_relaxed))
        reportRestoredValues();
    processFrame (buffer);
}

// Once after a restore (VST3 only): every parameter tells the host its value. Off the
// message thread JUCE's wrapper queues such values and hands them to the host with the
// block's output changes, replacing whatever was queued before the restore. This is the
// path automation takes on this thread, with the same brief listener locks; it runs
// once per restore, never in a steady stream of blocks.
void Processor::reportRestoredValues()
{
    if (! restoredValuesToReport.exchange (false))
        return;

    for (auto* parameter : getParameters())
        parameter->setValueNotifyingHost (parameter->getValue());
}

void Processor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (! bypassFromHostCalls)
    {
        juce::AudioProcessor::processBlockBypassed (buffer, midi);
        return;
    }

    // The same frame, crossfading to the dry signal: the host's bypass is as smooth as ours.
    hostBypass.store (1.0f, std::memory_order_relaxed);
    processFrame (buffer);
}

void Processor::processFrame (juce::AudioBuffer<float>& buffer) noexcept
{
    const NoDenormalsInBlock noDenormals;

    const int channels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    for (int c = getTotalNumInputChannels(); c < channels; ++c)
        buffer.clear (c, 0, numSamples);

    if (numSamples == 0)
        return;

    if (dryBuffer.getNumSamples() < numSamples || dryBuffer.getNumChannels() < channels)
    {
        // The host sent more than it announced in prepareToPlay: the only allocation the frame makes.
        dryBuffer.setSize (std::max (channels, dryBuffer.getNumChannels()), std::max (numSamples, dryBuffer.getNumSamples()), false, true,
                           true);
        dryBuffer.clear();
    }

    retarget (outputGain, outputTrimGain.gainFor (outputTrimRaw->load()));
    retarget (inputGain, inputTrimGain.gainFor (inputTrimRaw->load()));
    retarget (bypassMix, bypassTarget (bypassSource->load()));

    if (! changesNothing (inputGain))
        applySmoothedGain (buffer, inputGain, numSamples);

    // Without latency the dry copy is this block's input and nothing earlier, so
    // while the crossfade stays settled on the processed signal it is not needed.
    const bool dryNeeded = dryPath.delaySamples > 0 || bypassMix.isSmoothing() || bypassMix.getTargetValue() > 0.0f;
    if (dryNeeded)
        dryPath.process (buffer, dryBuffer, numSamples);
    product->process (buffer, view);
    if (! changesNothing (outputGain))
        applySmoothedGain (buffer, outputGain, numSamples);
    if (! settledOnProcessed (bypassMix))
        applyBypassCrossfade (buffer, dryBuffer, bypassMix, numSamples);
}

// Editor ----------------------------------------------------------------------

juce::AudioProcessorEditor* Processor::createEditor()
{
    return new Editor (*this);
}

// Programs --------------------------------------------------------------------

int Processor::getNumPrograms()
{
    return std::max (1, static_cast<int> (presets.size()));
}

const juce::String Processor::getProgramName (int index)
{
    if (static_cast<unsigned> (index) >= presets.size())
        return {};

    const auto& preset = presets[static_cast<size_t> (index)];
    return preset.category.isEmpty() ? preset.name : preset.category + " / " + preset.name;
}

void Processor::setCurrentProgram (int index)
{
    if (static_cast<unsigned> (index) >= presets.size())
        return;

    currentProgram.exchange (index);
    forEachPresetValue (index, [] (juce::RangedAudioParameter& parameter, float value) { parameter.setValueNotifyingHost (value); });

    // Hosts expect this call-back on their UI thread, which is the message thread
    // whenever the editor is open. A host that sets the program from another thread
    // (a VST3 host through its "Program" parameter, an LV2 host loading a preset)
    // has made the change itself; calling it back from here would reach it on a
    // thread it does not expect, and could arrive after it has deleted the instance.
    if (juce::MessageManager::existsAndIsCurrentThread())
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

// State -----------------------------------------------------------------------

void Processor::getStateInformation (juce::MemoryBlock& destination)
{
    juce::ValueTree state (kStateType);
    state.setProperty ("schema", 1, nullptr);
    state.setProperty ("engine", info.engine, nullptr);
    state.setProperty ("version", info.version, nullptr);
    state.setProperty ("width", static_cast<int> (editorWidth.getValue()), nullptr);
    state.setProperty ("height", static_cast<int> (editorHeight.getValue()), nullptr);

    if (! presets.empty())
        state.setProperty ("program", currentProgram.load(), nullptr);

    auto savedParameters = parameters.copyState();
    saveLiveValues (savedParameters, parameters);
    state.appendChild (savedParameters, nullptr);
    writeNumbersAsText (state);

    if (auto xml = state.createXml())
        writeStateBlob (*xml, destination);
}

void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readStateBlob (data, sizeInBytes);
    if (xml == nullptr)
        return;

    const auto tree = juce::ValueTree::fromXml (*xml);

    if (tree.hasType (parameters.state.getType()))
    {
        currentProgram = 0;
        restoreParameters (tree);
        return;
    }

    if (! tree.hasType (kStateType))
        return;

    const int program = integerProperty (tree, "program", 0);
    currentProgram = static_cast<unsigned> (program) < static_cast<unsigned> (getNumPrograms()) ? program : 0;

    const auto savedParameters = tree.getChildWithName (parameters.state.getType());
    if (savedParameters.isValid())
        restoreParameters (savedParameters);

    if (tree.hasProperty ("width"))
        editorWidth = integerProperty (tree, "width", 0);

    if (tree.hasProperty ("height"))
        editorHeight = integerProperty (tree, "height", 0);
}

void Processor::restoreParameters (const juce::ValueTree& savedParameters)
{
    parameters.replaceState (parametersForRestore (savedParameters, getParameters()));
    setParametersExactly (*this, parameters);

    if (reportsValuesAfterRestore)
        restoredValuesToReport = true;
}

} // namespace zep
