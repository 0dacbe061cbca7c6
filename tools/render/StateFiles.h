#pragma once

// Saved states on disk, in the two forms a user meets: the host's binary state
// (what a host stores in its project) and the plain XML state document that a
// person can read and edit. Either form is handed to the processor as the host's
// state, so it goes through exactly the checks a host's state goes through.

#include "tools/render/OutputFile.h"
#include "tools/render/Status.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vrender
{

/** Reads a state file of either form into a state blob for setStateInformation. The
    XML document may hold a whole state (<ZEPSTATE>) or only the parameters
    (<PARAMETERS>). Parameters the processor does not know are ignored by it, and
    named in `warnings`. Values are read as the processor reads them (a comma as the
    decimal point, NaN and infinity as the default, any number limited to the range);
    what would be read differently from what it says is named in `warnings`, and a
    value that is not a number is refused. */
Status readStateFile (const juce::File& file, const juce::Array<juce::AudioProcessorParameter*>& parameters, juce::MemoryBlock& state,
                      juce::StringArray& warnings);

/** Whether a state written to this name is the XML document (a .xml name) rather than the host's blob. */
bool isXmlStateName (const juce::File& file);

/** Writes the processor's state into the pending file: the XML document, indented,
    for a .xml name; otherwise the host's blob, byte for byte. */
Status writeStateFile (juce::AudioProcessor& processor, const PendingFile& file);

} // namespace vrender
