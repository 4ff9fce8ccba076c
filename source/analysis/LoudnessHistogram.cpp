#include "analysis/LoudnessHistogram.h"

#include <algorithm>
#include <cmath>

void LoudnessHistogram::clear() noexcept
{
    sums.fill(0.0);
    counts.fill(0);
    total = {};
}

double LoudnessHistogram::toLufs(double meanSquare) noexcept
{
    return meanSquare > 0.0 ? 10.0 * std::log10(meanSquare) - 0.691 : -120.0;
}

void LoudnessHistogram::add(double meanSquare) noexcept
{
    if (!std::isfinite(meanSquare))
        return;

    const double lufs = toLufs(meanSquare);
    if (!(lufs > kAbsoluteGateLufs))
        return;

    const auto bin = (int)std::floor((lufs - kAbsoluteGateLufs) / kBinWidthLu);
    const auto index = (size_t)std::clamp(bin, 0, kNumBins - 1);
    sums[index] += meanSquare;
    counts[index] += 1;
    total.meanSquareSum += meanSquare;
    total.count += 1;
}

void LoudnessHistogram::merge(const LoudnessHistogram& other) noexcept
{
    for (size_t i = 0; i < sums.size(); ++i)
    {
        sums[i] += other.sums[i];
        counts[i] += other.counts[i];
    }
    total.meanSquareSum += other.total.meanSquareSum;
    total.count += other.total.count;
}

double LoudnessHistogram::binLoudness(int bin) const noexcept
{
    const auto i = (size_t)bin;
    return counts[i] > 0 ? toLufs(sums[i] / (double)counts[i]) : -120.0;
}

bool LoudnessHistogram::binIsAbove(int bin, double thresholdLufs) const noexcept
{
    const double lower = kAbsoluteGateLufs + bin * kBinWidthLu;
    const double upper = bin == kNumBins - 1 ? HUGE_VAL : lower + kBinWidthLu;

    if (upper <= thresholdLufs)
        return false;
    if (lower >= thresholdLufs)
        return true;
    // The gate runs through this bin: its values are no more than 0.1 LU apart, so judge them together.
    return binLoudness(bin) > thresholdLufs;
}

LoudnessHistogram::Sum LoudnessHistogram::above(double thresholdLufs) const noexcept
{
    Sum result;
    for (int bin = 0; bin < kNumBins; ++bin)
    {
        if (counts[(size_t)bin] == 0 || !binIsAbove(bin, thresholdLufs))
            continue;
        result.meanSquareSum += sums[(size_t)bin];
        result.count += counts[(size_t)bin];
    }
    return result;
}

double LoudnessHistogram::loudnessAtRank(double thresholdLufs, std::uint64_t rank) const noexcept
{
    std::uint64_t passed = 0;
    int lastNonEmpty = -1;
    for (int bin = 0; bin < kNumBins; ++bin)
    {
        if (counts[(size_t)bin] == 0 || !binIsAbove(bin, thresholdLufs))
            continue;
        lastNonEmpty = bin;
        passed += counts[(size_t)bin];
        if (passed > rank)
            return binLoudness(bin);
    }
    return lastNonEmpty >= 0 ? binLoudness(lastNonEmpty) : -120.0;
}
