/*
 * Builds and writes the --curve and --step pictures. For --curve, curveVariants turns
 * --curve-compare into one labelled Settings per curve: one per parameter value, one per factory
 * preset, or only the base settings. Each variant is measured with measureCurve and drawn into one
 * chart whose title names the comparison. --step measures one step response at the base settings.
 * Both pictures go through writePicture, which writes into a PendingFile and commits it only after
 * the PNG is written and no interruption is pending.
 */
#include "tools/render/Pictures.h"

#include "tools/render/CurvePlot.h"
#include "tools/render/Interruption.h"
#include "tools/render/LevelPlot.h"
#include "tools/render/Measurement.h"
#include "tools/render/ParameterText.h"
#include "tools/render/StepPlot.h"

#include "shell/NumberText.h"

namespace vrender
{
namespace
{
    // Finds the compared parameter by ID among the ranged parameters and adds one variant per
    // value, each being the base settings plus that parameter's normalised value. Values are read
    // in order, and the first unreadable one returns a usage message.
    Status parameterVariants (zep::Processor& processor, const CurveCompare& compare, const Settings& base,
                              std::vector<CurveVariant>& variants)
    {
        const auto prefix = "--curve-compare " + compare.argument + ": ";
        const auto& all = processor.getParameters();

        for (int index = 0; index < all.size(); ++index)
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (all[index]);
            if (parameter == nullptr || parameter->getParameterID() != compare.id)
                continue;

            auto values = compare.values;
            // Without listed values, a choice parameter compares all its choices and a bool
            // compares off and on. Any other parameter needs values, and the message suggests the
            // first form from describeForms, cut at " (" and with spaces removed.
            if (values.isEmpty())
            {
                if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
                    values = choice->choices;
                else if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
                    values = { "off", "on" };
                else
                    return Status::usage (prefix + "give the values to compare, e.g. " + compare.id + "="
                                          + describeForms (*parameter).upToFirstOccurrenceOf (" (", false, false).removeCharacters (" "));
            }

            const bool isRatio = compare.id == "ratio";
            for (const auto& text : values)
            {
                const auto reading = readParameterText (*parameter, text);
                if (! reading.ok)
                    return Status::usage (prefix + reading.error);

                // For ratio, a plain number gets ":1" (4 becomes "4:1") and other text is kept as
                // typed. Other parameters are labelled ID=TEXT, such as "fetInput=+6".
                CurveVariant variant { isRatio && text.containsOnly ("0123456789") ? text + ":1"
                                                                                   : (isRatio ? text : compare.id + "=" + text),
                                       base };
                // Added after the base values, so applySettings sets it last and it overrides any
                // --set of the same parameter.
                variant.settings.values.emplace_back (index, reading.normalised);
                variants.push_back (std::move (variant));
            }
            return Status::success();
        }

        // Reached only when no ranged parameter has the ID.
        const auto similar = similarParameterIds (all, compare.id);
        return Status::usage (prefix + "unknown parameter '" + compare.id + "'"
                              + (similar.isEmpty() ? juce::String ("; compare ratio, presets, or ID=VALUE,VALUE (see --list-params)")
                                                   : "; did you mean '" + similar.joinIntoString ("' or '") + "'?"));
    }

    Status presetVariants (zep::Processor& processor, const Options& options, const Settings& base, std::vector<CurveVariant>& variants)
    {
        // Each variant sets its own program, which would override --preset, so the two are refused
        // together.
        if (options.preset.isNotEmpty())
            return Status::usage ("--curve-compare presets and --preset cannot be combined: the comparison sets the preset");

        juce::Array<int> programs;
        if (options.compare.values.isEmpty())
        {
            for (int i = 0; i < processor.getNumPrograms(); ++i)
                programs.add (i);
        }
        else
        {
            for (const auto& wanted : options.compare.values)
            {
                int found = -1;
                // Matching ignores case, and when several programs match, the highest index wins
                // because the loop does not stop.
                for (int i = 0; i < processor.getNumPrograms(); ++i)
                    if (processor.getProgramName (i).equalsIgnoreCase (wanted))
                        found = i;
                if (found < 0)
                {
                    const auto close = similarProgramNames (processor, wanted);
                    return Status::usage ("--curve-compare " + options.compare.argument + ": no preset named '" + wanted + "'"
                                          + (close.isEmpty() ? juce::String (" (see --list-presets)")
                                                             : "; did you mean '" + close.joinIntoString ("' or '") + "'?"));
                }
                programs.add (found);
            }
        }

        // Each variant keeps the base values, so --set options still apply on top of each preset.
        for (int program : programs)
        {
            CurveVariant variant { processor.getProgramName (program), base };
            variant.settings.program = program;
            variants.push_back (std::move (variant));
        }
        return Status::success();
    }

    Status writePicture (const juce::Image& image, const juce::File& file, const juce::String& label)
    {
        // The output path is checked before anything is written. A PNG error or an interruption
        // returns before commit.
        if (auto status = checkOutputPath (file, label); ! status.ok())
            return status;

        PendingFile pending (file);
        if (auto status = writePng (image, pending); ! status.ok())
            return status;
        if (interrupted())
            return interruptedStatus();
        return pending.commit();
    }

    // What else was set when presets are compared (the preset itself is each curve's).
    juce::String presetComparisonExtras (const Options& options)
    {
        // Empty when nothing besides the preset was set; otherwise it reads like " (state
        // saved.xml, attack=5)".
        juce::StringArray parts;
        if (options.stateIn != juce::File())
            parts.add ("state " + options.stateIn.getFileName());
        for (const auto& setting : options.settings)
            parts.add (setting.argument);
        return parts.isEmpty() ? juce::String() : " (" + parts.joinIntoString (", ") + ")";
    }

    juce::String settingsTitle (const Settings& settings)
    {
        return "Vantrel: " + settings.description;
    }
} // namespace

Status curveVariants (zep::Processor& processor, const Options& options, const Settings& base, std::vector<CurveVariant>& variants)
{
    variants.clear();
    switch (options.compare.kind)
    {
        // Without a comparison, the single variant is labelled with the base description.
        case CurveCompare::Kind::none: variants.push_back ({ base.description, base }); return Status::success();
        case CurveCompare::Kind::parameter: return parameterVariants (processor, options.compare, base, variants);
        case CurveCompare::Kind::presets: return presetVariants (processor, options, base, variants);
    }
    return Status::success();
}

Status drawPictures (const Options& options, const Settings& settings)
{
    if (options.curve != juce::File())
    {
        std::vector<CurveVariant> variants;
        {
            // This processor only looks up parameters and programs for the variants; it is
            // destroyed before any measurement starts.
            zep::Processor processor;
            if (auto status = curveVariants (processor, options, settings, variants); ! status.ok())
                return status;
        }

        std::vector<CurveSeries> series;
        for (const auto& variant : variants)
            series.push_back ({ variant.label, measureCurve (variant.settings) });

        // The default title names the compared parameter, and the no-comparison and preset cases
        // replace it.
        auto title = settingsTitle (settings) + ", compared by " + options.compare.argument;
        if (options.compare.kind == CurveCompare::Kind::none)
            title = settingsTitle (settings);
        else if (options.compare.kind == CurveCompare::Kind::presets)
            title = "Vantrel: the factory presets compared" + presetComparisonExtras (options);
        const auto subtitle = juce::String ("Static curve: a steady 1 kHz sine at each level, measured after 0.6 s; "
                                            "output as the peak of a sine of equal power; 48 kHz, stereo");
        if (auto status = writePicture (drawCurveChart (series, title, subtitle), options.curve, "--curve"); ! status.ok())
            return status;
    }

    if (options.step != juce::File())
    {
        // The step levels come from the options, and the subtitle prints them with formatGeneral.
        StepSettings steps;
        steps.lowDb = options.stepLowDb;
        steps.highDb = options.stepHighDb;
        const auto response = measureStep (settings, steps);
        const auto subtitle = "A 1 kHz sine stepping from " + zep::formatGeneral (steps.lowDb) + " to " + zep::formatGeneral (steps.highDb)
            + " dBFS and back; the meter's gain reduction after every sample; 48 kHz, stereo";
        if (auto status = writePicture (drawStepChart (response, settingsTitle (settings), subtitle), options.step, "--step");
            ! status.ok())
            return status;
    }

    return Status::success();
}

} // namespace vrender
