/*
 * Shared setup for fuzz targets: a JUCE GUI initialiser created on first call, and an invariant
 * check that prints and aborts.
 */
#include "FuzzEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>

namespace fuzzing
{

void initialiseJuce()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    (void) juce;
}

void require (bool condition, const char* message)
{
    if (condition)
        return;

    std::fprintf (stderr, "invariant broken: %s\n", message);
    std::abort();
}

} // namespace fuzzing
