#pragma once

/** Counts what the calling thread does that a real-time audio thread must not: heap allocations,
    frees, and calls that can put it to sleep (blocking mutex and reader/writer lock acquisitions,
    sleeps and yields). Try-locks are not counted: they never wait.

    The counters are thread-local and only run while a probe exists on that thread, so other threads
    (and tests without a probe) are unaffected. The interposed C library functions live in
    RealtimeProbe.cpp; link it into a test binary at most once.
*/
class RealtimeProbe
{
public:
    RealtimeProbe();
    ~RealtimeProbe();
    RealtimeProbe(const RealtimeProbe&) = delete;
    RealtimeProbe& operator=(const RealtimeProbe&) = delete;

    long allocations() const noexcept;
    long frees() const noexcept;
    long blockingCalls() const noexcept;

    /** Zeroes the counters, e.g. after a warm-up phase. */
    void restart() noexcept;

    /** Stops or resumes counting on this thread without losing the counts. */
    void pause() noexcept;
    void resume() noexcept;
};
