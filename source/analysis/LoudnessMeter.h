#pragma once

#include "analysis/KWeighting.h"
#include "analysis/LoudnessHistogram.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** Momentary, short-term and integrated loudness (LUFS) and loudness range (LU) of a stream.

    The K-weighted signal is summed in 100 ms blocks. Momentary and short-term loudness are the means
    of the last 4 and 30 blocks, published once per block. Integrated loudness gates the 400 ms
    momentary windows at every 100 ms step (-70 LUFS absolute, -10 LU relative); the loudness range
    takes the 3 s short-term values at the same step, gates them at -70 LUFS and 20 LU below their own
    integrated level and spans their 10th to 95th percentile. Both keep their values in fixed-size
    histograms, so a programme of any length is measured whole at constant cost per block.

    process() runs on the audio thread and never allocates or blocks. Other threads read only the
    published atomics and may call reset(), which the next process() call carries out.
*/
class LoudnessMeter
{
public:
    static constexpr int kMaxChannels = 8;

    /** `maxBlock` is not needed: blocks of any length are measured. Allocates nothing. */
    void prepare(double sampleRate, int numChannels, int maxBlock) noexcept;

    /** Measures the first `numChannels` channels of the buffer. */
    void process(const juce::AudioBuffer<float>& buffer) noexcept;

    /** Safe from any thread: publishes cleared values at once and hands the clearing of the
        measurement to the next process() call, so it never races a block being measured. */
    void reset() noexcept;

    /** The gated integrated loudness (LUFS) of a record of 400 ms gating blocks, or -120 when there is
        none: the meter's own rule, for records merged from several programmes. */
    static float integratedLoudness(const LoudnessHistogram& gatingBlocks) noexcept;

    /** The gating blocks measured so far. Read it only between process() calls on the same thread. */
    const LoudnessHistogram& getGatingBlocks() const noexcept { return gatingBlocks; }

    /** Samples per 100 ms block at the prepared rate (0 before preparation). */
    int getBlockLength() const noexcept { return blockLength; }

    std::atomic<float> momentary{-120.0f};
    std::atomic<float> shortTerm{-120.0f};
    std::atomic<float> integrated{-120.0f};
    std::atomic<float> loudnessRange{0.0f};

private:
    static constexpr int kMomentaryBlocks = 4;
    static constexpr int kShortTermBlocks = 30;
    static constexpr double kRelativeGateLu = -10.0;
    static constexpr double kRangeGateLu = -20.0;
    static constexpr int kMinRangeValues = 6;

    void clearMeasurement() noexcept;
    void completeBlock() noexcept;
    void updateIntegrated() noexcept;
    void updateRange() noexcept;

    double sampleRate = 44100.0;
    int numChannels = 1;
    int blockLength = 0;
    int blockCount = 0;
    double blockSum = 0.0;

    std::array<float, kMomentaryBlocks> momentaryRing{};
    std::array<float, kShortTermBlocks> shortTermRing{};
    int momentaryIndex = 0, shortTermIndex = 0;
    int momentaryCount = 0, shortTermCount = 0;

    LoudnessHistogram gatingBlocks;    // 400 ms windows, for the integrated loudness
    LoudnessHistogram shortTermValues; // 3 s windows, for the loudness range

    std::array<KWeightingFilter, kMaxChannels> filters;
    std::atomic<bool> resetRequested{false};
};
