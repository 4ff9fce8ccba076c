#include "dsp/KernelConvolution.h"

KernelConvolution::KernelConvolution(int headSize) : convolution(juce::dsp::Convolution::NonUniform{headSize})
{
}

void KernelConvolution::prepare(const juce::dsp::ProcessSpec& newSpec, int kernelLength)
{
    spec = newSpec;

    juce::AudioBuffer<float> identity(1, kernelLength);
    identity.clear();
    identity.setSample(0, kernelLength / 2, 1.0f);

    convolution.reset();
    // Loading before preparing matters: prepare() runs the loader's queued jobs and builds its
    // engine from the latest kernel on this thread, so the identity is in place at once instead
    // of after the loader thread's next poll and a cross-fade from whatever kernel came before.
    convolution.loadImpulseResponse(juce::AudioBuffer<float>(identity), spec.sampleRate,
                                    juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                    juce::dsp::Convolution::Normalise::no);
    convolution.prepare(spec);

    exact.prepare((int)spec.numChannels, kernelLength, (int)spec.maximumBlockSize);
    exact.setKernel(identity.getReadPointer(0), kernelLength);

    juce::AudioBuffer<float> stale;
    {
        const juce::SpinLock::ScopedLockType lock(pendingLock);
        std::swap(stale, pending);
        hasPending = false;
    }
}

void KernelConvolution::reset()
{
    convolution.reset();
    exact.reset();

    juce::AudioBuffer<float> stale;
    const juce::SpinLock::ScopedLockType lock(pendingLock);
    std::swap(stale, pending);
    hasPending = false;
}

void KernelConvolution::publish(juce::AudioBuffer<float>&& kernel)
{
    juce::AudioBuffer<float> replaced(std::move(kernel));
    {
        const juce::SpinLock::ScopedLockType lock(pendingLock);
        std::swap(replaced, pending);
        hasPending = true;
    }
    // `replaced` now holds the kernel nobody took, freed on this thread.
}

bool KernelConvolution::hasPendingKernel() const
{
    const juce::SpinLock::ScopedLockType lock(pendingLock);
    return hasPending;
}

void KernelConvolution::setKernelNow(const float* kernel, int length) noexcept
{
    exact.setKernel(kernel, length);
}

void KernelConvolution::passPendingKernel() noexcept
{
    const juce::SpinLock::ScopedTryLockType lock(pendingLock);
    if (!lock.isLocked() || !hasPending)
        return;

    hasPending = false;
    // Moved all the way into the loader's job: nothing is allocated or freed on this thread.
    convolution.loadImpulseResponse(std::move(pending), spec.sampleRate, juce::dsp::Convolution::Stereo::no,
                                    juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
}

void KernelConvolution::process(float* const* channels, int numChannels, int numSamples,
                                bool offline) noexcept
{
    if (numChannels < 1 || numSamples < 1)
        return;

    if (offline)
    {
        exact.process(channels, numChannels, numSamples);
        return;
    }

    passPendingKernel();

    const int maxBlock = (int)spec.maximumBlockSize;
    const int used = juce::jmin(numChannels, (int)spec.numChannels, 2);
    for (int start = 0; start < numSamples; start += maxBlock)
    {
        const int n = juce::jmin(maxBlock, numSamples - start);
        juce::dsp::AudioBlock<float> block(channels, (size_t)used, (size_t)start, (size_t)n);
        convolution.process(juce::dsp::ProcessContextReplacing<float>(block));
    }
}
