/*
 * Keeps one processor in a fixed, non-default state and checks what every restore into it must
 * keep. The constructor brings it to program 3, every parameter at normalised 0.3 and an 812 x 477
 * editor, then stores that state as the blob known and its text snapshot. restoreAndCheck calls
 * reset first, so each check starts from that same state. It then restores the given bytes and
 * expects either nothing changed (an unreadable blob or a wrong root) or values in range, a valid
 * program and a stable save and restore.
 */
#include "StateFixture.h"

#include "FuzzEnvironment.h"

#include "shell/StateBlob.h"

#include <cmath>

namespace fuzzing
{

StateFixture::StateFixture()
{
    initialiseJuce();
    instance = std::make_unique<zep::Processor>();

    instance->setCurrentProgram (3);
    for (auto* parameter : instance->getParameters())
        parameter->setValueNotifyingHost (0.3f);
    instance->editorWidth = 812;
    instance->editorHeight = 477;

    // Settle through one round trip: an on/off parameter set to 0.3 reads back as 0.
    juce::MemoryBlock edited;
    instance->getStateInformation (edited);
    instance->setStateInformation (edited.getData(), static_cast<int> (edited.getSize()));
    // known is taken only after the settling round trip, so restoring it gives back the same
    // snapshot, which reset requires exactly.
    instance->getStateInformation (known);
    knownSnapshot = snapshot();
}

void StateFixture::reset()
{
    instance->setStateInformation (known.getData(), static_cast<int> (known.getSize()));
    require (snapshot() == knownSnapshot, "the known state restores exactly");
}

// Gives text such as "0.3;0;...;3;812x477", compared as whole strings, so any change in a printed
// normalised value, the program or either editor dimension makes two snapshots differ.
juce::String StateFixture::snapshot()
{
    juce::String s;
    for (auto* parameter : instance->getParameters())
        s << parameter->getValue() << ";";
    s << instance->getCurrentProgram() << ";" << static_cast<int> (instance->editorWidth.getValue()) << "x"
      << static_cast<int> (instance->editorHeight.getValue());
    return s;
}

void StateFixture::restoreAndCheck (const void* data, int size)
{
    reset();

    const auto document = zep::readStateBlob (data, size);
    // A blob counts as readable only if it parses and its root is one of the two accepted names;
    // anything else must leave the known snapshot untouched.
    const bool readable = document != nullptr && (document->hasTagName ("ZEPSTATE") || document->hasTagName ("PARAMETERS"));

    instance->setStateInformation (data, size);

    if (! readable)
    {
        require (snapshot() == knownSnapshot, "a refused blob leaves parameters, program and editor size untouched");
        return;
    }

    for (auto* parameter : instance->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const float normalised = parameter->getValue();
        // Checks the host-side value; the next check looks at the live raw value against the
        // parameter's own range.
        require (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f, "host value within 0...1");

        const auto* raw = instance->parameters.getRawParameterValue (ranged->getParameterID());
        const auto& range = ranged->getNormalisableRange();
        require (std::isfinite (raw->load()) && raw->load() >= range.start && raw->load() <= range.end,
                 "live value finite and within the range");
    }

    const int program = instance->getCurrentProgram();
    require (program >= 0 && program < instance->getNumPrograms(), "program is a valid index");

    // What was restored saves and restores to itself.
    const auto restored = snapshot();
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    // Restoring what was just saved must reproduce the same snapshot, so a restored state is a
    // fixed point of save then restore.
    instance->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    require (snapshot() == restored, "a restored state saves and restores unchanged");

    juce::MemoryBlock savedAgain;
    instance->getStateInformation (savedAgain);
    // Byte comparison also catches a save whose output changes from one save to the next even when
    // the values compare equal.
    require (savedAgain == saved, "saving twice gives the same bytes");
}

} // namespace fuzzing
