#include "analysis/FrequencyAnalyzer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kNoLevel = -120.0f;
}

SpectrumAnalyzer::SpectrumAnalyzer()
{
    // Until preparation the window is zero, so any transform reads as silence.
    fill(smoothed, kNoLevel);
    fill(peak, kNoLevel);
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
    fill(smoothed, kNoLevel);
    fill(peak, kNoLevel);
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

    fft->perform(timeData.data(), frequencyData.data(), false);

    const float s = speed.load();
    const float rise = 0.15f + 0.75f * s;
    const float fall = 0.02f + 0.38f * s;
    const float magnitudeScale = 1.0f / (float)kNumBins;

    for (size_t k = 0; k < (size_t)kNumBins; ++k)
    {
        const float m = std::abs(frequencyData[k]) * magnitudeScale;
        const float d = m > 0.0f ? 20.0f * std::log10(m) : kNoLevel;

        // Only this thread writes the bins, so relaxed loads of them see its own last stores.
        float sm = smoothed[k].load(std::memory_order_relaxed);
        sm += (d - sm) * (d > sm ? rise : fall);
        smoothed[k].store(sm, std::memory_order_relaxed);

        if (peakHold)
        {
            const float pk = peak[k].load(std::memory_order_relaxed);
            peak[k].store(pk < sm ? sm : pk - 0.04f * (pk - sm), std::memory_order_relaxed);
        }
    }
}

void SpectrumAnalyzer::fill(PublishedSpectrum& spectrum, float value) noexcept
{
    for (auto& bin : spectrum)
        bin.store(value, std::memory_order_relaxed);
}

std::array<float, SpectrumAnalyzer::kNumBins> SpectrumAnalyzer::copy(const PublishedSpectrum& spectrum) noexcept
{
    std::array<float, kNumBins> out{};
    for (size_t k = 0; k < out.size(); ++k)
        out[k] = spectrum[k].load(std::memory_order_relaxed);
    return out;
}
