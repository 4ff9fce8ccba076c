#include "TestSignals.h"

#include <cmath>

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
