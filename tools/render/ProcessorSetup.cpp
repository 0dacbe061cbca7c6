/*
 * Turns the --preset, --set, --at and --state options into a checked Settings on a processor, and
 * later applies those Settings to a processor. resolveSettings checks every argument before
 * reading the state file. It returns on the first error and leaves the caller's Settings
 * untouched. applySettings then restores the state, selects the program and sets each value in
 * order. The remaining functions suggest names for mistyped programs and build the program list
 * and parameter table text.
 */
#include "tools/render/ProcessorSetup.h"

#include "tools/render/ParameterText.h"
#include "tools/render/StateFiles.h"

namespace vrender
{
namespace
{
    // An exact name match comes first, so a program named "3" is found by name before index 3 is
    // tried. Only then is a string of up to six digits read as an index, which keeps getIntValue
    // within int range.
    Status resolveProgram (zep::Processor& processor, const juce::String& wanted, int& program)
    {
        const int count = processor.getNumPrograms();

        for (int i = 0; i < count; ++i)
            if (processor.getProgramName (i) == wanted)
            {
                program = i;
                return Status::success();
            }

        if (wanted.containsOnly ("0123456789") && wanted.length() <= 6)
        {
            const int index = wanted.getIntValue();
            // The index cannot be negative, because only digits reach this point.
            if (index < count)
            {
                program = index;
                return Status::success();
            }
            return Status::usage ("--preset " + wanted + ": no such program; the indexes are 0 to " + juce::String (count - 1)
                                  + " (see --list-presets)");
        }

        const auto close = similarProgramNames (processor, wanted);
        return Status::usage ("--preset '" + wanted + "': no such program"
                              + (close.isEmpty() ? juce::String (" (see --list-presets)") : "; did you mean '" + close[0] + "'?"));
    }

    // Finds the parameter and reads the value with its own text conversion. `prefix` names
    // the option in messages ("--set mix=50%: ").
    Status resolveValue (zep::Processor& processor, const ParameterSetting& setting, const juce::String& prefix, Settings& settings,
                         int& index, float& value)
    {
        const auto& all = processor.getParameters();

        for (int i = 0; i < all.size(); ++i)
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
            if (parameter == nullptr || parameter->getParameterID() != setting.id)
                continue;

            const auto reading = readParameterText (*parameter, setting.text);
            if (! reading.ok)
                return Status::usage (prefix + reading.error);
            // A warning is kept in the settings and the value is still used.
            if (reading.warning.isNotEmpty())
                settings.warnings.add (prefix + reading.warning);

            index = i;
            value = reading.normalised;
            return Status::success();
        }

        // Without a similar ID, the message lists every valid ranged ID instead.
        const auto similar = similarParameterIds (all, setting.id);
        if (! similar.isEmpty())
            return Status::usage (prefix + "unknown parameter '" + setting.id + "'; did you mean '" + similar.joinIntoString ("' or '")
                                  + "'?");

        juce::StringArray ids;
        for (auto* parameter : all)
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                ids.add (ranged->getParameterID());

        return Status::usage (prefix + "unknown parameter '" + setting.id + "'; valid IDs: " + ids.joinIntoString (", "));
    }
} // namespace

// Spaces are removed and case ignored on both sides, and the part after the last " / " is also
// compared, so "glue" and "Drums/Glue" both find "Drums / Glue".
juce::StringArray similarProgramNames (zep::Processor& processor, const juce::String& typed)
{
    const auto squeezed = typed.removeCharacters (" ");
    juce::StringArray close;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        const auto name = processor.getProgramName (i);
        const auto shortName = name.fromLastOccurrenceOf (" / ", false, false);
        if (name.removeCharacters (" ").equalsIgnoreCase (squeezed) || shortName.removeCharacters (" ").equalsIgnoreCase (squeezed))
            close.add (name);
    }
    return close;
}

Status resolveSettings (zep::Processor& processor, const Options& options, Settings& settings)
{
    // Built in a local so the caller's settings change only on success.
    Settings result;

    // Arguments first, files second: a mistyped value is reported before any file is read.
    if (options.preset.isNotEmpty())
        if (auto status = resolveProgram (processor, options.preset, result.program); ! status.ok())
            return status;

    for (const auto& setting : options.settings)
    {
        int index = 0;
        float value = 0.0f;
        if (auto status = resolveValue (processor, setting, "--set " + setting.argument + ": ", result, index, value); ! status.ok())
            return status;
        result.values.emplace_back (index, value);
    }

    for (const auto& timed : options.timedSettings)
    {
        // Time and argument come from the option; resolveValue fills in the index and value.
        TimedValue change { timed.time, 0, 0.0f, timed.argument };
        if (auto status = resolveValue (processor, timed.setting, "--at " + timed.argument + ": ", result, change.index, change.value);
            ! status.ok())
            return status;
        result.timedValues.push_back (change);
    }

    // The state file is read last, only after every argument has been checked.
    if (options.stateIn != juce::File())
        if (auto status = readStateFile (options.stateIn, processor.getParameters(), result.state, result.warnings); ! status.ok())
            return status;

    juce::StringArray parts;
    if (options.stateIn != juce::File())
        parts.add ("state " + options.stateIn.getFileName());
    // The description lists the state file, then the chosen program, then each --set and --at
    // argument. Without --preset, the current program is named only when no state file was given.
    if (result.program >= 0)
        parts.add (processor.getProgramName (result.program));
    else if (options.stateIn == juce::File())
        parts.add (processor.getProgramName (processor.getCurrentProgram()));
    for (const auto& setting : options.settings)
        parts.add (setting.argument);
    for (const auto& timed : options.timedSettings)
        parts.add ("at " + timed.argument);

    result.description = parts.joinIntoString (", ");
    settings = std::move (result);
    return Status::success();
}

void applySettings (zep::Processor& processor, const Settings& settings)
{
    // The order lets each step override the one before: state, then program, then values.
    if (settings.state.getSize() > 0)
        processor.setStateInformation (settings.state.getData(), static_cast<int> (settings.state.getSize()));

    if (settings.program >= 0)
        processor.setCurrentProgram (settings.program);

    const auto& parameters = processor.getParameters();
    // The indexes come from resolveValue on a processor of the same type and are used here without
    // a range check.
    for (const auto& [index, value] : settings.values)
        parameters[index]->setValueNotifyingHost (value);
}

bool isBypassed (zep::Processor& processor)
{
    auto* bypass = processor.getBypassParameter();
    // Bypass counts as engaged above 0.5 normalised; a processor without a bypass parameter is
    // never bypassed.
    return bypass != nullptr && bypass->getValue() > 0.5f;
}

juce::String describePrograms (zep::Processor& processor)
{
    juce::String text;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        text << juce::String (i).paddedLeft (' ', 2) << "  " << processor.getProgramName (i) << "\n";
    return text;
}

juce::String describeParameters (zep::Processor& processor)
{
    struct Row
    {
        juce::String id, name, range, fallback, forms, tooltip;
    };

    // The first row is the column header; its empty tooltip means no tooltip line follows it.
    std::vector<Row> rows { { "ID", "NAME", "RANGE", "DEFAULT", "--set ID=... ACCEPTS", {} } };

    for (auto* base : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
        if (parameter == nullptr)
            continue;

        juce::String tooltip;
        // When several specs share the ID, the last one's tooltip wins.
        for (const auto& spec : processor.specs)
            if (spec.id == parameter->getParameterID())
                tooltip = spec.tooltip;

        rows.push_back ({ parameter->getParameterID(), parameter->getName (64), describeRange (*parameter), describeDefault (*parameter),
                          describeForms (*parameter), tooltip });
    }

    // Only the first four columns are padded. The forms column is last, and trimEnd drops the
    // trailing spaces of rows without forms.
    int widths[4] = {};
    for (const auto& row : rows)
    {
        widths[0] = std::max (widths[0], row.id.length());
        widths[1] = std::max (widths[1], row.name.length());
        widths[2] = std::max (widths[2], row.range.length());
        widths[3] = std::max (widths[3], row.fallback.length());
    }

    juce::String text;
    for (const auto& row : rows)
    {
        const auto line = row.id.paddedRight (' ', widths[0] + 2) + row.name.paddedRight (' ', widths[1] + 2)
            + row.range.paddedRight (' ', widths[2] + 2) + row.fallback.paddedRight (' ', widths[3] + 2) + row.forms;
        text << line.trimEnd() << "\n";
        if (row.tooltip.isNotEmpty())
            text << juce::String().paddedRight (' ', widths[0] + 2) << row.tooltip << "\n";
    }

    text << "\nValues are written as the plug-in shows them: dB for levels, percent for mix, the\n"
            "ratio's button label. Settings apply in order: --state, --preset, then each --set.\n";
    return text;
}

} // namespace vrender
