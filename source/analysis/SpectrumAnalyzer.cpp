#include "analysis/SpectrumAnalyzer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kNoLevel = -120.0f;
}

SpectrumAnalyzer::SpectrumAnalyzer()
{
    // Until preparation the window is zero, so any transform reads as silence.
    smoothed.fill(kNoLevel);
    peak.fill(kNoLevel);
}

void SpectrumAnalyzer::prepare(double newSampleRate) noexcept
{
    sampleRate.store(newSampleRate);

    for (int i = 0; i < kFftSize; ++i)
        window[(size_t)i] =
            (float)(0.5 * (1.0 - std::cos(2.0 * juce::MathConstants<double>::pi * i / (kFftSize - 1))));

    fifo.fill(0.0f);
    timeData.fill({});
    frequencyData.fill({});
    smoothed.fill(kNoLevel);
    peak.fill(kNoLevel);
    writePosition = 0;
    hopCounter = 0;
}

void SpectrumAnalyzer::pushSamples(const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int n = buffer.getNumSamples();
    if (numChannels <= 0 || n <= 0 || frozen.load())
        return;

    const float scale = 1.0f / (float)numChannels;
    for (int i = 0; i < n; ++i)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            sum += buffer.getSample(ch, i);

        fifo[(size_t)writePosition] = sum * scale;
        writePosition = (writePosition + 1) % kFftSize;

        if (++hopCounter < kHopSize)
            continue;

        hopCounter = 0;
        transform();
    }
}

void SpectrumAnalyzer::transform() noexcept
{
    // Oldest sample first, so it meets the start of the window.
    for (int k = 0; k < kFftSize; ++k)
        timeData[(size_t)k] = {fifo[(size_t)((writePosition + k) % kFftSize)] * window[(size_t)k], 0.0f};

    fft.perform(timeData.data(), frequencyData.data(), false);

    const float s = speed.load();
    const float rise = 0.15f + 0.75f * s;
    const float fall = 0.02f + 0.38f * s;
    const float magnitudeScale = 1.0f / (float)kNumBins;

    for (size_t k = 0; k < (size_t)kNumBins; ++k)
    {
        const float m = std::abs(frequencyData[k]) * magnitudeScale;
        const float d = m > 0.0f ? 20.0f * std::log10(m) : kNoLevel;

        smoothed[k] += (d - smoothed[k]) * (d > smoothed[k] ? rise : fall);

        if (peakHold)
            peak[k] = peak[k] < smoothed[k] ? smoothed[k] : peak[k] - 0.04f * (peak[k] - smoothed[k]);
    }
}
