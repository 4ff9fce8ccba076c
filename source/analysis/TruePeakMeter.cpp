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

void TruePeakMeter::prepare(double, int newNumChannels, int)
{
    numChannels = std::clamp(newNumChannels, 1, kMaxChannels);
    interpolator.prepare();
    prepared = true;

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
    return prepared ? TruePeakInterpolator::getLatencySamples() : 0;
}

void TruePeakMeter::process(const juce::AudioBuffer<float>& buffer) noexcept
{
    if (!prepared)
        return;

    if (resetRequested.exchange(false))
    {
        interpolator.reset();
        hold.store(kNoLevel);
        current.store(kNoLevel);
        holdLinear.store(0.0f);
    }

    const int n = buffer.getNumSamples();
    const int m = std::min(buffer.getNumChannels(), numChannels);
    if (m <= 0 || n <= 0)
        return;

    float peak = 0.0f;
    for (int ch = 0; ch < m; ++ch)
        peak = std::max(peak, interpolator.pushBlock(ch, buffer.getReadPointer(ch), n));

    const float linearHold = std::max(holdLinear.load(), peak);
    holdLinear.store(linearHold);
    hold.store(toDecibels(linearHold));
    current.store(toDecibels(peak));
}
