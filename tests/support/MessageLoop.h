#pragma once

// Driving JUCE's message loop from a test on the message thread (timers, async
// updates, window events), and waiting for a condition with a deadline instead of
// sleeping for a time that is long enough on one machine and too short on another.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace testing_support
{

/** How long a wait gives a condition that normally holds within milliseconds: long
    enough for a loaded machine, short enough that a condition that never comes
    fails the test instead of hanging it. */
inline constexpr std::chrono::milliseconds kPatience { 10000 };

/** Dispatches messages until `condition` holds (checked before each), for at most
    `timeout`. The result fails, naming `what`, when the time ran out. */
::testing::AssertionResult pumpUntil (const std::function<bool()>& condition, const std::string& what,
                                      std::chrono::milliseconds timeout = kPatience);

/** Dispatches every message already waiting, and those they post in turn, until the
    queue is empty: after it, nothing an earlier action queued is still to come. */
::testing::AssertionResult pumpUntilIdle (std::chrono::milliseconds timeout = kPatience);

/** Dispatches messages for `duration`, however many arrive: for letting the message
    thread run beside another thread, not for waiting on a result. */
void pumpFor (std::chrono::milliseconds duration);

/** Waits without dispatching messages (for another thread's progress) until
    `condition` holds, for at most `timeout`; fails naming `what` when it ran out. */
::testing::AssertionResult waitUntil (const std::function<bool()>& condition, const std::string& what,
                                      std::chrono::milliseconds timeout = kPatience);

} // namespace testing_support
