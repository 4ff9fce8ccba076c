#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/** The response graph's plot rectangle inside a component of the given size, and the mappings between
    frequency and x, and between level and y. The frequency axis is logarithmic from 20 Hz to 20 kHz; the
    level axis is linear over +-30 dB with 0 dB in the middle. */
class GraphMapping
{
public:
    static constexpr double kMinHz = 20.0, kMaxHz = 20000.0, kRangeDb = 30.0;

    GraphMapping() = default;
    GraphMapping(int width, int height)
    {
        const float w = (float)width, h = (float)height;
        left = std::min(w, 40.0f);
        plotWidth = w - left - std::min(w - left, 12.0f);
        top = std::min(h, 12.0f);
        plotHeight = h - top - std::min(h - top, 62.0f);
        componentHeight = h;
    }

    float getLeft() const noexcept { return left; }
    float getRight() const noexcept { return left + plotWidth; }
    float getTop() const noexcept { return top; }
    float getBottom() const noexcept { return top + plotHeight; }
    float getZeroDbY() const noexcept { return top + plotHeight * 0.5f; }
    float getComponentHeight() const noexcept { return componentHeight; }

    float xForFrequency(double hz) const noexcept
    {
        const double clamped = juce::jlimit(kMinHz, kMaxHz, std::isfinite(hz) ? hz : kMinHz);
        return left + plotWidth * (float)(std::log(clamped / kMinHz) / std::log(kMaxHz / kMinHz));
    }

    double frequencyForX(float x) const noexcept
    {
        const double u = plotWidth > 0.0f ? juce::jlimit(0.0, 1.0, (double)((x - left) / plotWidth)) : 0.0;
        return kMinHz * std::pow(kMaxHz / kMinHz, u);
    }

    float yForLevel(double dB) const noexcept
    {
        const double level = std::isfinite(dB) ? dB : 0.0;
        return getZeroDbY() - plotHeight * 0.5f * (float)juce::jlimit(-1.0, 1.0, level / kRangeDb);
    }

    double levelForY(float y) const noexcept
    {
        const float half = plotHeight * 0.5f;
        if (half <= 0.0f)
            return 0.0;
        return juce::jlimit(-kRangeDb, kRangeDb, (double)((getZeroDbY() - y) / half) * kRangeDb);
    }

private:
    float left = 0.0f, plotWidth = 0.0f, top = 0.0f, plotHeight = 0.0f, componentHeight = 0.0f;
};
