#pragma once

#include <array>

/** The 4x view of a signal in which true (inter-sample) peaks are measured.

    Each input sample yields its own value, passed through exactly, and the three points between it
    and the next sample, each read by two fractional-delay FIRs (Kaiser-windowed sincs with the
    cutoff at the input's Nyquist frequency); the level is the largest magnitude of the seven.

    - The long reading (64 taps per point) stays within 0.01 dB of unity gain up to 22 kHz at 48 kHz,
      so tones near the top of the band read their real peak. A half-band up-sampler built for
      processing rolls that region off and reads it low.
    - The short reading (12 taps per point, the length of the ITU BS.1770 interpolator and of the
      meters that follow it) treats content close to Nyquist differently: on limited or clipped
      material it reads some points between samples up to 0.4 dB higher than the long one does.
      Compliance meters see those points, so ours must too.

    Taking the larger of the two, a limiter that detects with this view holds its ceiling under
    either reading, and a meter built on it never reads below a standard one.

    The view lags the input by a fixed whole number of samples (getLatencySamples()). The history lives
    in fixed storage: after prepare() nothing allocates, and any number of samples may be pushed at a
    time. One instance serves up to kMaxChannels channels, each with its own history.
*/
class TruePeakInterpolator
{
public:
    static constexpr int kMaxChannels = 8;
    static constexpr int kFactor = 4;
    static constexpr int kTapsPerPhase = 64;      // the long reading
    static constexpr int kShortTapsPerPhase = 12; // the short reading

    /** Computes the coefficients and clears the history. */
    void prepare();

    /** Forgets the signal so far, as if silence had gone before. */
    void reset() noexcept;

    /** Takes the next sample of `channel` and returns the level around the sample pushed
        getLatencySamples() steps ago: the largest magnitude at it and up to the next sample. */
    float push(int channel, float sample) noexcept;

    /** push() over `numSamples` samples of one channel; returns the largest level. */
    float pushBlock(int channel, const float* samples, int numSamples) noexcept;

    static constexpr int getLatencySamples() noexcept { return kTapsPerPhase / 2; }

private:
    // Lanes 0 to 3: the sample and the long reading's three points; lanes 4 to 7: the sample again and
    // the short reading's points. Per tap the eight weights sit side by side, so the sums run as
    // vector operations; the short reading's weights are zero outside its 12 taps.
    static constexpr int kLanes = 2 * kFactor;

    // Each channel's last kTapsPerPhase samples, written twice (at i and i + kTapsPerPhase) so the
    // newest window is always one contiguous run, oldest first.
    struct History
    {
        std::array<float, 2 * kTapsPerPhase> samples{};
        int next = 0;
    };

    void designReading(int firstLane, int tapsPerPhase, double kaiserBeta);

    std::array<std::array<float, kLanes>, kTapsPerPhase> coefficients{};
    std::array<History, kMaxChannels> histories{};
};
