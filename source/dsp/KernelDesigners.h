#pragma once

#include "fft/FftwPlanner.h"

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <memory>
#include <vector>

class EQProcessor;

/** Shared workspace of the two kernel designs: one inverse complex FFT of the kernel's order.
    prepare() allocates; design() does not, so it may also run on the audio thread offline. */
class KernelDesignWorkspace
{
public:
    void prepare(int newOrder);
    int getOrder() const noexcept { return order; }
    int getLength() const noexcept { return 1 << order; }
    bool isPrepared() const noexcept { return fft != nullptr; }
    const std::vector<float>& getKernel() const noexcept { return kernel; }

protected:
    /** Transforms `spectrum` to `timeDomain` (normalised inverse). */
    void inverseTransform() noexcept;

    int order = 0;
    JuceFft fft; // planned under the process-wide FFTW lock: designers prepare alongside convolvers
    std::vector<std::complex<float>> spectrum, timeDomain;
    std::vector<float> kernel;
};

/** Linear-phase FIR of the equaliser's composite magnitude: zero-phase spectrum, centred and
    shaped by a symmetric Hann window. Both FIR modes use it; they differ only in length. */
class LinearPhaseKernelDesigner : public KernelDesignWorkspace
{
public:
    const std::vector<float>& design(const EQProcessor& eq, double sampleRate) noexcept;
};

/** All-pass FIR whose phase undoes the equaliser's composite phase ("Safe" leaves the lows alone),
    centred, with its edges tapered over a tenth of the length. */
class AllPassKernelDesigner : public KernelDesignWorkspace
{
public:
    enum Mode
    {
        safe = 0,
        balanced,
        strong
    };

    const std::vector<float>& design(const EQProcessor& eq, double sampleRate, int mode) noexcept;
};
