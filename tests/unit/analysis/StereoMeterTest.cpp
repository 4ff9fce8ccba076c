#include <gtest/gtest.h>

#include "TestSignals.h"
#include "analysis/AntiPhaseWarning.h"
#include "analysis/StereoMeter.h"

namespace
{
constexpr double kRate = 48000.0;

struct Reading
{
    float correlation, width, absCorrelation, left, right;
};

Reading measure(StereoMeter& meter, const juce::AudioBuffer<float>& signal)
{
    meter.process(signal);
    return {meter.correlation, meter.width, meter.absCorrelation, meter.leftLevel, meter.rightLevel};
}

juce::AudioBuffer<float> sine(float leftGain, float rightGain, int samples = 48000)
{
    juce::AudioBuffer<float> b(2, samples);
    testsignals::fillSine(b, 997.0, kRate, 1.0f);
    b.applyGain(0, 0, samples, leftGain);
    b.applyGain(1, 0, samples, rightGain);
    return b;
}
} // namespace

TEST(StereoMeter, ReadingsForTypicalSignals)
{
    juce::AudioBuffer<float> noise(2, 96000);
    testsignals::fillNoise(noise, 0.5f, 11);

    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> signal;
        float correlation, width, left, right, correlationTolerance, widthTolerance;
    };
    const Case cases[] = {
        {"identical", sine(1, 1), 1.0f, 0.0f, -3.01f, -3.01f, 1e-4f, 1e-3f},
        {"inverted", sine(1, -1), -1.0f, 200.0f, -3.01f, -3.01f, 1e-4f, 1e-3f},
        {"uncorrelated noise", noise, 0.0f, 100.0f, -10.79f, -10.79f, 0.06f, 6.0f},
        {"left only", sine(1, 0), 0.0f, 100.0f, -3.01f, -120.0f, 1e-4f, 1e-3f},
    };
    for (const auto& c : cases)
    {
        StereoMeter meter;
        meter.prepare(kRate);
        const auto r = measure(meter, c.signal);
        EXPECT_NEAR(r.correlation, c.correlation, c.correlationTolerance) << c.name;
        EXPECT_NEAR(r.absCorrelation, std::abs(c.correlation), c.correlationTolerance) << c.name;
        EXPECT_NEAR(r.width, c.width, c.widthTolerance) << c.name;
        EXPECT_NEAR(r.left, c.left, 0.1f) << c.name;
        EXPECT_NEAR(r.right, c.right, 0.1f) << c.name;
    }
}

TEST(StereoMeter, HoldsCorrelationThroughSilenceAndMonoResets)
{
    StereoMeter meter;
    meter.prepare(kRate);
    measure(meter, sine(1, -1));
    juce::AudioBuffer<float> silence(2, 48000 * 3);
    silence.clear();
    const auto r = measure(meter, silence);
    EXPECT_FLOAT_EQ(r.correlation, -1.0f);
    EXPECT_FLOAT_EQ(r.left, -120.0f);
    EXPECT_FLOAT_EQ(r.width, 0.0f);

    juce::AudioBuffer<float> mono(1, 64);
    mono.clear();
    const auto m = measure(meter, mono);
    EXPECT_FLOAT_EQ(m.correlation, 1.0f);
    EXPECT_FLOAT_EQ(m.width, 0.0f);
}

TEST(AntiPhaseWarning, RisesAfterSevenTenthsAndDrainsFourTimesFaster)
{
    AntiPhaseWarning warning;
    juce::AudioBuffer<float> block(2, 480); // 10 ms
    block.clear();
    block.setSample(0, 0, 0.001f); // -60 dBFS peak: signal present

    for (int i = 0; i < 69; ++i)
    {
        warning.update(block, -0.5f, kRate);
        EXPECT_FALSE(warning.phaseWarning.load()) << "after " << (i + 1) * 10 << " ms";
    }
    warning.update(block, -0.5f, kRate);
    warning.update(block, -0.5f, kRate);
    EXPECT_TRUE(warning.phaseWarning.load()) << "after 710 ms";
    for (int i = 0; i < 29; ++i)
        warning.update(block, -0.5f, kRate);
    EXPECT_NEAR(warning.getAccumulatedSeconds(), 1.0, 1e-9);

    // 0.2 s of correlated signal drains 0.8 s.
    for (int i = 0; i < 20; ++i)
        warning.update(block, 0.9f, kRate);
    EXPECT_NEAR(warning.getAccumulatedSeconds(), 0.2, 1e-9);
    EXPECT_FALSE(warning.phaseWarning.load());

    // Below -80 dBFS nothing accumulates, however anti-phase.
    AntiPhaseWarning quiet;
    block.setSample(0, 0, 0.00009f);
    for (int i = 0; i < 200; ++i)
        quiet.update(block, -1.0f, kRate);
    EXPECT_FALSE(quiet.phaseWarning.load());
    EXPECT_EQ(quiet.getAccumulatedSeconds(), 0.0);
}
