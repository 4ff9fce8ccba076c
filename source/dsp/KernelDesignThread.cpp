#include "dsp/KernelDesignThread.h"

#include <chrono>

namespace
{
// Only matters in the rare case that a wake-up slips in between the thread checking its flag and
// starting to wait; see wake().
constexpr auto kMissedWakeRecovery = std::chrono::milliseconds(20);
} // namespace

void KernelDesignThread::wake()
{
    // The audio thread wakes the designer, so this must never wait for the mutex. When the designer
    // holds it (it is checking its flag), the flag is set and the notification sent without it; should
    // that notification arrive just before the designer starts waiting, its bounded wait still sees
    // the flag shortly after.
    wakeFlag = true;
    if (mutex.try_lock())
    {
        condition.notify_all();
        mutex.unlock();
    }
    else
    {
        condition.notify_all();
    }
}

void KernelDesignThread::requestRebuild()
{
    rebuild = true;
    wake();
}

void KernelDesignThread::stop()
{
    signalThreadShouldExit();
    wake();
    stopThread(2000);
}

void KernelDesignThread::start()
{
    startThread(juce::Thread::Priority::low);
    wake();
}

void KernelDesignThread::rebuildNow()
{
    // Unconditional: had this only set the flag and run a pending design, the thread could take the
    // flag first and publish its kernel to the real-time mailbox, which offline blocks never read.
    std::lock_guard<std::mutex> lock(designMutex);
    rebuild = false;
    design(true);
}

void KernelDesignThread::setPaused(bool shouldPause)
{
    paused = shouldPause;
    if (!shouldPause)
        wake();
}

void KernelDesignThread::run()
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            while (!wakeFlag.load())
                condition.wait_for(lock, kMissedWakeRecovery);
            wakeFlag = false;
        }

        if (threadShouldExit())
            return;
        if (paused.load())
            continue;

        std::lock_guard<std::mutex> lock(designMutex);
        designing = true;
        if (rebuild.exchange(false))
            design(false);
        designing = false;
    }
}
