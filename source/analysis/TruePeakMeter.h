#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

/** Inter-sample peak level (dBTP) from a 4x up-sampled view of the signal.

    The up-sampler reads the host buffer in place, in chunks of at most the prepared block size, so a
    host block longer than announced is still measured and nothing is allocated or copied on the audio
    thread. Other threads read only the published atomics and may call reset(), which the next
    process() call completes.
*/
class TruePeakMeter
{
public:
    static constexpr int kMaxChannels = 8;

    /** Allocates the up-sampler for `numChannels` channels and blocks of up to `maxBlock` samples. */
    void prepare(double sampleRate, int numChannels, int maxBlock);

    /** Measures the first `numChannels` channels of the buffer; does nothing before prepare(). */
    void process(const juce::AudioBuffer<float>& buffer) noexcept;

    /** Safe from any thread: clears the published values at once; the next process() call also
        clears the up-sampler's memory of the signal before the reset. */
    void reset() noexcept;

    /** How many samples the up-sampler lags its input (0 before preparation). */
    int getLatencySamples() const noexcept;

    std::atomic<float> hold{-120.0f};    // dBTP, the highest true peak since preparation or reset
    std::atomic<float> current{-120.0f}; // dBTP of the last block
    std::atomic<float> holdLinear{0.0f}; // the linear value behind `hold`

private:
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    int numChannels = 1;
    int maxBlockSize = 0;
    std::atomic<bool> resetRequested{false};
};
