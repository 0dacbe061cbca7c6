#pragma once

// A processor of the real product in a known, non-default state, and the
// invariants every restore must keep.

#include "shell/Processor.h"

#include <memory>

namespace fuzzing
{

class StateFixture
{
public:
    StateFixture();

    zep::Processor& processor() { return *instance; }

    /** Back to the known state: program 3, edited parameters, an 812 x 477 editor. */
    void reset();

    /** Every parameter, the program and the editor size, as text. */
    juce::String snapshot();

    /** Restores the blob and checks: a blob that is not a readable state, or whose
        root is neither "ZEPSTATE" nor "PARAMETERS", changes nothing; after any
        restore every parameter is finite and within its range, the program is a
        valid index, and saving and restoring again changes nothing. */
    void restoreAndCheck (const void* data, int size);

private:
    std::unique_ptr<zep::Processor> instance;
    juce::MemoryBlock known;
    juce::String knownSnapshot;
};

} // namespace fuzzing
