/*
 * Turns ParamSpec records into framework parameters and assembles the plug-in's layout.
 * buildParameterLayout adds the product's specs first, skipping any whose id is reserved for the
 * shell or already used by an earlier spec. It then appends the shell's input trim, output trim
 * and bypass. Float parameters get text conversions chosen by their unit string.
 */
#include "shell/ParameterLayout.h"

#include "shell/ValueText.h"

namespace zep
{

std::vector<ParamSpec> shellParameterSpecs()
{
    ParamSpec inputTrim;
    inputTrim.id = ShellParamID::inputTrimDb;
    inputTrim.name = "INPUT";
    inputTrim.kind = ParamKind::Float;
    inputTrim.min = -24.0f;
    inputTrim.max = 24.0f;
    inputTrim.defaultValue = 0.0f;
    inputTrim.unit = "dB";

    // Copies the input trim's kind, range, default and unit, so only the id and name differ.
    ParamSpec outputTrim = inputTrim;
    outputTrim.id = ShellParamID::outputTrimDb;
    outputTrim.name = "OUTPUT";

    ParamSpec bypass;
    bypass.id = ShellParamID::bypass;
    bypass.name = "BYPASS";
    bypass.kind = ParamKind::Bool;
    bypass.defaultState = false;

    return { inputTrim, outputTrim, bypass };
}

std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParamSpec& spec)
{
    const juce::ParameterID parameterId { spec.id, spec.versionHint };

    switch (spec.kind)
    {
        case ParamKind::Float:
        {
            // An interval of 0 makes the range continuous. The placeholder skew of 1 is replaced
            // by one that puts skewCentre at the middle of the range.
            juce::NormalisableRange<float> range { spec.min, spec.max, 0.0f, 1.0f, false };
            range.skew = skewForCentre (spec.min, spec.max, spec.skewCentre);

            auto attributes = juce::AudioParameterFloatAttributes().withLabel (spec.unit);

            // The unit string is the label shown by the host and also selects the conversions from
            // ValueText: decibels, percent as a fraction, or plain numbers.
            if (spec.unit == "dB")
                attributes = attributes.withStringFromValueFunction (
                                           [] (float v, int) {
                    return decibelsToText (v);
                }).withValueFromStringFunction ([] (const juce::String& t) { return textToDecibels (t); });
            else if (spec.unit == "%")
                attributes = attributes.withStringFromValueFunction (
                                           [] (float v, int) {
                    return fractionToPercentText (v);
                }).withValueFromStringFunction ([] (const juce::String& t) { return percentTextToFraction (t); });
            else // the framework's own conversions, without its locale and overflow
                attributes = attributes.withStringFromValueFunction (
                                           [] (float v, int length) {
                    return plainNumberText (v, length);
                }).withValueFromStringFunction ([] (const juce::String& t) { return textToPlainNumber (t); });

            return std::make_unique<juce::AudioParameterFloat> (parameterId, spec.name, range, spec.defaultValue, attributes);
        }

        case ParamKind::Choice:
            return std::make_unique<juce::AudioParameterChoice> (parameterId, spec.name, spec.choices, spec.defaultIndex);

        case ParamKind::Bool:
            // Only the text-to-value direction is replaced, so the framework's own on/off text is
            // kept for display.
            return std::make_unique<juce::AudioParameterBool> (
                parameterId, spec.name, spec.defaultState,
                juce::AudioParameterBoolAttributes().withValueFromStringFunction ([] (const juce::String& t) { return textToSwitch (t); }));
    }

    // Reached only for a kind outside the three handled cases. buildParameterLayout adds nothing
    // for such a product spec.
    return nullptr;
}

bool ownsItsId (const std::vector<ParamSpec>& productSpecs, size_t index)
{
    const auto& id = productSpecs[index].id;

    // Reserved ids belong to the shell parameters appended by buildParameterLayout.
    if (ShellParamID::isReserved (id))
        return false;

    // The first spec with a given id wins; with ids a, b, a, the spec at index 2 is skipped.
    for (size_t earlier = 0; earlier < index; ++earlier)
        if (productSpecs[earlier].id == id)
            return false;

    return true;
}

juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout (const std::vector<ParamSpec>& productSpecs)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (size_t i = 0; i < productSpecs.size(); ++i)
        if (ownsItsId (productSpecs, i))
            if (auto parameter = createParameter (productSpecs[i]))
                layout.add (std::move (parameter));

    // Shell parameters are added after every product parameter, so a product spec can never take
    // their ids.
    for (const auto& spec : shellParameterSpecs())
        layout.add (createParameter (spec));

    return layout;
}

} // namespace zep
