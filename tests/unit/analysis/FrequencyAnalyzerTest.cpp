#include <gtest/gtest.h>

#include "TestSignals.h"
#include "analysis/FrequencyAnalyzer.h"

#include <algorithm>
#include <memory>

namespace
{
constexpr double kRate = 44100.0;

juce::AudioBuffer<float> sine(int samples, float amplitude, juce::int64 start = 0)
{
    juce::AudioBuffer<float> b(2, samples);
    testsignals::fillSine(b, 1000.0, kRate, amplitude, start);
    return b;
}

std::unique_ptr<SpectrumAnalyzer> preparedAnalyzer()
{
    auto a = std::make_unique<SpectrumAnalyzer>();
    a->prepare(kRate);
    return a;
}
} // namespace

// A full-scale 1 kHz sine at 44.1 kHz lies between bins 92 and 93 of the Hann-windowed 4096-point FFT.
TEST(SpectrumAnalyzer, SineSettlesOnItsBins)
{
    auto analyzer = preparedAnalyzer();
    analyzer->pushSamples(sine(200 * 1024, 1.0f));

    const auto& s = analyzer->getSmoothedSpectrum();
    EXPECT_NEAR(s[93], -6.1f, 0.2f);
    EXPECT_NEAR(s[92], -10.6f, 0.2f);
    EXPECT_NEAR(s[94], -13.7f, 0.2f);
    EXPECT_EQ(std::max_element(s.begin(), s.end()) - s.begin(), 93);
    EXPECT_NEAR(analyzer->getPeakSpectrum()[93], s[93], 0.05f);
}

// The mono sum cancels channels in opposite polarity, however loud they are.
TEST(SpectrumAnalyzer, OppositePolarityCancels)
{
    auto analyzer = preparedAnalyzer();
    auto b = sine(20 * 1024, 1.0f);
    b.applyGain(1, 0, b.getNumSamples(), -1.0f);
    analyzer->pushSamples(b);

    const auto& s = analyzer->getSmoothedSpectrum();
    EXPECT_LT(*std::max_element(s.begin(), s.end()), -100.0f);
}

TEST(SpectrumAnalyzer, FrozenSpectraDoNotChange)
{
    auto analyzer = preparedAnalyzer();
    analyzer->pushSamples(sine(8 * 1024, 0.5f));
    analyzer->setFrozen(true);
    const auto smoothed = analyzer->getSmoothedSpectrum();
    const auto peak = analyzer->getPeakSpectrum();

    analyzer->pushSamples(sine(50 * 1024, 1.0f, 8 * 1024));
    EXPECT_EQ(analyzer->getSmoothedSpectrum(), smoothed);
    EXPECT_EQ(analyzer->getPeakSpectrum(), peak);

    analyzer->setFrozen(false);
    analyzer->pushSamples(sine(1024, 1.0f));
    EXPECT_NE(analyzer->getSmoothedSpectrum(), smoothed);
}

// The spectra change only when the 1024th sample since the last transform arrives, wherever the host
// block boundaries fall.
TEST(SpectrumAnalyzer, TransformsEveryHopAcrossBlocks)
{
    auto analyzer = preparedAnalyzer();
    const auto signal = sine(2048, 1.0f);
    const auto untouched = analyzer->getSmoothedSpectrum();

    analyzer->pushSamples(
        juce::AudioBuffer<float>(const_cast<float* const*>(signal.getArrayOfReadPointers()), 2, 0, 700));
    analyzer->pushSamples(
        juce::AudioBuffer<float>(const_cast<float* const*>(signal.getArrayOfReadPointers()), 2, 700, 323));
    EXPECT_EQ(analyzer->getSmoothedSpectrum(), untouched);

    analyzer->pushSamples(
        juce::AudioBuffer<float>(const_cast<float* const*>(signal.getArrayOfReadPointers()), 2, 1023, 1));
    EXPECT_NE(analyzer->getSmoothedSpectrum(), untouched);
}

// After the signal stops, each frame closes 21 % of the smoothed spectrum's distance to the new level
// and 4 % of the peak spectrum's distance to the smoothed one.
TEST(SpectrumAnalyzer, BallisticsAfterALevelDrop)
{
    auto analyzer = preparedAnalyzer();
    analyzer->pushSamples(sine(200 * 1024, 1.0f));
    juce::AudioBuffer<float> silence(2, 1024);
    silence.clear();
    for (int i = 0; i < 4; ++i) // the FIFO holds four hops of the tone
        analyzer->pushSamples(silence);

    const float smoothedBefore = analyzer->getSmoothedSpectrum()[93];
    const float peakBefore = analyzer->getPeakSpectrum()[93];
    analyzer->pushSamples(silence);
    const float smoothedAfter = analyzer->getSmoothedSpectrum()[93];
    EXPECT_NEAR(smoothedAfter, smoothedBefore + 0.21f * (-120.0f - smoothedBefore), 1e-3f);
    EXPECT_NEAR(analyzer->getPeakSpectrum()[93], peakBefore - 0.04f * (peakBefore - smoothedAfter), 1e-3f);
}

TEST(SpectrumAnalyzer, UnpreparedAnalyzerReadsSilence)
{
    SpectrumAnalyzer analyzer;
    analyzer.pushSamples(sine(4096, 1.0f));
    const auto& s = analyzer.getSmoothedSpectrum();
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float v) { return v == -120.0f; }));
}
