#pragma once

#include <array>
#include <cstdint>

/** A fixed-size record of loudness values for gated means and percentiles over programmes of any length.

    Values (given as mean squares of K-weighted samples) are sorted into 0.1 LU bins from -70 to +5 LUFS;
    each bin keeps the exact sum of its mean squares and its count, so a gated mean over whole bins is
    exact and only a bin straddling a gate has to be judged as a whole (by its own mean loudness).
    Values at or below -70 LUFS are the absolute gate's and are not kept; values above +5 LUFS go to the
    top bin. Memory and the work of every query are constant.
*/
class LoudnessHistogram
{
public:
    static constexpr double kAbsoluteGateLufs = -70.0;
    static constexpr double kTopLufs = 5.0;
    static constexpr double kBinWidthLu = 0.1;
    static constexpr int kNumBins = 750;

    struct Sum
    {
        double meanSquareSum = 0.0;
        std::uint64_t count = 0;
    };

    void clear() noexcept;

    /** Adds one value unless it lies at or below the absolute gate (or is not finite). */
    void add(double meanSquare) noexcept;

    /** Adds every value kept by `other`, as if they had been added here: the gating blocks of several
        programmes merged this way are gated as one programme. */
    void merge(const LoudnessHistogram& other) noexcept;

    /** Number of values kept (those above the absolute gate). */
    std::uint64_t size() const noexcept { return total.count; }

    /** Sum and count of every kept value. */
    Sum all() const noexcept { return total; }

    /** Sum and count of the kept values louder than `thresholdLufs`. */
    Sum above(double thresholdLufs) const noexcept;

    /** Loudness of the value at `rank` (0 = quietest) among those louder than `thresholdLufs`;
        the value is represented by its bin's mean loudness. */
    double loudnessAtRank(double thresholdLufs, std::uint64_t rank) const noexcept;

    static double toLufs(double meanSquare) noexcept;

private:
    bool binIsAbove(int bin, double thresholdLufs) const noexcept;
    double binLoudness(int bin) const noexcept;

    std::array<double, kNumBins> sums{};
    std::array<std::uint64_t, kNumBins> counts{};
    Sum total;
};
