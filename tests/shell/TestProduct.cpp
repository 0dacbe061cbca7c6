/*
 * Builds a zep::Processor around a product described by a TestProductConfig. makeProcessor parks a
 * pointer to the config and recorder in file-level variables only while the Processor is
 * constructed. The zep::productInfo and createProduct entry points at the end read those
 * variables, and fall back to defaults when nothing is pending. ConfiguredProduct keeps its own
 * copy of the config, answers the shell's calls from it, and counts prepare, process and reset
 * calls in the optional Recorder. The remaining helpers build parameter specs and set or read
 * parameters in their own units.
 */
#include "TestProduct.h"

namespace testing_products
{
namespace
{
    class ConfiguredProduct : public zep::Product
    {
    public:
        // The recorder is optional and not owned, so it must outlive the product when given.
        ConfiguredProduct (TestProductConfig c, Recorder* r) : config (std::move (c)), recorder (r) {}

        void declareParameters (std::vector<zep::ParamSpec>& specs) override
        {
            // Appends rather than replaces, so any specs already in the vector stay in front of
            // the configured ones.
            specs.insert (specs.end(), config.specs.begin(), config.specs.end());
        }

        void prepare (double rate, int blockSize, int channels) override
        {
            // With no recorder, prepare has no effect at all.
            if (recorder == nullptr)
                return;
            ++recorder->prepareCalls;
            recorder->preparedRate = rate;
            recorder->preparedBlockSize = blockSize;
            recorder->preparedChannels = channels;
        }

        void process (juce::AudioBuffer<float>& buffer, const zep::ParamView& view) override
        {
            if (recorder != nullptr)
            {
                ++recorder->processCalls;
                // Cleared on every call, so it holds only the last block's values, one per entry
                // of view.values, read back through view.get.
                recorder->lastViewValues.clear();
                for (int i = 0; i < static_cast<int> (view.values.size()); ++i)
                    recorder->lastViewValues.push_back (view.get (i));
            }

            // An empty processFn leaves the buffer as it came in.
            if (config.processFn)
                config.processFn (buffer, view);
        }

        void reset() override
        {
            if (recorder != nullptr)
                ++recorder->resetCalls;
        }

        int latencySamples() const override { return config.latency; }
        std::unique_ptr<zep::Panel> createPanel (zep::Context& context) override
        {
            // Without a panelFn, no panel is created.
            return config.panelFn ? config.panelFn (context) : nullptr;
        }

        std::vector<zep::Preset> factoryPresets() const override { return config.presets; }

    private:
        TestProductConfig config;
        Recorder* recorder;
    };

    // The processor asks these for its product while it is being constructed.
    TestProductConfig* pendingConfig = nullptr;
    Recorder* pendingRecorder = nullptr;
} // namespace

std::unique_ptr<zep::Processor> makeProcessor (TestProductConfig config, Recorder* recorder)
{
    // This points at the by-value parameter, which dies when the function returns, so both
    // pointers are cleared before returning.
    pendingConfig = &config;
    pendingRecorder = recorder;
    auto processor = std::make_unique<zep::Processor>();
    pendingConfig = nullptr;
    pendingRecorder = nullptr;
    return processor;
}

zep::ParamSpec floatSpec (const juce::String& id, float min, float max, float def, const juce::String& unit)
{
    zep::ParamSpec spec;
    spec.id = id;
    // The display name is the id upper-cased, e.g. "gain" becomes "GAIN".
    spec.name = id.toUpperCase();
    spec.kind = zep::ParamKind::Float;
    spec.min = min;
    spec.max = max;
    spec.defaultValue = def;
    spec.unit = unit;
    return spec;
}

zep::ParamSpec choiceSpec (const juce::String& id, juce::StringArray choices, int defaultIndex)
{
    zep::ParamSpec spec;
    spec.id = id;
    spec.name = id.toUpperCase();
    spec.kind = zep::ParamKind::Choice;
    spec.choices = std::move (choices);
    spec.defaultIndex = defaultIndex;
    return spec;
}

zep::ParamSpec boolSpec (const juce::String& id, bool defaultState)
{
    zep::ParamSpec spec;
    spec.id = id;
    spec.name = id.toUpperCase();
    spec.kind = zep::ParamKind::Bool;
    spec.defaultState = defaultState;
    return spec;
}

TestProductConfig passThroughProduct()
{
    TestProductConfig config;
    // Four parameters: gain from -24 to 24 dB defaulting to 0, mix from 0 to 1 defaulting to 1,
    // mode defaulting to index 1 ("B"), and on defaulting to true.
    config.specs = { floatSpec ("gain", -24.0f, 24.0f, 0.0f, "dB"), floatSpec ("mix", 0.0f, 1.0f, 1.0f, "%"),
                     choiceSpec ("mode", { "A", "B", "C" }, 1), boolSpec ("on", true) };
    config.info.name = "Test";
    config.info.version = "1.2.3";
    return config;
}

void setParam (zep::Processor& processor, const juce::String& id, float v)
{
    auto* parameter = processor.parameters.getParameter (id);
    jassert (parameter != nullptr);
    // The value is mapped into the parameter's normalised range first, because
    // setValueNotifyingHost takes a 0 to 1 value.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (v));
}

float value (zep::Processor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

} // namespace testing_products

// The shell's product entry points, answered from the pending test config.
namespace zep
{
ProductInfo productInfo()
{
    // Outside makeProcessor this returns a default-constructed ProductInfo.
    return testing_products::pendingConfig != nullptr ? testing_products::pendingConfig->info : ProductInfo {};
}

std::unique_ptr<Product> createProduct()
{
    using namespace testing_products;
    // The product receives a copy of the pending config, or an empty config with no specs, presets
    // or callbacks when none is pending.
    return std::make_unique<ConfiguredProduct> (pendingConfig != nullptr ? *pendingConfig : TestProductConfig {}, pendingRecorder);
}
} // namespace zep
