#pragma once

#include "dsp/PartitionedConvolver.h"

#include <juce_dsp/juce_dsp.h>

/**
    The convolution stage the two kernel designers feed, with one engine per kind of processing.

    Real time: a juce::dsp::Convolution with a non-uniform head, which builds a newly loaded
    kernel on its own loader thread and cross-fades to it. That class must not be loaded and
    processed from different threads at once, so a designer only leaves its kernel in a one-slot
    hand-off and the audio thread passes it on at the start of its next block (without waiting
    and without allocating: the kernel's storage travels by move).

    Offline: a PartitionedConvolver that takes a kernel over exactly and at once, so a render
    never hears a stale or half-faded kernel.
*/
class KernelConvolution
{
public:
    explicit KernelConvolution(int headSize);

    /** Allocates both engines for kernels of kernelLength samples and installs the identity kernel
        (a unit impulse at kernelLength / 2) in both, synchronously: the stage delays by exactly
        kernelLength / 2 from the first block on. Call it while no block can run. */
    void prepare(const juce::dsp::ProcessSpec& spec, int kernelLength);

    /** Drops the real-time engine's history and any kernel still waiting in the hand-off. */
    void reset();

    /** From a designer thread: leaves a kernel for the real-time engine. A kernel not yet taken
        is replaced (and freed here, on the caller's thread). */
    void publish(juce::AudioBuffer<float>&& kernel);

    /** From the audio thread: installs a kernel in the offline engine at once. */
    void setKernelNow(const float* kernel, int length) noexcept;

    /** Filters the first numChannels channels in place; blocks longer than the prepared size are
        processed in prepared-size pieces. */
    void process(float* const* channels, int numChannels, int numSamples, bool offline) noexcept;

    /** Size of the kernel the real-time engine currently runs (0 before preparation). */
    int getCurrentIRSize() const { return convolution.getCurrentIRSize(); }
    bool hasPendingKernel() const;

private:
    void passPendingKernel() noexcept;

    juce::dsp::Convolution convolution;
    PartitionedConvolver exact;
    juce::dsp::ProcessSpec spec{48000.0, 512, 2};

    mutable juce::SpinLock pendingLock;
    juce::AudioBuffer<float> pending;
    bool hasPending = false;
};
