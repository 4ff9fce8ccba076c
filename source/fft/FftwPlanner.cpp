/*
 * Provides the single process-wide planner mutex, and creates and deletes JUCE FFTs only while
 * holding it.
 */
#include "fft/FftwPlanner.h"

std::mutex& fftwPlannerMutex() noexcept
{
    // A function-local static is constructed once, safely, on the first call from any thread.
    static std::mutex mutex;
    return mutex;
}

void JuceFftDeleter::operator()(juce::dsp::FFT* fft) const noexcept
{
    const std::lock_guard<std::mutex> lock(fftwPlannerMutex());
    delete fft;
}

JuceFft makeJuceFft(int order)
{
    const std::lock_guard<std::mutex> lock(fftwPlannerMutex());
    return JuceFft(new juce::dsp::FFT(order));
}
