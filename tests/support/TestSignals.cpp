#include "TestSignals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace testsignals
{
void fillSine(juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude,
              juce::int64 start)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto v = (float)(amplitude * std::sin(juce::MathConstants<double>::twoPi * frequency *
                                                    (double)(start + i) / sampleRate));
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample(ch, i, v);
    }
}

void fillNoise(juce::AudioBuffer<float>& buffer, float amplitude, juce::int64 seed)
{
    juce::Random random(seed);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

float PinkNoise::next() noexcept
{
    const double white = amplitude * (2.0 * random.nextDouble() - 1.0);
    b0 = 0.99886 * b0 + white * 0.0555179;
    b1 = 0.99332 * b1 + white * 0.0750759;
    b2 = 0.96900 * b2 + white * 0.1538520;
    b3 = 0.86650 * b3 + white * 0.3104856;
    b4 = 0.55000 * b4 + white * 0.5329522;
    b5 = -0.7616 * b5 - white * 0.0168980;
    const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
    b6 = white * 0.115926;
    return (float)(0.11 * pink);
}

void PinkNoise::fill(juce::AudioBuffer<float>& buffer) noexcept
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float v = next();
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample(ch, i, v);
    }
}

double referenceTruePeak(const juce::AudioBuffer<float>& buffer)
{
    constexpr int kPoints = 32, kHalfTaps = 64;
    constexpr double kBeta = 12.0;
    const double pi = juce::MathConstants<double>::pi;

    // One table of taps per point between two samples: taps[p][j] weighs sample i + 1 + j - kHalfTaps
    // for the point p / kPoints after sample i.
    std::vector<std::array<double, 2 * kHalfTaps>> taps(kPoints);
    for (int p = 1; p < kPoints; ++p)
        for (int j = 0; j < 2 * kHalfTaps; ++j)
        {
            const double x = (double)p / kPoints - (1 + j - kHalfTaps);
            const double r = 1.0 - (x / kHalfTaps) * (x / kHalfTaps);
            const double window = std::cyl_bessel_i(0.0, kBeta * std::sqrt(std::max(0.0, r))) / std::cyl_bessel_i(0.0, kBeta);
            taps[(size_t)p][(size_t)j] = std::sin(pi * x) / (pi * x) * window;
        }

    const int n = buffer.getNumSamples();
    const float samplePeak = buffer.getMagnitude(0, n);
    double peak = samplePeak;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const float* x = buffer.getReadPointer(ch);
        for (int i = -1; i < n; ++i)
        {
            const float left = i >= 0 ? std::abs(x[i]) : 0.0f, right = i + 1 < n ? std::abs(x[i + 1]) : 0.0f;
            if (std::max(left, right) < 0.25f * samplePeak)
                continue;
            for (int p = 1; p < kPoints; ++p)
            {
                double value = 0.0;
                for (int j = 0; j < 2 * kHalfTaps; ++j)
                {
                    const int k = i + 1 + j - kHalfTaps;
                    if (k >= 0 && k < n)
                        value += taps[(size_t)p][(size_t)j] * x[k];
                }
                peak = std::max(peak, std::abs(value));
            }
        }
    }
    return peak;
}

float maxAbsDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    const int channels = juce::jmin(a.getNumChannels(), b.getNumChannels());
    const int samples = juce::jmin(a.getNumSamples(), b.getNumSamples());
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            worst = juce::jmax(worst, std::abs(a.getSample(ch, i) - b.getSample(ch, i)));
    return worst;
}
} // namespace testsignals
