#include "analysis/TruePeakMeter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kNoLevel = -120.0f;

float toDecibels(float linear) noexcept
{
    return linear > 0.0f ? 20.0f * std::log10(linear) : kNoLevel;
}
} // namespace

void TruePeakMeter::prepare(double, int newNumChannels, int maxBlock)
{
    numChannels = std::clamp(newNumChannels, 1, kMaxChannels);
    maxBlockSize = std::max(maxBlock, 32);

    // Two half-band stages give 4x; integer latency keeps the stages identical to the engine's.
    oversampler = std::make_unique<juce::dsp::Oversampling<float>>(
        (size_t)numChannels, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    oversampler->initProcessing((size_t)maxBlockSize);
    oversampler->reset();

    resetRequested.store(false);
    hold.store(kNoLevel);
    current.store(kNoLevel);
    holdLinear.store(0.0f);
}

void TruePeakMeter::reset() noexcept
{
    hold.store(kNoLevel);
    current.store(kNoLevel);
    holdLinear.store(0.0f);
    resetRequested.store(true);
}

int TruePeakMeter::getLatencySamples() const noexcept
{
    return oversampler != nullptr ? (int)std::ceil(oversampler->getLatencyInSamples()) : 0;
}

void TruePeakMeter::process(const juce::AudioBuffer<float>& buffer) noexcept
{
    if (oversampler == nullptr)
        return;

    if (resetRequested.exchange(false))
    {
        oversampler->reset();
        hold.store(kNoLevel);
        current.store(kNoLevel);
        holdLinear.store(0.0f);
    }

    const int n = buffer.getNumSamples();
    const int m = std::min(buffer.getNumChannels(), numChannels);
    if (m <= 0 || n <= 0)
        return;

    float peak = 0.0f;
    for (int start = 0; start < n; start += maxBlockSize)
    {
        const int len = std::min(maxBlockSize, n - start);
        const juce::dsp::AudioBlock<const float> input(buffer.getArrayOfReadPointers(), (size_t)m,
                                                       (size_t)start, (size_t)len);
        const auto up = oversampler->processSamplesUp(input);

        for (size_t ch = 0; ch < (size_t)m; ++ch)
        {
            const auto range =
                juce::FloatVectorOperations::findMinAndMax(up.getChannelPointer(ch), (int)up.getNumSamples());
            peak = std::max({peak, -range.getStart(), range.getEnd()});
        }
    }

    const float linearHold = std::max(holdLinear.load(), peak);
    holdLinear.store(linearHold);
    hold.store(toDecibels(linearHold));
    current.store(toDecibels(peak));
}
