#pragma once

// Counts heap calls (malloc and friends, and therefore new and delete) and
// locking or waiting calls (pthread mutexes, read-write and spin locks,
// condition variables, semaphores, yields and sleeps) made on the current
// thread while a CountingScope is alive. This executable's own definitions of
// those functions take precedence over the C library's and forward to it.

namespace realtime
{

struct CallCounts
{
    long allocations = 0;
    long locks = 0;
};

class CountingScope
{
public:
    CountingScope();
    ~CountingScope();

    CountingScope (const CountingScope&) = delete;
    CountingScope& operator= (const CountingScope&) = delete;

    CallCounts counts() const;
};

} // namespace realtime
