#include "RealtimeProbe.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <cstddef>
#include <ctime>
#include <pthread.h>

// Every heap allocation of the process ends in these C functions (operator new, JUCE's HeapBlock and
// FFTW's aligned allocations included), and every blocking lock ends in pthread_mutex_lock or a
// reader/writer lock, also inside a plug-in loaded at run time: the executable's definitions
// interpose the C library's for all shared objects. Each forwards to the C library's own entry.
extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void* __libc_memalign(size_t, size_t);
    void __libc_free(void*);
    int __nanosleep(const struct timespec*, struct timespec*);
    int __sched_yield();

    // Only versioned aliases of the lock entries are exported next to the public names.
    int kelvoRealMutexLock(pthread_mutex_t*);
    int kelvoRealRwlockRdlock(pthread_rwlock_t*);
    int kelvoRealRwlockWrlock(pthread_rwlock_t*);
}
__asm__(".symver kelvoRealMutexLock,__pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver kelvoRealRwlockRdlock,__pthread_rwlock_rdlock@GLIBC_2.2.5");
__asm__(".symver kelvoRealRwlockWrlock,__pthread_rwlock_wrlock@GLIBC_2.2.5");

namespace
{
struct ThreadCounts
{
    bool armed = false;
    bool tracing = false; // print a stack for every counted event (KELVO_PROBE_TRACE=1)
    long allocations = 0;
    long frees = 0;
    long blockingCalls = 0;
};

// Plain thread-local data in the executable needs no allocation to reach, so the hooks are safe to
// run before main and inside the allocator's own callers.
thread_local ThreadCounts counts;

/** Where a counted event came from, on stderr, for finding the culprit when a test fails. */
void traceEvent(const char* what) noexcept
{
    counts.armed = false; // the symbol lookup allocates
    void* frames[24];
    const int depth = backtrace(frames, 24);
    fprintf(stderr, "RealtimeProbe: %s\n", what);
    backtrace_symbols_fd(frames, depth, 2);
    counts.armed = true;
}

inline void noteAllocation() noexcept
{
    if (counts.armed)
    {
        ++counts.allocations;
        if (counts.tracing)
            traceEvent("allocation");
    }
}

inline void noteBlockingCall() noexcept
{
    if (counts.armed)
    {
        ++counts.blockingCalls;
        if (counts.tracing)
            traceEvent("blocking call");
    }
}
} // namespace

extern "C"
{
    void* malloc(size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc(size);
    }

    void* calloc(size_t count, size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }

    void* realloc(void* pointer, size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc(pointer, size);
    }

    void* memalign(size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** result, size_t alignment, size_t size) noexcept
    {
        if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        noteAllocation();
        void* pointer = __libc_memalign(alignment, size);
        if (pointer == nullptr)
            return ENOMEM;
        *result = pointer;
        return 0;
    }

    void free(void* pointer) noexcept
    {
        if (pointer != nullptr && counts.armed)
        {
            ++counts.frees;
            if (counts.tracing)
                traceEvent("free");
        }
        __libc_free(pointer);
    }

    int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
    {
        noteBlockingCall();
        return kelvoRealMutexLock(mutex);
    }

    int pthread_rwlock_rdlock(pthread_rwlock_t* lock) noexcept
    {
        noteBlockingCall();
        return kelvoRealRwlockRdlock(lock);
    }

    int pthread_rwlock_wrlock(pthread_rwlock_t* lock) noexcept
    {
        noteBlockingCall();
        return kelvoRealRwlockWrlock(lock);
    }

    int nanosleep(const struct timespec* duration, struct timespec* remaining)
    {
        noteBlockingCall();
        return __nanosleep(duration, remaining);
    }

    int sched_yield() noexcept
    {
        noteBlockingCall();
        return __sched_yield();
    }
}

RealtimeProbe::RealtimeProbe()
{
    const char* trace = std::getenv("KELVO_PROBE_TRACE");
    counts.tracing = trace != nullptr && trace[0] == '1';
    restart();
    counts.armed = true;
}

RealtimeProbe::~RealtimeProbe()
{
    counts.armed = false;
}

long RealtimeProbe::allocations() const noexcept
{
    return counts.allocations;
}

long RealtimeProbe::frees() const noexcept
{
    return counts.frees;
}

long RealtimeProbe::blockingCalls() const noexcept
{
    return counts.blockingCalls;
}

void RealtimeProbe::restart() noexcept
{
    counts.allocations = 0;
    counts.frees = 0;
    counts.blockingCalls = 0;
}

void RealtimeProbe::pause() noexcept
{
    counts.armed = false;
}

void RealtimeProbe::resume() noexcept
{
    counts.armed = true;
}
