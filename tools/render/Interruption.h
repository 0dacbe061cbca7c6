#pragma once

// Ctrl-C and SIGTERM: the renderer stops at the next block, removes what it had
// not finished and exits with 128 + the signal's number (130, 143), as shells
// expect of an interrupted program. The handler only records the signal; the
// rendering loops ask for it after every block.

#include "tools/render/Status.h"

namespace vrender
{

/** Records SIGINT and SIGTERM instead of ending the program. */
void installInterruptionHandlers();

/** What the handler does (tests call it instead of sending a signal). */
void requestInterruption (int signalNumber) noexcept;

/** The signal that interrupted the run, or 0. */
int interruptionSignal() noexcept;

inline bool interrupted() noexcept
{
    return interruptionSignal() != 0;
}

/** Forgets a recorded signal (tests). */
void clearInterruption() noexcept;

/** The status an interrupted step ends with: exit code 128 + signal, message "interrupted (SIGINT)". */
Status interruptedStatus();

/** Whether a status is that of an interrupted step. */
bool isInterruption (const Status& status) noexcept;

} // namespace vrender
