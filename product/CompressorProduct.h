#pragma once

#include "product/ParameterIds.h"
#include "product/engine/FetCompressor.h"
#include "product/panel/PanelImageStore.h"
#include "shell/Product.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace client
{

/** The compressor: declares its seven parameters and thirteen presets, maps the
    parameter values to engine settings once per block, runs the engine in
    sub-blocks of at most 32 samples on at most two channels, and publishes the
    block's peak gain reduction for the panel's meter. */
class Product : public zep::Product
{
public:
    Product() = default;
    ~Product() override = default;

    void declareParameters (std::vector<zep::ParamSpec>& specs) override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void process (juce::AudioBuffer<float>& buffer, const zep::ParamView& view) override;
    void reset() override;
    int latencySamples() const override { return 0; }
    std::unique_ptr<zep::Panel> createPanel (zep::Context& context) override;
    std::vector<zep::Preset> factoryPresets() const override;

    /** Writes the engine's per-block settings from the parameter values (computed
        again only when a value or the sample rate changed since the last time). */
    void applySettings (const zep::ParamView& view) noexcept;

    /** Takes the published peak (exchange with 0). */
    float takeMeterPeak() noexcept override { return grPeakDb.exchange (0.0f); }

    /** Raises the published peak to `peakDb` if it is higher (compare-and-swap). */
    void publishMeterPeak (float peakDb) noexcept override;

    float lastBlockReductionDb() const noexcept override { return lastBlockPeakDb; }

    vt::FetCompressor engine;
    /** Largest applied reduction (dB) since the meter last took it with exchange(0). */
    std::atomic<float> grPeakDb { 0.0f };

    static constexpr int kSubBlock = 32;

    /** Keeps the process's decoded panel images while this instance exists, so
        that opening its editor again, or another instance's, decodes nothing. */
    std::shared_ptr<vt::PanelImageStore> panelImages = vt::PanelImageStore::acquire();

private:
    void computeSettings (const std::array<float, kNumParams>& values) noexcept;

    // What the engine's settings were last computed from: the bits of the values
    // as loaded and the sample rate (settingsRate 0: not computed since prepare).
    std::array<uint32_t, kNumParams> settingsBits {};
    // The last block's peak reduction: written and read on the audio thread only.
    float lastBlockPeakDb = 0.0f;
    double settingsRate = 0.0;
};

} // namespace client
