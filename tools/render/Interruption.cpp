/*
 * Links the signal handler and the rendering loops through one atomic int. The handler stores the
 * signal, the loops read it, and interruptedStatus turns it into 128 plus its number.
 */
#include "tools/render/Interruption.h"

#include "tools/render/SystemCalls.h"

#include <atomic>
#include <csignal>

namespace vrender
{
namespace
{
    // Lock-free, so that the signal handler may store into it.
    std::atomic<int> recordedSignal { 0 };
    static_assert (std::atomic<int>::is_always_lock_free);

    constexpr int kExitSignalBase = 128;
} // namespace

void installInterruptionHandlers()
{
    system::installInterruptionHandler (requestInterruption);
}

void requestInterruption (int signalNumber) noexcept
{
    int none = 0;
    // Stores only while nothing is recorded, so the first signal wins and a second Ctrl-C leaves
    // the exit code as it was.
    recordedSignal.compare_exchange_strong (none, signalNumber);
}

int interruptionSignal() noexcept
{
    return recordedSignal.load();
}

void clearInterruption() noexcept
{
    recordedSignal.store (0);
}

Status interruptedStatus()
{
    const int signalNumber = interruptionSignal();
    const juce::String name = signalNumber == SIGINT ? "SIGINT"
        : signalNumber == SIGTERM                    ? "SIGTERM"
                                                     : "signal " + juce::String (signalNumber);
    // SIGINT, signal 2, gives 130.
    return { kExitSignalBase + signalNumber, "interrupted (" + name + ")" };
}

bool isInterruption (const Status& status) noexcept
{
    return status.exitCode > kExitSignalBase; // no other step ends with such a code
}

} // namespace vrender
