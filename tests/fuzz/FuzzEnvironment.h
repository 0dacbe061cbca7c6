#pragma once

// What every fuzz target needs before its first input, and how it reports a
// broken invariant (as a crash, which libFuzzer records with the input).

namespace fuzzing
{

/** Sets up JUCE's message manager once; it is never torn down (a static one
    would be destroyed at exit, after libFuzzer's own shutdown). */
void initialiseJuce();

/** Prints the message and aborts when `condition` is false. */
void require (bool condition, const char* message);

} // namespace fuzzing
