#pragma once

#include "dsp/PartitionedConvolver.h"

#include <juce_dsp/juce_dsp.h>

/**
    The convolution stage the two kernel designers feed: a PartitionedConvolver that starts on the
    identity kernel centred in the kernel length, so the stage is a pure delay of half the kernel
    until the first design arrives.

    Real time: a designer publishes its kernel from its own thread and the audio thread fades to
    it over 20 ms at the start of its next block, without waiting or allocating. Offline: the
    audio thread installs the kernel itself and it takes effect at once, exactly.
*/
class KernelConvolution
{
public:
    /** Allocates for kernels of kernelLength samples at the processing spec and installs the
        identity kernel. Call it while no block can run and no designer runs. */
    void prepare(const juce::dsp::ProcessSpec& spec, int kernelLength);

    /** Drops the input history and any kernel change in progress. */
    void reset() noexcept { engine.reset(); }

    /** From the designer thread: leaves a kernel for the real-time path. */
    void publish(const float* kernel, int length) noexcept { engine.publish(kernel, length); }

    /** From the audio thread, offline: installs a kernel at once. */
    void setKernelNow(const float* kernel, int length) noexcept { engine.setKernel(kernel, length); }

    /** Filters the first one or two channels in place. Offline blocks never take a published
        kernel: offline, kernels arrive through setKernelNow() only. */
    void process(float* const* channels, int numChannels, int numSamples, bool offline) noexcept
    {
        engine.process(channels, numChannels, numSamples, !offline);
    }

    /** Length of the kernel the stage runs now (0 before preparation). */
    int getCurrentIRSize() const noexcept { return engine.getCurrentKernelLength(); }
    bool hasPendingKernel() const noexcept { return engine.isChangingKernel(); }

private:
    PartitionedConvolver engine;
};
