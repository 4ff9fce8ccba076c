#pragma once

#include "analysis/TruePeakInterpolator.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** Inter-sample peak level (dBTP) from the 4x view of TruePeakInterpolator.

    The interpolator reads the host buffer in place, sample by sample, so a host block of any length
    is measured and nothing is allocated or copied on the audio thread. Other threads read only the
    published atomics and may call reset(), which the next process() call completes.
*/
class TruePeakMeter
{
public:
    static constexpr int kMaxChannels = TruePeakInterpolator::kMaxChannels;

    /** Prepares the interpolator for `numChannels` channels. The view does not depend on the rate, and
        blocks of any length are measured, so `sampleRate` and `maxBlock` only keep the call in line
        with the other meters. */
    void prepare(double sampleRate, int numChannels, int maxBlock);

    /** Measures the first `numChannels` channels of the buffer; does nothing before prepare(). */
    void process(const juce::AudioBuffer<float>& buffer) noexcept;

    /** Safe from any thread: clears the published values at once; the next process() call also
        clears the interpolator's memory of the signal before the reset. */
    void reset() noexcept;

    /** How many samples the interpolator lags its input (0 before preparation). */
    int getLatencySamples() const noexcept;

    std::atomic<float> hold{-120.0f};    // dBTP, the highest true peak since preparation or reset
    std::atomic<float> current{-120.0f}; // dBTP of the last block
    std::atomic<float> holdLinear{0.0f}; // the linear value behind `hold`

private:
    TruePeakInterpolator interpolator;
    bool prepared = false;
    int numChannels = 1;
    std::atomic<bool> resetRequested{false};
};
