#pragma once

#include "dsp/KernelConvolution.h"
#include "dsp/KernelDesignThread.h"
#include "dsp/KernelDesigners.h"

class EQProcessor;

/**
    "Phase Fix": after the zero-latency cascades, convolves the signal with an all-pass kernel
    whose phase is the negative of the equaliser's, and blends it with an equally delayed copy of
    the uncorrected signal, so the amount is a clean cross-blend. setUp() designs the correction
    for the equaliser's current settings; later changes are designed on the "KELVO-PhaseFix" thread.

    setUp() and tearDown() run under the owner's engine lock with no block in flight; the
    setters and process() run on the audio thread.
*/
class PhaseFix : public KernelDesignThread
{
public:
    PhaseFix();
    ~PhaseFix() override;

    void setEqualiser(EQProcessor* newEq) noexcept { eq = newEq; }

    /** Prepares the stage for oversampling order `osOrder` at processing rate fs: kernel length
        2^(10 + min(osOrder, 4)), cleared dry delay, the correction of the equaliser's current
        settings designed here (its bands must already be on them); then starts the designer. */
    void setUp(int osOrder, double fs, int maxProcessingBlock, int numChannels);

    /** Stops the designer and releases the stage's buffers, if it was set up. */
    void tearDown();

    void setAmount(float newAmount) noexcept { amount = juce::jlimit(0.0f, 1.0f, newAmount); }
    /** Stores the mode (clamped to 0 ... 2) and returns the previous one. */
    int exchangeMode(int newMode) noexcept { return mode.exchange(juce::jlimit(0, 2, newMode)); }

    /** Corrects the block in place; does nothing unless set up. */
    void process(juce::AudioBuffer<float>& buffer, bool offline = false) noexcept;

    bool isActive() const noexcept { return active; }
    float getAmount() const noexcept { return amount; }
    int getMode() const noexcept { return mode.load(); }
    int getKernelLength() const noexcept { return 1 << order; }
    /** Delay of both paths, in processing-rate samples (0 while inactive). */
    int getLatency() const noexcept { return active ? latency : 0; }
    int getCurrentIRSize() const { return convolution.getCurrentIRSize(); }
    /** True while a design is requested, running, or waiting for the audio thread to pass it on. */
    bool hasKernelInFlight() const { return active && (!isIdle() || convolution.hasPendingKernel()); }

private:
    void design(bool inPlace) override;
    void processPiece(float* const* channels, int numChannels, int start, int n, bool offline) noexcept;

    KernelConvolution convolution;
    juce::dsp::ProcessSpec spec{48000.0, 512, 2};
    EQProcessor* eq = nullptr;
    int order = 10;
    double sampleRate = 48000.0;
    bool active = false;
    juce::AudioBuffer<float> dryDelay;
    int writeIndex = 0;
    int delayLength = 0;
    juce::AudioBuffer<float> wet;
    float amount = 0.5f;
    std::atomic<int> mode{AllPassKernelDesigner::balanced};
    int latency = 0;
    AllPassKernelDesigner designer;
};
