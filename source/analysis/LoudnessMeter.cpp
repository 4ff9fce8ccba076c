#include "analysis/LoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kNoLevel = -120.0f;
constexpr double kSilentMeanSquare = 1.0e-12;

/** Mean of the finite entries among the first `count`, or 0 when there are none. */
template <size_t N> double meanOfFinite(const std::array<float, N>& ring, int count) noexcept
{
    double sum = 0.0;
    int used = 0;
    for (int i = 0; i < count; ++i)
    {
        if (std::isfinite(ring[(size_t)i]))
        {
            sum += ring[(size_t)i];
            ++used;
        }
    }
    return used > 0 ? sum / used : 0.0;
}

float loudnessOf(double meanSquare) noexcept
{
    return meanSquare > kSilentMeanSquare ? (float)LoudnessHistogram::toLufs(meanSquare) : kNoLevel;
}
} // namespace

void LoudnessMeter::prepare(double newSampleRate, int newNumChannels, int) noexcept
{
    sampleRate = newSampleRate;
    numChannels = std::clamp(newNumChannels, 1, kMaxChannels);
    blockLength = std::max(1, (int)std::lround(0.1 * sampleRate));

    const auto coefficients = KWeightingCoefficients::design(sampleRate);
    for (auto& f : filters)
        f.setCoefficients(coefficients);

    // The published values stay until the next block completes.
    clearMeasurement();
}

void LoudnessMeter::clearMeasurement() noexcept
{
    blockCount = 0;
    blockSum = 0.0;
    for (auto& f : filters)
        f.reset();
    momentaryRing.fill(kNoLevel);
    shortTermRing.fill(kNoLevel);
    momentaryIndex = shortTermIndex = 0;
    momentaryCount = shortTermCount = 0;
    gatingBlocks.clear();
    shortTermValues.clear();
}

void LoudnessMeter::reset() noexcept
{
    momentary.store(kNoLevel);
    shortTerm.store(kNoLevel);
    integrated.store(kNoLevel);
    loudnessRange.store(0.0f);
    resetRequested.store(true);
}

void LoudnessMeter::process(const juce::AudioBuffer<float>& buffer) noexcept
{
    // The filters' decay after a signal stops would otherwise crawl through denormals.
    const juce::ScopedNoDenormals noDenormals;

    if (resetRequested.exchange(false))
    {
        clearMeasurement();
        // A block completed while reset() was publishing may have overwritten its values.
        momentary.store(kNoLevel);
        shortTerm.store(kNoLevel);
        integrated.store(kNoLevel);
        loudnessRange.store(0.0f);
    }

    const int n = buffer.getNumSamples();
    const int m = std::min(numChannels, buffer.getNumChannels());
    if (n <= 0 || m <= 0 || blockLength <= 0)
        return;

    for (int pos = 0; pos < n;)
    {
        const int len = std::min(n - pos, blockLength - blockCount);
        for (int ch = 0; ch < m; ++ch)
            blockSum += filters[(size_t)ch].processAndSumSquares(buffer.getReadPointer(ch, pos), len);
        blockCount += len;
        pos += len;

        if (blockCount >= blockLength)
            completeBlock();
    }
}

void LoudnessMeter::completeBlock() noexcept
{
    const auto q = (float)(blockSum / blockCount);
    blockSum = 0.0;
    blockCount = 0;

    // A non-finite sample would otherwise stay in the filter state and silence the meter for good.
    for (auto& f : filters)
        if (!f.isStateFinite())
            f.reset();

    momentaryRing[(size_t)momentaryIndex] = q;
    momentaryIndex = (momentaryIndex + 1) % kMomentaryBlocks;
    momentaryCount = std::min(momentaryCount + 1, kMomentaryBlocks);

    shortTermRing[(size_t)shortTermIndex] = q;
    shortTermIndex = (shortTermIndex + 1) % kShortTermBlocks;
    shortTermCount = std::min(shortTermCount + 1, kShortTermBlocks);

    const double momentaryMeanSquare = meanOfFinite(momentaryRing, momentaryCount);
    const double shortTermMeanSquare = meanOfFinite(shortTermRing, shortTermCount);
    momentary.store(loudnessOf(momentaryMeanSquare));
    shortTerm.store(loudnessOf(shortTermMeanSquare));

    // Only whole windows take part: the gating blocks are the 400 ms windows at this 100 ms step.
    if (momentaryCount == kMomentaryBlocks)
        gatingBlocks.add(momentaryMeanSquare);
    if (shortTermCount == kShortTermBlocks)
        shortTermValues.add(shortTermMeanSquare);

    updateIntegrated();
    updateRange();
}

void LoudnessMeter::updateIntegrated() noexcept
{
    integrated.store(integratedLoudness(gatingBlocks));
}

float LoudnessMeter::integratedLoudness(const LoudnessHistogram& gatingBlocks) noexcept
{
    const auto all = gatingBlocks.all();
    if (all.count == 0)
        return kNoLevel;

    const double meanSquare = all.meanSquareSum / (double)all.count;
    if (meanSquare <= kSilentMeanSquare)
        return kNoLevel;

    const double ungated = LoudnessHistogram::toLufs(meanSquare);
    const auto gated = gatingBlocks.above(ungated + kRelativeGateLu);
    const double gatedMeanSquare = gated.count > 0 ? gated.meanSquareSum / (double)gated.count : 0.0;
    return gatedMeanSquare > kSilentMeanSquare ? (float)LoudnessHistogram::toLufs(gatedMeanSquare) : (float)ungated;
}

void LoudnessMeter::updateRange() noexcept
{
    const auto all = shortTermValues.all();
    if (all.count < (std::uint64_t)kMinRangeValues)
        return;

    const double threshold = LoudnessHistogram::toLufs(all.meanSquareSum / (double)all.count) + kRangeGateLu;
    const auto gatedCount = shortTermValues.above(threshold).count;
    if (gatedCount == 0)
        return;

    const auto rankOf = [gatedCount](double fraction)
    { return (std::uint64_t)std::llround(fraction * (double)(gatedCount - 1)); };

    const double low = shortTermValues.loudnessAtRank(threshold, rankOf(0.10));
    const double high = shortTermValues.loudnessAtRank(threshold, rankOf(0.95));
    loudnessRange.store((float)std::max(0.0, high - low));
}
