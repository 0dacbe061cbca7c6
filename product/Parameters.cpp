// The product's parameter declarations and factory presets.

#include "product/CompressorProduct.h"
#include "product/ParameterIds.h"
#include "product/Presets.h"

namespace client
{
namespace
{
    // Builds a continuous parameter from its range, default, unit and tooltip; any ParamSpec field
    // not set here keeps its own default.
    zep::ParamSpec floatParam (const char* id, const char* name, float min, float max, float def, const char* unit, const char* tooltip)
    {
        zep::ParamSpec spec;
        spec.id = id;
        spec.name = name;
        spec.kind = zep::ParamKind::Float;
        spec.min = min;
        spec.max = max;
        spec.defaultValue = def;
        spec.unit = unit;
        spec.tooltip = tooltip;
        return spec;
    }
} // namespace

// Appends to specs in the order of ParamIndex (kInput through kClean), which the parameter view's
// value order follows, so a new parameter must also be added to that enum in the same place.
void Product::declareParameters (std::vector<zep::ParamSpec>& specs)
{
    specs.push_back (
        floatParam (ParamID::input, "INPUT", -24.0f, 36.0f, 0.0f, "dB", "How hard you drive it. More input, more compression."));
    specs.push_back (floatParam (ParamID::output, "OUTPUT", -24.0f, 24.0f, 5.0f, "dB", "Make-up gain after the compressor."));
    // The 1 to 7 ranges of attack and release match the positions that attackSeconds and
    // releaseSeconds map, which clamp above 7 and read anything below 1 as 1.
    specs.push_back (floatParam (ParamID::attack, "ATTACK", 1.0f, 7.0f, 3.0f, "", "1 is slowest (800 us), 7 is fastest (20 us)."));
    specs.push_back (floatParam (ParamID::release, "RELEASE", 1.0f, 7.0f, 5.0f, "", "1 is slowest (1.1 s), 7 is fastest (50 ms)."));

    // Its value is a choice index from 0 to kRatioAll; computeSettings rounds it to nearest (ties
    // to even) and clamps it, so 3.5 reads as 4, "ALL", and picks the harder curve with a -23 dB
    // threshold.
    zep::ParamSpec ratio;
    ratio.id = ParamID::ratio;
    ratio.name = "RATIO";
    ratio.kind = zep::ParamKind::Choice;
    ratio.choices = juce::StringArray (kRatioLabels, kNumRatios);
    ratio.defaultIndex = 0;
    ratio.tooltip = "ALL is every ratio button in at once: harder, grabbier, dirtier.";
    specs.push_back (ratio);

    specs.push_back (floatParam (ParamID::mix, "MIX", 0.0f, 1.0f, 1.0f, "%", "Blend the dry signal back in for parallel compression."));

    // computeSettings reads a value above 0.5 as clean, so the default false keeps the colour
    // voicing with its grit and hiss.
    zep::ParamSpec clean;
    clean.id = ParamID::clean;
    clean.name = "CLEAN";
    clean.kind = zep::ParamKind::Bool;
    clean.defaultState = false;
    clean.tooltip = "The same compressor without the Vantrel colour: no low-end grit, no hiss.";
    specs.push_back (clean);
}

std::vector<zep::Preset> Product::factoryPresets() const
{
    std::vector<zep::Preset> presets;
    presets.reserve (vt::kNumPresets);

    // Each preset names all seven parameters, with the ratio index and the clean flag turned into
    // the floats the view carries (a true flag becomes 1, which reads as clean).
    for (const auto& entry : vt::kPresets)
    {
        zep::Preset preset;
        // A null category or name becomes an empty string.
        preset.category = entry.category != nullptr ? entry.category : "";
        preset.name = entry.name != nullptr ? entry.name : "";
        preset.values = { { ParamID::input, entry.inputDb },
                          { ParamID::output, entry.outputDb },
                          { ParamID::attack, entry.attack },
                          { ParamID::release, entry.release },
                          { ParamID::ratio, static_cast<float> (entry.ratioIndex) },
                          { ParamID::mix, entry.mix },
                          { ParamID::clean, entry.clean ? 1.0f : 0.0f } };
        presets.push_back (std::move (preset));
    }

    return presets;
}

} // namespace client
