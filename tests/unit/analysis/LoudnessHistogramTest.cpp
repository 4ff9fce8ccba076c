#include <gtest/gtest.h>

#include "analysis/LoudnessHistogram.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
double meanSquareOf(double lufs)
{
    return std::pow(10.0, (lufs + 0.691) / 10.0);
}

/** Gated mean loudness over every stored value, the straightforward way. */
double directGatedLoudness(const std::vector<double>& lufsValues, double relativeGateLu)
{
    std::vector<double> kept;
    for (double v : lufsValues)
        if (v > -70.0)
            kept.push_back(v);

    auto meanLoudness = [](const std::vector<double>& values)
    {
        double sum = 0.0;
        for (double v : values)
            sum += meanSquareOf(v);
        return LoudnessHistogram::toLufs(sum / (double)values.size());
    };

    const double threshold = meanLoudness(kept) + relativeGateLu;
    std::vector<double> gated;
    for (double v : kept)
        if (v > threshold)
            gated.push_back(v);
    return meanLoudness(gated);
}
} // namespace

// Against a direct computation over every stored value: integrated gating (-10 LU) and the range's
// gate (-20 LU) with its percentiles, on random programmes spread over the whole scale. Only the bin
// that a gate runs through is judged as a whole, and a percentile reads its bin's mean, so the
// histogram agrees to within about one 0.1 LU bin (twice that for a percentile: its rank may shift by
// the boundary bin's count).
TEST(LoudnessHistogram, MatchesDirectGatingAndPercentiles)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> level(-85.0, 0.0);

    for (int trial = 0; trial < 20; ++trial)
    {
        auto h = std::make_unique<LoudnessHistogram>();
        std::vector<double> values(5000);
        for (auto& v : values)
        {
            v = level(random);
            h->add(meanSquareOf(v));
        }

        const double all = LoudnessHistogram::toLufs(h->all().meanSquareSum / (double)h->all().count);
        const auto gated = h->above(all - 10.0);
        EXPECT_NEAR(LoudnessHistogram::toLufs(gated.meanSquareSum / (double)gated.count),
                    directGatedLoudness(values, -10.0), 0.02);

        std::vector<double> rangeValues;
        for (double v : values)
            if (v > -70.0 && v > all - 20.0)
                rangeValues.push_back(v);
        std::sort(rangeValues.begin(), rangeValues.end());
        const auto n = rangeValues.size();
        const auto rank = [n](double f) { return (std::uint64_t)std::llround(f * (double)(n - 1)); };
        EXPECT_NEAR(h->loudnessAtRank(all - 20.0, rank(0.10)), rangeValues[rank(0.10)], 0.25);
        EXPECT_NEAR(h->loudnessAtRank(all - 20.0, rank(0.95)), rangeValues[rank(0.95)], 0.25);
    }
}

// Ten hours of 100 ms steps: five quiet, five loud. Memory stays fixed and both halves count fully.
TEST(LoudnessHistogram, HoldsProgrammesOfManyHours)
{
    auto h = std::make_unique<LoudnessHistogram>();
    constexpr int kStepsPerHalf = 5 * 36000;
    for (int i = 0; i < kStepsPerHalf; ++i)
        h->add(meanSquareOf(-28.0));
    for (int i = 0; i < kStepsPerHalf; ++i)
        h->add(meanSquareOf(-20.0));

    EXPECT_EQ(h->size(), 2u * kStepsPerHalf);
    const auto gated = h->above(-40.0);
    EXPECT_NEAR(LoudnessHistogram::toLufs(gated.meanSquareSum / (double)gated.count),
                10.0 * std::log10((meanSquareOf(-28.0) + meanSquareOf(-20.0)) / 2.0) - 0.691, 1e-9);
    EXPECT_NEAR(h->loudnessAtRank(-40.0, 0), -28.0, 1e-9);
    EXPECT_NEAR(h->loudnessAtRank(-40.0, 2u * kStepsPerHalf - 1), -20.0, 1e-9);
}

TEST(LoudnessHistogram, KeepsOnlyValuesAboveTheAbsoluteGate)
{
    LoudnessHistogram h;
    h.add(meanSquareOf(-70.0));
    h.add(meanSquareOf(-90.0));
    h.add(0.0);
    h.add(std::nan(""));
    EXPECT_EQ(h.size(), 0u);

    h.add(meanSquareOf(-69.95));
    h.add(meanSquareOf(12.0)); // above the top bin, kept there with its exact energy
    EXPECT_EQ(h.size(), 2u);
    EXPECT_NEAR(h.loudnessAtRank(-100.0, 1), 12.0, 1e-9);

    h.clear();
    EXPECT_EQ(h.size(), 0u);
    EXPECT_EQ(h.above(-100.0).count, 0u);
}
