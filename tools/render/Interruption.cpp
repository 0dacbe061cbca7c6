#include "tools/render/Interruption.h"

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

    void recordSignal (int signalNumber)
    {
        requestInterruption (signalNumber);
    }
} // namespace

void installInterruptionHandlers()
{
    struct sigaction action
    {};
    action.sa_handler = recordSignal;
    sigemptyset (&action.sa_mask);
    // Every signal is recorded, none ends the program at once: a signal is often sent
    // twice (to the process and to its group, as `timeout` does), and the renderer
    // stops within a block anyway.
    action.sa_flags = SA_RESTART;
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}

void requestInterruption (int signalNumber) noexcept
{
    int none = 0;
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
    return { kExitSignalBase + signalNumber, "interrupted (" + name + ")" };
}

bool isInterruption (const Status& status) noexcept
{
    return status.exitCode > kExitSignalBase; // no other step ends with such a code
}

} // namespace vrender
