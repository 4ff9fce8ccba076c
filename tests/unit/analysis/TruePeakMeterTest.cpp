#include <gtest/gtest.h>

#include "AnalysisSignals.h"
#include "TestSignals.h"
#include "analysis/TruePeakMeter.h"
#include "dsp/TruePeakLimiter.h"

#include <cmath>

using namespace analysissignals;

namespace
{
/** A stereo sine of `amplitude` at sampleRate / divisor, starting at `phaseDegrees`.

    Its first and last 10 ms are faded with a raised cosine: a tone switched on or off at full level
    really does overshoot between its samples (up to +0.7 dB at fs/8), which is not what these
    cases measure.
*/
juce::AudioBuffer<float> phasedSine(double sampleRate, double divisor, double phaseDegrees, double amplitude,
                                    double seconds = 1.0)
{
    const int n = samplesFor(seconds, sampleRate);
    const int fade = samplesFor(0.01, sampleRate);
    juce::AudioBuffer<float> out(2, n);
    const double phase = phaseDegrees * juce::MathConstants<double>::pi / 180.0;
    for (int i = 0; i < n; ++i)
    {
        const double edge = std::min(1.0, std::min(i, n - 1 - i) / (double)fade);
        const double gain = 0.5 - 0.5 * std::cos(juce::MathConstants<double>::pi * edge);
        const auto v =
            (float)(gain * amplitude * std::sin(juce::MathConstants<double>::twoPi * i / divisor + phase));
        out.setSample(0, i, v);
        out.setSample(1, i, v);
    }
    return out;
}

class TruePeakCompliance : public ::testing::TestWithParam<double>
{
};

/** The meter's hold after the whole buffer and enough silence to flush the interpolator. */
double meterReading(const juce::AudioBuffer<float>& audio, double rate)
{
    TruePeakMeter meter;
    meter.prepare(rate, audio.getNumChannels(), 512);
    meter.process(audio);
    juce::AudioBuffer<float> tail(audio.getNumChannels(), meter.getLatencySamples() + 1);
    tail.clear();
    meter.process(tail);
    return meter.hold.load();
}

/** A tone whose crests fall `crestOffset` of a sample after a sample, faded in and out over 10 ms. */
juce::AudioBuffer<float> crestedTone(double rate, double frequency, double crestOffset, double amplitude)
{
    const int n = samplesFor(0.25, rate), fade = samplesFor(0.01, rate);
    juce::AudioBuffer<float> out(1, n);
    for (int i = 0; i < n; ++i)
    {
        const double edge = std::min(1.0, std::min(i, n - 1 - i) / (double)fade);
        const double gain = 0.5 - 0.5 * std::cos(juce::MathConstants<double>::pi * edge);
        out.setSample(0, i, (float)(gain * amplitude *
                                    std::cos(juce::MathConstants<double>::twoPi * frequency / rate * (i - crestOffset))));
    }
    return out;
}
} // namespace

// EBU Tech 3341 cases 15 to 19: tones whose peaks fall between the samples, accepted within +0.2 / -0.4 dB.
TEST_P(TruePeakCompliance, InterSamplePeaksOfPhasedTones)
{
    struct Case
    {
        const char* name;
        double divisor, phaseDegrees, amplitude;
        float expectedDbtp;
    };
    const Case cases[] = {
        {"3341-15", 4.0, 0.0, 0.5, -6.0f},  {"3341-16", 4.0, 45.0, 0.5, -6.0f},
        {"3341-17", 6.0, 60.0, 0.5, -6.0f}, {"3341-18", 8.0, 67.5, 0.5, -6.0f},
        {"3341-19", 4.0, 45.0, 1.41, 3.0f},
    };

    const double rate = GetParam();
    for (const auto& c : cases)
    {
        TruePeakMeter meter;
        meter.prepare(rate, 2, 512);
        const auto signal = phasedSine(rate, c.divisor, c.phaseDegrees, c.amplitude);
        for (int pos = 0; pos < signal.getNumSamples(); pos += 512)
            meter.process(view(signal, pos, std::min(512, signal.getNumSamples() - pos)));

        const float measured = meter.hold.load();
        EXPECT_LE(measured, c.expectedDbtp + 0.2f) << c.name;
        EXPECT_GE(measured, c.expectedDbtp - 0.4f) << c.name;
        EXPECT_FLOAT_EQ(meter.holdLinear.load(), std::pow(10.0f, measured / 20.0f)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(SampleRates, TruePeakCompliance, ::testing::Values(44100.0, 48000.0),
                         [](const auto& rateInfo) { return std::to_string((int)rateInfo.param); });

// Tones up to 20 kHz at 48 kHz against a 32x reference. Where a crest falls on one of the four points
// per sample the meter reads it within 0.05 dB below and 0.1 dB above (a half-band up-sampler rolls the top
// octave off and reads low there). Where every crest falls midway between two of the four points, no 4x
// meter can see more than cos(2 pi f / (8 fs)) of it; the meter loses no more than that.
TEST(TruePeakMeter, ReadsTonesUpTo20kHzAsTheReferenceDoes)
{
    struct Case
    {
        double frequency;
        double crestOffset;   // where the crests fall, in samples after a sample
        double offGrid;       // distance of the best-placed crest from the nearest of the four points
    };
    const Case cases[] = {
        {1000.0, 0.5, 0.0},     {6000.0, 0.5, 0.0},     {12000.0, 0.5, 0.0},    {16000.0, 0.25, 0.0},
        {19200.0, 0.5, 0.0},    {20000.0, 0.5, 0.0},    {20000.0, 0.25, 0.0},   {12000.0, 0.125, 0.125},
        {19200.0, 0.125, 0.125},
    };
    constexpr double rate = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.frequency) + " Hz, crests " + juce::String(c.crestOffset) + " after a sample");
        const auto tone = crestedTone(rate, c.frequency, c.crestOffset, 0.7);
        const double reference = juce::Decibels::gainToDecibels(testsignals::referenceTruePeak(tone));
        ASSERT_NEAR(reference, juce::Decibels::gainToDecibels(0.7), 0.01);
        const double gridLoss =
            juce::Decibels::gainToDecibels(std::cos(juce::MathConstants<double>::twoPi * c.frequency / rate * c.offGrid));

        const double measured = meterReading(tone, rate);
        EXPECT_GE(measured, reference + gridLoss - 0.05);
        EXPECT_LE(measured, reference + 0.1);
    }
}

// Limited pink noise, the material where a low reading lets a master pass its ceiling unnoticed. Against a
// long 32x reference the meter may read up to 0.15 dB low: heavily limited full-band noise keeps energy in
// the last 2 kHz below Nyquist, which every finite interpolator cut at Nyquist rolls off. A half-band
// up-sampler's view misses more; and the limiter, detecting with the same view, holds the reference close
// to its ceiling.
TEST(TruePeakMeter, ReadsLimitedNoiseAsTheReferenceDoes)
{
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> audio(2, samplesFor(3.0, rate));
    testsignals::PinkNoise(3.0f, 11).fill(audio);
    audio.applyGain(1, 0, audio.getNumSamples(), 0.8f);

    TruePeakLimiter limiter;
    limiter.prepare(rate, 2, 1024, {});
    for (int pos = 0; pos < audio.getNumSamples(); pos += 1024)
    {
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), 2, pos,
                                       std::min(1024, audio.getNumSamples() - pos));
        limiter.process(block);
    }
    ASSERT_GT(limiter.getMaxGainReductionDb(), 6.0f);

    const double reference = juce::Decibels::gainToDecibels(testsignals::referenceTruePeak(audio));
    const double measured = meterReading(audio, rate);
    EXPECT_GE(measured, reference - 0.15);
    EXPECT_LE(measured, reference + 0.1);
    EXPECT_LE(reference, TruePeakLimiter::Settings{}.ceilingDbtp + 0.15);
}

// A host block far longer than announced is measured in chunks, with the same result.
TEST(TruePeakMeter, MeasuresBlocksLongerThanAnnounced)
{
    const auto signal = phasedSine(48000.0, 4.0, 45.0, 1.0, 0.25);

    TruePeakMeter announced, exceeded;
    announced.prepare(48000.0, 2, signal.getNumSamples());
    exceeded.prepare(48000.0, 2, 64);
    announced.process(signal);
    exceeded.process(signal);

    EXPECT_NEAR(exceeded.hold.load(), announced.hold.load(), 1e-4f);
    EXPECT_NEAR(exceeded.current.load(), announced.current.load(), 1e-4f);
    EXPECT_NEAR(exceeded.hold.load(), 0.0f, 0.2f);
}

// Hold keeps the highest true peak, current follows every block, and reset starts again at once.
TEST(TruePeakMeter, HoldCurrentAndReset)
{
    TruePeakMeter meter;
    meter.prepare(48000.0, 2, 4800);
    const auto loud = phasedSine(48000.0, 48.0, 0.0, 0.5, 0.1);
    const auto quiet = phasedSine(48000.0, 48.0, 0.0, 0.1, 0.1);

    meter.process(loud);
    meter.process(quiet);
    meter.process(quiet);
    EXPECT_NEAR(meter.hold.load(), -6.02f, 0.1f);
    EXPECT_NEAR(meter.current.load(), -20.0f, 0.1f);

    meter.reset();
    EXPECT_EQ(meter.hold.load(), -120.0f);
    EXPECT_EQ(meter.current.load(), -120.0f);
    EXPECT_EQ(meter.holdLinear.load(), 0.0f);

    meter.process(quiet);
    meter.process(quiet);
    EXPECT_NEAR(meter.hold.load(), -20.0f, 0.1f);
}

TEST(TruePeakMeter, SilenceAndUnpreparedMeterReadNothing)
{
    TruePeakMeter unprepared;
    unprepared.process(phasedSine(48000.0, 4.0, 45.0, 1.0, 0.01));
    EXPECT_EQ(unprepared.hold.load(), -120.0f);

    TruePeakMeter meter;
    meter.prepare(48000.0, 2, 512);
    juce::AudioBuffer<float> silence(2, 512);
    silence.clear();
    meter.process(silence);
    EXPECT_EQ(meter.hold.load(), -120.0f);
    EXPECT_EQ(meter.current.load(), -120.0f);
}
