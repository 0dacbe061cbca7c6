#pragma once

// Putting the processor into the state the command line asks for: a saved state,
// then a program, then the --set values in order. Everything is checked once,
// before anything is rendered, so a bad argument changes nothing; the checked
// settings then go onto every processor a render creates.

#include "tools/render/Options.h"
#include "tools/render/Status.h"

#include "shell/Processor.h"

#include <utility>
#include <vector>

namespace vrender
{

/** A checked --at: a host parameter index and normalised value from a moment on. */
struct TimedValue
{
    RenderTime time;
    int index = 0;
    float value = 0.0f;
    juce::String argument; // "TIME:ID=TEXT", for messages
};

/** The checked settings, ready to apply to any processor of this product. */
struct Settings
{
    juce::MemoryBlock state; // a state blob; empty for none
    int program = -1;        // -1: no --preset
    /** Host parameter index and normalised value, in the order given. */
    std::vector<std::pair<int, float>> values;
    /** The --at changes, in the order given; a render applies them as it reaches them. */
    std::vector<TimedValue> timedValues;
    /** "state saved.xml, Drums / Glue, attack=5": what the summaries print. */
    juce::String description;
    /** Things worth telling the user that do not stop the render. */
    juce::StringArray warnings;
};

/** Reads the --state file, looks up the --preset and reads each --set with the
    parameter's own text conversion, on the given (fresh) processor. */
Status resolveSettings (zep::Processor& processor, const Options& options, Settings& settings);

/** Applies the state (if any), the program, then the values, notifying the host as a host would.
    The --at changes are not applied here: a render applies them when it reaches their time. */
void applySettings (zep::Processor& processor, const Settings& settings);

/** Whether the processor's own bypass is engaged: its output is then the dry signal. */
bool isBypassed (zep::Processor& processor);

/** The program names a mistyped one probably meant: the same name in another case or
    with other spacing ("drums/glue" for "Drums / Glue"), or the one whose name part
    after the category it is ("Glue"). */
juce::StringArray similarProgramNames (zep::Processor& processor, const juce::String& typed);

/** One line per program: index and name. */
juce::String describePrograms (zep::Processor& processor);

/** A table of the host parameters: ID, name, range or choices, default, and the
    forms --set accepts, each product parameter followed by its tooltip. */
juce::String describeParameters (zep::Processor& processor);

} // namespace vrender
