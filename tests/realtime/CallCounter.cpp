/*
 * Replaces the heap functions and a set of locking, waiting and sleeping functions with
 * definitions in the test executable that bump per-thread counters and then forward to the C
 * library. Heap calls go straight to glibc's __libc_ entry points; the locking calls look up the
 * next definition with dlsym and RTLD_NEXT and cache it in a static pointer per function. A
 * thread-local flag gates the counting, and only CountingScope sets it: its constructor zeroes
 * both counters first and its destructor clears the flag. So only calls made on the scope's own
 * thread while it lives are counted, and counts() reads the counters as they stand.
 */
#include "CallCounter.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace
{
// Plain thread-locals in the executable: reading them never allocates.
thread_local bool counting = false;
// Counts every gated heap call, so an allocation and its release add two.
thread_local long allocations = 0;
thread_local long locks = 0;

inline void countAllocation() noexcept
{
    if (counting)
        ++allocations;
}

inline void countLock() noexcept
{
    if (counting)
        ++locks;
}

// The C library's version of a function this file replaces.
template <typename Function>
Function next (Function& cached, const char* name) noexcept
{
    // Looked up on the first call and kept in the caller's static pointer. RTLD_NEXT skips this
    // executable's own definition, so the forwarded call does not come back into the wrapper.
    if (cached == nullptr)
        cached = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
    return cached;
}
} // namespace

namespace realtime
{

CountingScope::CountingScope()
{
    // Both counters are zeroed before the flag goes on, so nothing from an earlier scope on this
    // thread shows up.
    allocations = 0;
    locks = 0;
    counting = true;
}

CountingScope::~CountingScope()
{
    // Only the flag is cleared; the counters keep their values, and later calls on this thread go
    // uncounted.
    counting = false;
}

CallCounts CountingScope::counts() const
{
    return { allocations, locks };
}

} // namespace realtime

extern "C"
{
    // glibc's own entry points, which never come back here.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    // Forwarding to the __libc_ entry points needs no lookup, so even the very first allocation
    // can be counted and served.
    void* malloc (size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        countAllocation();
        return __libc_realloc (pointer, size);
    }

    void free (void* pointer)
    {
        // free of a null pointer is not counted; every other release is.
        if (pointer != nullptr)
            countAllocation();
        __libc_free (pointer);
    }

    void* memalign (size_t alignment, size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        countAllocation();
        // Rejects an alignment that is not a power of two or is smaller than a pointer, returning
        // EINVAL without touching *result, but the call has already been counted. For example,
        // alignment 24 gives 24 & 23 = 16, which is nonzero, so it is rejected.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        *result = __libc_memalign (alignment, size);
        // A zero-size request reports success even if the pointer is null; otherwise a null
        // pointer means ENOMEM.
        return *result != nullptr || size == 0 ? 0 : ENOMEM;
    }

// Each expansion defines the named function with its own signature and a function-local cache of
// the real one. It counts before forwarding, so a trylock that fails or a timed wait that times
// out still adds one lock.
#define VANTREL_COUNTED_CALL(result, name, parameters, arguments)                                                                          \
    result name parameters                                                                                                                 \
    {                                                                                                                                      \
        static result (*original) parameters = nullptr;                                                                                    \
        countLock();                                                                                                                       \
        return next (original, #name) arguments;                                                                                           \
    }

    VANTREL_COUNTED_CALL (int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
    VANTREL_COUNTED_CALL (int, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
    VANTREL_COUNTED_CALL (int, pthread_mutex_timedlock, (pthread_mutex_t * m, const struct timespec* t), (m, t))
    VANTREL_COUNTED_CALL (int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
    VANTREL_COUNTED_CALL (int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
    VANTREL_COUNTED_CALL (int, pthread_spin_lock, (pthread_spinlock_t * l), (l))
    VANTREL_COUNTED_CALL (int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
    VANTREL_COUNTED_CALL (int, pthread_cond_timedwait, (pthread_cond_t * c, pthread_mutex_t* m, const struct timespec* t), (c, m, t))
    VANTREL_COUNTED_CALL (int, sem_wait, (sem_t * s), (s))
    VANTREL_COUNTED_CALL (int, sem_timedwait, (sem_t * s, const struct timespec* t), (s, t))
    VANTREL_COUNTED_CALL (int, sched_yield, (void), ())
    VANTREL_COUNTED_CALL (int, usleep, (useconds_t u), (u))
    VANTREL_COUNTED_CALL (int, nanosleep, (const struct timespec* t, struct timespec* r), (t, r))

#undef VANTREL_COUNTED_CALL
}
