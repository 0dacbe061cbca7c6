// The factory that every plug-in format wrapper calls to create an instance.

#include "shell/Processor.h"

namespace
{
// An LV2 host learns parameter values only from the plug-in's patch:Set
// messages. JUCE 7.0.5's LV2 wrapper sends one when a parameter changes, but
// does not answer a host's patch:Get, so a host would show every parameter at
// 0 until it moves. The LV2 instance therefore reports every value once when
// the wrapper prepares it (the wrapper is listening by then); the wrapper sends
// them with the first block.
class Lv2Processor final : public zep::Processor
{
public:
    void prepareToPlay (double sampleRate, int expectedBlockSize) override
    {
        zep::Processor::prepareToPlay (sampleRate, expectedBlockSize);

        for (auto* parameter : getParameters())
            parameter->sendValueChangedMessageToListeners (parameter->getValue());
    }
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    if (juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_LV2)
        return new Lv2Processor();

    return new zep::Processor();
}
