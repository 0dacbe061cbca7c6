#pragma once

#include "shell/DryPath.h"
#include "shell/ParameterLayout.h"
#include "shell/Product.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zep
{

/** A trim's gain for its raw dB value, computed again only when that value changes. */
struct DecibelGain
{
    float gainFor (float dB) noexcept;

    uint32_t lastBits = 0;
    bool known = false;
    float gain = 1.0f;
};

/** The host-facing audio processor. It owns the product and puts the shell's
    frame around it: the parameter tree with the shell's input trim, output trim
    and bypass, the latency-aligned dry path and crossfade, the saved state and
    the host programs. Products plug in through zep::productInfo and
    zep::createProduct. */
class Processor : public juce::AudioProcessor
{
public:
    /** Hosts a new product from zep::createProduct. */
    Processor();
    /** Hosts the given product (not null), for tools that keep a typed view of it. */
    explicit Processor (std::unique_ptr<Product> productToHost);
    ~Processor() override;

    // Audio lifecycle -------------------------------------------------------
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    void prepareToPlay (double sampleRate, int expectedBlockSize) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;

    // Identity and editor ---------------------------------------------------
    const juce::String getName() const override { return info.name; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    // Programs and state ----------------------------------------------------
    int getNumPrograms() override;
    int getCurrentProgram() override { return currentProgram.load(); }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Read by the editor and the preset picker -------------------------------
    // (the panel reads none of this: the editor hands it a Context with the
    // parameters, the info and the live bypass)
    juce::Value editorWidth;
    juce::Value editorHeight;
    const ProductInfo info;
    const std::unique_ptr<Product> product;
    std::vector<ParamSpec> specs;
    std::vector<Preset> presets;
    std::atomic<int> currentProgram { 0 };
    juce::AudioProcessorValueTreeState parameters;

    /** What selecting preset `index` sets, by the one rule every program change and
        the preset picker follow: visit (parameter, normalised) for each parameter of
        the product's own declarations, with the value of the preset's last pair for
        its ID, or its default when the preset lists none. Shell parameters, repeated
        IDs and declarations without a parameter are skipped. Returns false (visiting
        nothing) for an index outside the preset list. Allocates nothing, so that a
        host may change the program from its audio thread. */
    template <typename Visit>
    bool forEachPresetValue (int index, Visit&& visit)
    {
        if (static_cast<unsigned> (index) >= presets.size())
            return false;

        const auto& preset = presets[static_cast<size_t> (index)];

        for (size_t i = 0; i < specs.size(); ++i)
        {
            if (! ownsItsId (specs, i))
                continue;

            auto* parameter = parameters.getParameter (specs[i].id);
            if (parameter == nullptr)
                continue; // a declaration of no known kind has no parameter

            float value = parameter->getDefaultValue();

            for (const auto& [id, presetValue] : preset.values)
                if (id == specs[i].id)
                    value = parameter->convertTo0to1 (presetValue);

            visit (*parameter, value);
        }

        return true;
    }

    /** The live values handed to the product's process, in declaration order. */
    const ParamView& parameterView() const noexcept { return view; }

    /** The bypass the frame applies, 0 or 1: the "bypass" parameter's live value, or in
        LV2 the host's lv2:enabled port (which takes that parameter's place there). */
    const std::atomic<float>& liveBypass() const noexcept { return *bypassSource; }

private:
    juce::AudioProcessorValueTreeState::ParameterLayout buildLayout();
    ParamView buildView() const;
    void snapSmoothers() noexcept;
    void processFrame (juce::AudioBuffer<float>& buffer) noexcept;
    void reportRestoredValues();
    void restoreParameters (const juce::ValueTree& savedParameters);

    ParamView view;
    std::atomic<float>* const inputTrimRaw;
    std::atomic<float>* const outputTrimRaw;
    std::atomic<float>* const bypassRaw;
    juce::AudioProcessorParameter* const bypassParameter;
    // In LV2 the host's bypass is its lv2:enabled port, which takes the bypass
    // parameter's place: the processor names no bypass parameter there, and the LV2
    // entry calls processBlockBypassed while the host has the plug-in disabled.
    const bool bypassFromHostCalls;
    std::atomic<float> hostBypass { 0.0f };
    std::atomic<float>* const bypassSource; // hostBypass in LV2, else bypassRaw
    // JUCE's VST3 wrapper keeps the values a host-set program gave the parameters
    // queued for the host, and hides the changes a state restore makes. A host that
    // sets the remembered program and then restores the saved state (as DAWs do when
    // they reopen a project) would be told the program's values after the restore and
    // set them back: the first block after a restore reports the restored values.
    const bool reportsValuesAfterRestore;
    std::atomic<bool> restoredValuesToReport { false };
    DecibelGain inputTrimGain;
    DecibelGain outputTrimGain;
    juce::SmoothedValue<float> inputGain { 1.0f };
    juce::SmoothedValue<float> outputGain { 1.0f };
    juce::SmoothedValue<float> bypassMix { 0.0f };
    DryPath dryPath;
    juce::AudioBuffer<float> dryBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

} // namespace zep
