#include <gtest/gtest.h>

#include "TestSignals.h"
#include "analysis/TruePeakMeter.h"
#include "dsp/TruePeakLimiter.h"

#include <cmath>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kMaxBlock = 512;
constexpr float kCeilingDb = -1.0f;

/** Runs a whole signal through a fresh limiter in blocks of uneven sizes and drops the latency, so
    the result lines up with the input; the limiter is kept for its statistics. */
juce::AudioBuffer<float> limit(const juce::AudioBuffer<float>& input, TruePeakLimiter& limiter,
                               float ceilingDb = kCeilingDb)
{
    TruePeakLimiter::Settings settings;
    settings.ceilingDbtp = ceilingDb;
    limiter.prepare(kRate, input.getNumChannels(), kMaxBlock, settings);
    const int latency = limiter.getLatencySamples();

    const int n = input.getNumSamples();
    juce::AudioBuffer<float> work(input.getNumChannels(), n + latency);
    work.clear();
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        work.copyFrom(ch, 0, input, ch, 0, n);

    const int sizes[] = {1, 64, 777, 512, 3000};
    for (int pos = 0, i = 0; pos < work.getNumSamples(); ++i)
    {
        const int len = std::min(sizes[i % 5], work.getNumSamples() - pos);
        juce::AudioBuffer<float> block(work.getArrayOfWritePointers(), work.getNumChannels(), pos, len);
        limiter.process(block);
        pos += len;
    }

    juce::AudioBuffer<float> out(input.getNumChannels(), n);
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        out.copyFrom(ch, 0, work, ch, latency, n);
    return out;
}

float truePeakDb(const juce::AudioBuffer<float>& audio)
{
    TruePeakMeter meter;
    meter.prepare(kRate, audio.getNumChannels(), 4096);
    meter.process(audio);
    juce::AudioBuffer<float> tail(audio.getNumChannels(), 256);
    tail.clear();
    meter.process(tail);
    return meter.hold.load();
}

juce::AudioBuffer<float> noise(float amplitude, double seconds, juce::int64 seed)
{
    juce::AudioBuffer<float> audio(2, (int)(seconds * kRate));
    testsignals::fillNoise(audio, amplitude, seed);
    return audio;
}

juce::AudioBuffer<float> pink(float whiteAmplitude, double seconds, juce::int64 seed)
{
    juce::AudioBuffer<float> audio(2, (int)(seconds * kRate));
    testsignals::PinkNoise(whiteAmplitude, seed).fill(audio);
    return audio;
}

/** A tone at a quarter of the rate sampled 45 degrees off its crests: every sample sits 3 dB below
    the true peak, the classic case a sample-peak limiter lets through. */
juce::AudioBuffer<float> quarterRateTone(float truePeak, double seconds)
{
    juce::AudioBuffer<float> audio(2, (int)(seconds * kRate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto v = (float)(truePeak * std::sin(juce::MathConstants<double>::halfPi * i + 0.25 * juce::MathConstants<double>::pi));
        audio.setSample(0, i, v);
        audio.setSample(1, i, -v);
    }
    return audio;
}
} // namespace

// Material that stays under the ceiling passes untouched, bit for bit, only delayed by the reported
// latency; and a burst that needs limiting leaves the audio bit-exact again once the gain has recovered.
TEST(TruePeakLimiter, UnderTheCeilingTheAudioPassesBitForBit)
{
    const auto quiet = pink(0.5f, 2.0, 3);
    ASSERT_LT(truePeakDb(quiet), kCeilingDb - 0.5f);
    TruePeakLimiter limiter;
    const auto out = limit(quiet, limiter);
    EXPECT_EQ(testsignals::maxAbsDifference(out, quiet), 0.0f);
    EXPECT_EQ(limiter.getMaxGainReductionDb(), 0.0f);
    EXPECT_EQ(limiter.getMeanGainReductionDb(), 0.0);

    // One loud second in the middle of quiet material.
    auto burst = pink(0.5f, 4.0, 4);
    burst.applyGain(0, (int)kRate, (int)kRate, 4.0f);
    const auto limited = limit(burst, limiter);
    EXPECT_GT(limiter.getMaxGainReductionDb(), 3.0f);
    const int recovered = (int)(3.0 * kRate);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = recovered; i < burst.getNumSamples(); ++i)
            ASSERT_EQ(limited.getSample(ch, i), burst.getSample(ch, i)) << "channel " << ch << ", sample " << i;
}

// The true peak of the output, measured as the meter measures it, stays at the ceiling across material
// that needs little and much gain reduction, including peaks between samples.
TEST(TruePeakLimiter, HoldsTheTruePeakAtTheCeiling)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> audio;
        float ceilingDb;
    };
    const Case cases[] = {
        {"white noise 6 dB over", noise(1.0f, 2.0, 5), kCeilingDb},
        {"pink noise 12 dB over", pink(4.0f, 2.0, 6), kCeilingDb},
        {"inter-sample peaks at fs/4", quarterRateTone(1.4f, 1.0), kCeilingDb},
        {"white noise, ceiling -3 dBTP", noise(0.9f, 2.0, 7), -3.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_GT(truePeakDb(c.audio), c.ceilingDb + 2.0f);
        TruePeakLimiter limiter;
        const auto out = limit(c.audio, limiter, c.ceilingDb);
        // The tool measures its output again and tightens the limiter if a peak still passes; on its
        // own the limiter lands within a hundredth of a dB.
        EXPECT_LE(truePeakDb(out), c.ceilingDb + 0.01f);
        EXPECT_GT(limiter.getMaxGainReductionDb(), 1.0f);
        EXPECT_GT(limiter.getMeanGainReductionDb(), 0.0);
        EXPECT_LE(limiter.getMeanGainReductionDb(), limiter.getMaxGainReductionDb());
    }
}

// A step up in level is met by a ramp that has arrived before the step reaches the output (the
// look-ahead), and the gain comes back slowly afterwards rather than pumping: DC shows the gain itself.
TEST(TruePeakLimiter, RampsDownBeforeAPeakAndRecoversSlowly)
{
    const int n = (int)(2.5 * kRate);
    const int step = (int)(0.25 * kRate), stepEnd = (int)(1.25 * kRate);
    juce::AudioBuffer<float> dc(1, n);
    for (int i = 0; i < n; ++i)
        dc.setSample(0, i, i >= step && i < stepEnd ? 2.0f : 0.25f);

    TruePeakLimiter limiter;
    const auto out = limit(dc, limiter);
    const float ceiling = juce::Decibels::decibelsToGain(kCeilingDb);

    // Steady loud stretch: once the interpolator's ringing at the step has been released, the gain holds
    // the level at the ceiling.
    EXPECT_NEAR(out.getSample(0, stepEnd - (int)(0.01 * kRate)), ceiling, 0.005f);
    EXPECT_NEAR(limiter.getMaxGainReductionDb(), 20.0f * std::log10(2.0f / ceiling) + 0.8f, 1.0f);

    // Before the step the gain already falls, smoothly: no jump larger than the ramp allows.
    EXPECT_LT(out.getSample(0, step - 1), 0.25f);
    double largestChange = 0.0;
    for (int i = 1; i < n; ++i)
        largestChange = std::max(largestChange, std::abs((double)out.getSample(0, i) / dc.getSample(0, i) -
                                                          (double)out.getSample(0, i - 1) / dc.getSample(0, i - 1)));
    const double lookAheadSamples = 0.002 * kRate;
    EXPECT_LT(largestChange, 4.0 * (1.0 - ceiling / 2.0) / lookAheadSamples);

    // After the step the gain recovers over tens of milliseconds, not at once.
    const double gainAfter10ms = out.getSample(0, stepEnd + (int)(0.01 * kRate)) / 0.25;
    EXPECT_LT(gainAfter10ms, 0.9);
    EXPECT_EQ(out.getSample(0, n - 1), 0.25f);
}
