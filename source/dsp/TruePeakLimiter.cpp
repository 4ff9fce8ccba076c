#include "dsp/TruePeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace
{
// Within this distance (under 0.01 dB) the released gain is taken to have arrived. The last step is
// smoothed by the attack ramps like any other, and it brings the gain back to exactly 1 in a few
// release times instead of creeping towards it for seconds.
constexpr double kArrived = 1.0e-3;
} // namespace

void TruePeakLimiter::UnityExactAverage::prepare(int length)
{
    ring.assign((size_t)std::max(1, length), 1.0);
    reset();
}

void TruePeakLimiter::UnityExactAverage::reset() noexcept
{
    std::fill(ring.begin(), ring.end(), 1.0);
    index = 0;
    sum = (double)ring.size();
    belowUnity = 0;
}

double TruePeakLimiter::UnityExactAverage::push(double value) noexcept
{
    const double leaving = ring[index];
    ring[index] = value;
    index = (index + 1) % ring.size();
    belowUnity += (value < 1.0 ? 1 : 0) - (leaving < 1.0 ? 1 : 0);
    if (belowUnity == 0)
    {
        // Start every stretch of limiting from an exact sum, so rounding never piles up.
        sum = (double)ring.size();
        return 1.0;
    }
    sum += value - leaving;
    return sum / (double)ring.size();
}

void TruePeakLimiter::RunningMinimum::prepare(int length)
{
    window = std::max(1, length);
    queue.assign((size_t)window + 1, Entry{1.0, 0});
    reset();
}

void TruePeakLimiter::RunningMinimum::reset() noexcept
{
    head = count = 0;
    now = 0;
}

double TruePeakLimiter::RunningMinimum::push(double value) noexcept
{
    const size_t size = queue.size();
    // Values no smaller than the newcomer can never be the minimum again.
    while (count > 0 && queue[(head + count - 1) % size].value >= value)
        --count;
    queue[(head + count) % size] = {value, now};
    ++count;
    while (queue[head].time <= now - window)
    {
        head = (head + 1) % size;
        --count;
    }
    ++now;
    return queue[head].value;
}

void TruePeakLimiter::prepare(double sampleRate, int newNumChannels, int, const Settings& settings)
{
    numChannels = std::clamp(newNumChannels, 1, kMaxChannels);
    ceilingLinear = juce::Decibels::decibelsToGain(settings.ceilingDbtp, -200.0f);

    // The same interpolator as the true-peak meter, so both agree on where the inter-sample peaks are.
    detector.prepare();
    prepared = true;
    const int detectorLatency = TruePeakInterpolator::getLatencySamples();

    // Two ramps of half the look-ahead each; the hold covers them plus one sample either side, since
    // a peak between two samples is answered by the gain at both.
    const int lookAhead = std::max(2, (int)std::lround(settings.lookAheadMs * 0.001 * sampleRate));
    const int rampA = std::max(1, lookAhead / 2);
    const int rampB = std::max(1, lookAhead - rampA);
    const int gainDelay = rampA + rampB - 1;
    attackA.prepare(rampA);
    attackB.prepare(rampB);
    hold.prepare(gainDelay + 2);

    releaseCoefficient = std::exp(-1.0 / std::max(1.0, settings.releaseMs * 0.001 * sampleRate));
    latency = detectorLatency + gainDelay;
    delayLine.setSize(numChannels, std::max(1, latency));
    reset();
}

void TruePeakLimiter::reset() noexcept
{
    detector.reset();
    hold.reset();
    attackA.reset();
    attackB.reset();
    released = 1.0;
    delayLine.clear();
    delayIndex = 0;
    maxReductionDb = 0.0f;
    reductionSumDb = 0.0;
    samplesProcessed = 0;
}

double TruePeakLimiter::getMeanGainReductionDb() const noexcept
{
    return samplesProcessed > 0 ? reductionSumDb / (double)samplesProcessed : 0.0;
}

double TruePeakLimiter::nextGain(double requested) noexcept
{
    const double held = hold.push(requested);
    if (held <= released)
        released = held;
    else
    {
        released = held - (held - released) * releaseCoefficient;
        if (held - released < kArrived)
            released = held;
    }
    return attackB.push(attackA.push(released));
}

void TruePeakLimiter::process(juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    const int m = std::min(buffer.getNumChannels(), numChannels);
    if (!prepared || m <= 0 || n <= 0)
        return;

    const int ringLength = delayLine.getNumSamples();
    for (int i = 0; i < n; ++i)
    {
        float peak = 0.0f;
        for (int ch = 0; ch < m; ++ch)
            peak = std::max(peak, detector.push(ch, buffer.getSample(ch, i)));
        const double requested = peak > ceilingLinear ? (double)ceilingLinear / (double)peak : 1.0;
        const double gain = nextGain(requested);
        const auto g = (float)gain;

        for (int ch = 0; ch < m; ++ch)
        {
            float* audio = buffer.getWritePointer(ch, i);
            float* slot = delayLine.getWritePointer(ch, delayIndex);
            const float delayed = *slot;
            *slot = *audio;
            *audio = delayed * g;
        }
        delayIndex = (delayIndex + 1) % ringLength;

        if (gain < 1.0)
        {
            const auto reductionDb = (float)(-20.0 * std::log10(gain));
            maxReductionDb = std::max(maxReductionDb, reductionDb);
            reductionSumDb += reductionDb;
        }
    }
    samplesProcessed += n;
}
