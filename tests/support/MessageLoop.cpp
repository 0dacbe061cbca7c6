#include "MessageLoop.h"

#include <juce_events/juce_events.h>

#include <thread>

// One step of JUCE's message loop, dispatching at most one pending event; with
// `true` it returns false at once when nothing is waiting. JUCE exports it without
// a header. MessageManager::runDispatchLoopUntil is the public way, but exists only
// where modal loops are permitted, which the plug-in's build of JUCE does not allow.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace testing_support
{
namespace
{
    using Clock = std::chrono::steady_clock;

    ::testing::AssertionResult timedOut (const std::string& what, std::chrono::milliseconds timeout)
    {
        return ::testing::AssertionFailure() << "waited " << timeout.count() << " ms in vain for: " << what;
    }

    /** Dispatches one waiting message, or else sleeps a moment; false when none was waiting. */
    bool dispatchOneOrRest()
    {
        if (juce::dispatchNextMessageOnSystemQueue (true))
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return false;
    }
} // namespace

::testing::AssertionResult pumpUntil (const std::function<bool()>& condition, const std::string& what, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (! condition())
    {
        if (Clock::now() >= deadline)
            return timedOut (what, timeout);
        dispatchOneOrRest();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult pumpUntilIdle (std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (juce::dispatchNextMessageOnSystemQueue (true))
        if (Clock::now() >= deadline)
            return timedOut ("an empty message queue (it kept filling)", timeout);
    return ::testing::AssertionSuccess();
}

void pumpFor (std::chrono::milliseconds duration)
{
    const auto end = Clock::now() + duration;
    while (Clock::now() < end)
        dispatchOneOrRest();
}

::testing::AssertionResult waitUntil (const std::function<bool()>& condition, const std::string& what, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (! condition())
    {
        if (Clock::now() >= deadline)
            return timedOut (what, timeout);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return ::testing::AssertionSuccess();
}

} // namespace testing_support
