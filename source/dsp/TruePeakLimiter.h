#pragma once

#include "analysis/TruePeakInterpolator.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** A look-ahead limiter that keeps the true (inter-sample) peak of its output at or below a ceiling.

    Detector: the same 4x interpolator as TruePeakMeter, so the limiter holds the inter-sample peaks
    where the meter will measure them; each input sample asks for the gain that brings the loudest of
    its four interpolated points (over all channels, one gain for all so the image stays put) down to
    the ceiling.

    Gain path: a running minimum over the look-ahead window holds every request long enough for the
    attack to reach it; a one-pole release lets the gain recover; two box averages of half the
    look-ahead each turn the held steps into S-shaped ramps that arrive at the requested gain exactly
    at the peak they answer. The audio is delayed by the same amount (getLatencySamples()), so a caller
    that drops that many samples from the start gets output lined up with its input.

    Where no request falls below unity the gain stays exactly 1: the audio passes bit for bit.
    process() allocates nothing and takes no locks; prepare() allocates.
*/
class TruePeakLimiter
{
public:
    static constexpr int kMaxChannels = TruePeakInterpolator::kMaxChannels;

    struct Settings
    {
        float ceilingDbtp = -1.0f;
        double lookAheadMs = 2.0; // also the attack: the gain ramps over this time
        double releaseMs = 100.0; // time constant of the recovery
    };

    void prepare(double sampleRate, int numChannels, int maxBlock, const Settings& settings);

    /** Clears the delay lines and the gain path; the statistics start again too. */
    void reset() noexcept;

    /** Limits the first `numChannels` channels in place, delayed by getLatencySamples(). */
    void process(juce::AudioBuffer<float>& buffer) noexcept;

    int getLatencySamples() const noexcept { return latency; }

    /** Largest gain reduction applied so far (dB, 0 or positive). */
    float getMaxGainReductionDb() const noexcept { return maxReductionDb; }

    /** Gain reduction averaged over every sample processed so far (dB). */
    double getMeanGainReductionDb() const noexcept;

private:
    /** Running mean over a fixed window that returns exactly 1 while every value in it is 1. */
    class UnityExactAverage
    {
    public:
        void prepare(int length);
        void reset() noexcept;
        double push(double value) noexcept;

    private:
        std::vector<double> ring;
        size_t index = 0;
        double sum = 0.0;
        int belowUnity = 0;
    };

    /** Minimum over the last `length` values (a monotonic queue in fixed storage). */
    class RunningMinimum
    {
    public:
        void prepare(int length);
        void reset() noexcept;
        double push(double value) noexcept;

    private:
        struct Entry
        {
            double value;
            long long time;
        };
        std::vector<Entry> queue; // circular, oldest at head
        size_t head = 0, count = 0;
        long long now = 0;
        int window = 1;
    };

    double nextGain(double requested) noexcept;

    TruePeakInterpolator detector;
    bool prepared = false;
    int numChannels = 1;
    float ceilingLinear = 1.0f;
    double releaseCoefficient = 0.0;
    int latency = 0;

    RunningMinimum hold;
    UnityExactAverage attackA, attackB;
    double released = 1.0;

    juce::AudioBuffer<float> delayLine;
    int delayIndex = 0;

    float maxReductionDb = 0.0f;
    double reductionSumDb = 0.0;
    long long samplesProcessed = 0;
};
