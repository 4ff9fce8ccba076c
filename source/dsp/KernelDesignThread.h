#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

/**
    The job hand-off shared by the two background kernel designers: the thread sleeps on a
    condition variable until woken, and designs only when a rebuild was requested. A request
    that arrives during a design keeps its flag set and is picked up right after.

    Offline, and while the owner prepares, the calling thread designs itself (rebuildNow());
    designs never overlap, whichever thread runs them.

    A subclass implements design() and must call stop() in its own destructor, before the
    members design() uses go away.
*/
class KernelDesignThread : public juce::Thread
{
public:
    explicit KernelDesignThread(const juce::String& name) : juce::Thread(name) {}

    /** Sets the wake flag and notifies the thread; never waits (the audio thread calls it). */
    void wake();

    /** Sets the rebuild flag, then wakes the thread. */
    void requestRebuild();

    /** Exit flag, wake, join (at most 2 s). */
    void stop();

    /** Starts the thread at low priority and wakes it. */
    void start();

    /** Designs here at once, after waiting for a design the thread may be running, and clears any
        request: the kernel in use afterwards is the one designed here, never one the thread was
        asked for earlier. Blocks; call it offline or while no block runs (preparation). */
    void rebuildNow();

    /** While paused the thread starts no design; requests wait and run on resume. Designs made
        with rebuildNow() are not affected. Lets a test prove that nothing depends on the thread
        being quick. */
    void setPaused(bool shouldPause);

    bool isRebuildPending() const noexcept { return rebuild.load(); }

    /** True while no design is requested or running on the thread. */
    bool isIdle() const noexcept { return !rebuild.load() && !designing.load(); }

protected:
    /** Designs a kernel and delivers it; `inPlace` is true when the audio thread runs it offline
        and the kernel must take effect before this call returns. */
    virtual void design(bool inPlace) = 0;

    std::atomic<bool> rebuild{false};

private:
    void run() override;

    std::mutex mutex;
    std::condition_variable condition;
    std::atomic<bool> wakeFlag{false};
    std::atomic<bool> designing{false};
    std::atomic<bool> paused{false};
    std::mutex designMutex;
};
