#include "dsp/KernelDesignThread.h"

void KernelDesignThread::wake()
{
    std::lock_guard<std::mutex> lock(mutex);
    wakeFlag = true;
    condition.notify_all();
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

void KernelDesignThread::designPendingNow()
{
    std::lock_guard<std::mutex> lock(designMutex);
    if (rebuild.exchange(false))
        design(true);
}

void KernelDesignThread::rebuildNow()
{
    rebuild = true;
    designPendingNow();
}

void KernelDesignThread::run()
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            condition.wait(lock, [this] { return wakeFlag.load(); });
            wakeFlag = false;
        }

        if (threadShouldExit())
            return;

        std::lock_guard<std::mutex> lock(designMutex);
        designing = true;
        if (rebuild.exchange(false))
            design(false);
        designing = false;
    }
}
