#pragma once

#include "dsp/KernelConvolution.h"
#include "dsp/KernelDesignThread.h"
#include "dsp/KernelDesigners.h"

class EQProcessor;

/**
    The FIR stage of "Natural Phase" and "Linear Phase": designs a linear-phase kernel of the
    equaliser's composite magnitude and convolves the audio with it. configure() designs the kernel
    for the equaliser's current settings on the calling thread; later changes are designed on the
    stage's own low-priority thread ("KELVO-PhaseKernel"). The stage always delays by getLatency().

    configure() runs under the owner's engine lock with no block in flight; process() runs on the
    audio thread.
*/
class PhaseProcessor : public KernelDesignThread
{
public:
    enum FirMode
    {
        none = 0,
        natural,
        linear
    };

    PhaseProcessor();
    ~PhaseProcessor() override;

    void setEqualiser(EQProcessor* newEq) noexcept { eq = newEq; }

    /** Stops the thread, prepares the convolution for kernels of 2^order samples at the processing
        spec and, in an FIR mode, designs the kernel of the equaliser as it stands now (so its bands
        must already be on their settings) and starts the thread for later changes. */
    void configure(int newFirMode, int newOrder, const juce::dsp::ProcessSpec& newSpec);

    /** Convolves the first numChannels channels in place, if prepared and in an FIR mode. */
    void process(float* const* channels, int numChannels, int numSamples, bool offline) noexcept;

    int getFirMode() const noexcept { return firMode; }
    int getOrder() const noexcept { return order; }
    int getKernelLength() const noexcept { return 1 << order; }
    double getSampleRate() const noexcept { return sampleRate; }
    bool isPrepared() const noexcept { return prepared; }
    /** Kernel centre, in processing-rate samples. */
    int getLatency() const noexcept { return latency.load(); }
    /** Size of the kernel the real-time convolution runs now. */
    int getCurrentIRSize() const { return convolution.getCurrentIRSize(); }
    /** True while a design is requested, running, or waiting for the audio thread to pass it on. */
    bool hasKernelInFlight() const
    {
        return firMode != none && (!isIdle() || convolution.hasPendingKernel());
    }

private:
    void design(bool inPlace) override;

    KernelConvolution convolution;
    juce::dsp::ProcessSpec spec{48000.0, 512, 2};
    EQProcessor* eq = nullptr;
    int firMode = none;
    int order = 12;
    double sampleRate = 48000.0;
    bool prepared = false;
    std::atomic<int> latency{0};
    LinearPhaseKernelDesigner designer;
};
