#pragma once

#include "fft/FftwPlanner.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

/** `SpectrumAnalyzer`: smoothed and peak magnitude spectra (dB per bin) of the mono sum of a stream, for drawing.

    A 4096-point Hann-windowed FFT runs on the audio thread every 1024 samples (75 % overlap); bin k
    stands for k * sampleRate / 4096 Hz. The audio thread publishes each bin as a relaxed atomic, so
    the editor reads without a lock and without a data race; a frame read while it is being written
    mixes two frames bin by bin, which only affects what is drawn.
*/
class SpectrumAnalyzer
{
public:
    static constexpr int kFftOrder = 12;
    static constexpr int kFftSize = 1 << kFftOrder;
    static constexpr int kNumBins = kFftSize / 2;
    static constexpr int kHopSize = 1024;

    SpectrumAnalyzer();

    void prepare(double sampleRate) noexcept;

    /** Appends the buffer's mono sum and updates the spectra whenever a hop completes. */
    void pushSamples(const juce::AudioBuffer<float>& buffer) noexcept;

    /** Copies of the published spectra, for the editor (any thread). */
    std::array<float, kNumBins> getSmoothedSpectrum() const noexcept { return copy(smoothed); }
    std::array<float, kNumBins> getPeakSpectrum() const noexcept { return copy(peak); }
    double getSampleRate() const noexcept { return sampleRate.load(); }

    /** While frozen nothing is taken in and both spectra stay as they are. */
    void setFrozen(bool shouldFreeze) noexcept { frozen.store(shouldFreeze); }
    bool isFrozen() const noexcept { return frozen.load(); }

    /** Ballistics from 0 (slow, smooth) to 1 (fast); 0.5 unless changed. */
    void setSpeed(float newSpeed) noexcept { speed.store(juce::jlimit(0.0f, 1.0f, newSpeed)); }

private:
    using PublishedSpectrum = std::array<std::atomic<float>, kNumBins>;

    void transform() noexcept;
    static void fill(PublishedSpectrum& spectrum, float value) noexcept;
    static std::array<float, kNumBins> copy(const PublishedSpectrum& spectrum) noexcept;

    std::atomic<double> sampleRate{44100.0};
    JuceFft fft = makeJuceFft(kFftOrder); // planned under the process-wide FFTW lock
    std::array<float, kFftSize> window{};
    std::array<float, kFftSize> fifo{};
    int writePosition = 0;
    int hopCounter = 0;
    // Complex out-of-place transforms: with FFTW, JUCE's in-place real-only transform allocates a
    // scratch array on every call, which the audio thread must not do.
    std::array<juce::dsp::Complex<float>, kFftSize> timeData{};
    std::array<juce::dsp::Complex<float>, kFftSize> frequencyData{};
    PublishedSpectrum smoothed;
    PublishedSpectrum peak;
    std::atomic<float> speed{0.5f};
    std::atomic<bool> frozen{false};
    bool peakHold = true;
};
