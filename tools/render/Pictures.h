#pragma once

// The pictures command: --curve (with --curve-compare) and --step, measured on the
// processor at the settings the command line gives, written as PNG files.

#include "tools/render/Options.h"
#include "tools/render/ProcessorSetup.h"

#include <vector>

namespace vrender
{

/** One setting of a comparison: the base settings plus one value or one preset. */
struct CurveVariant
{
    juce::String label; // "4:1", "fetInput=+6", "Drums / Glue"
    Settings settings;
};

/** The curves --curve-compare asks for (one unnamed variant without it). */
Status curveVariants (zep::Processor& processor, const Options& options, const Settings& base, std::vector<CurveVariant>& variants);

/** Measures and writes --curve and --step (each replaced only when complete). */
Status drawPictures (const Options& options, const Settings& settings);

} // namespace vrender
