#include "analysis/TruePeakInterpolator.h"

#include <algorithm>
#include <cmath>

namespace
{
// Kaiser shapes: beta 8 keeps the long reading flat (under 0.01 dB) to 22 kHz at 48 kHz; beta 5 keeps
// the short one within +0.05 dB everywhere (a smaller beta ripples above unity and reads tones high).
constexpr double kLongBeta = 8.0;
constexpr double kShortBeta = 5.0;

double kaiser(double x, double beta) noexcept
{
    const double r = 1.0 - x * x;
    return r <= 0.0 ? 0.0 : std::cyl_bessel_i(0.0, beta * std::sqrt(r)) / std::cyl_bessel_i(0.0, beta);
}

double sinc(double x) noexcept
{
    if (x == 0.0)
        return 1.0;
    const double a = 3.14159265358979323846 * x;
    return std::sin(a) / a;
}
} // namespace

void TruePeakInterpolator::designReading(int firstLane, int tapsPerPhase, double kaiserBeta)
{
    // The sample itself, weighted by exactly 1: passed through unchanged.
    coefficients[(size_t)(kTapsPerPhase - 1 - getLatencySamples())][(size_t)firstLane] = 1.0f;

    const double halfWidth = tapsPerPhase / 2.0;
    for (int p = 1; p < kFactor; ++p)
    {
        // Point p lies p / kFactor of a sample after the delayed sample; tap k (oldest first) is the
        // sample `distance` from it. Taps beyond the reading's half width get a zero window.
        std::array<double, kTapsPerPhase> taps{};
        double sum = 0.0;
        for (int k = 0; k < kTapsPerPhase; ++k)
        {
            const double distance = (kTapsPerPhase - 1 - k) - getLatencySamples() + p / (double)kFactor;
            taps[(size_t)k] = sinc(distance) * kaiser(distance / halfWidth, kaiserBeta);
            sum += taps[(size_t)k];
        }
        // Unity gain at DC for every point, so a steady level reads the same at all of them.
        for (int k = 0; k < kTapsPerPhase; ++k)
            coefficients[(size_t)k][(size_t)(firstLane + p)] = (float)(taps[(size_t)k] / sum);
    }
}

void TruePeakInterpolator::prepare()
{
    for (auto& tap : coefficients)
        tap.fill(0.0f);
    designReading(0, kTapsPerPhase, kLongBeta);
    designReading(kFactor, kShortTapsPerPhase, kShortBeta);
    reset();
}

void TruePeakInterpolator::reset() noexcept
{
    for (auto& h : histories)
        h = History{};
}

float TruePeakInterpolator::push(int channel, float sample) noexcept
{
    auto& h = histories[(size_t)channel];
    h.samples[(size_t)h.next] = sample;
    h.samples[(size_t)(h.next + kTapsPerPhase)] = sample;
    h.next = (h.next + 1) % kTapsPerPhase;
    const float* window = h.samples.data() + h.next; // oldest first, the new sample last

    std::array<float, kLanes> values{};
    for (int k = 0; k < kTapsPerPhase; ++k)
        for (int lane = 0; lane < kLanes; ++lane)
            values[(size_t)lane] += coefficients[(size_t)k][(size_t)lane] * window[k];

    float level = 0.0f;
    for (const float v : values)
        level = std::max(level, std::abs(v));
    return level;
}

float TruePeakInterpolator::pushBlock(int channel, const float* samples, int numSamples) noexcept
{
    float level = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        level = std::max(level, push(channel, samples[i]));
    return level;
}
