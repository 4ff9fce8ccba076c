#include <gtest/gtest.h>

#include "AnalysisSignals.h"
#include "RealtimeProbe.h"
#include "analysis/LoudnessMeter.h"
#include "analysis/FrequencyAnalyzer.h"
#include "analysis/TruePeakMeter.h"
#include "dsp/TruePeakLimiter.h"
#include "TestSignals.h"

#include <cstddef>
#include <memory>

namespace
{
/** Counts the allocations made on this thread while it exists. */
class AllocationCounter
{
public:
    long count() const { return probe.allocations(); }

private:
    RealtimeProbe probe;
};

using namespace analysissignals;

constexpr double kRate = 48000.0;
constexpr int kAnnouncedBlock = 256;
} // namespace

TEST(RealtimeAllocation, CounterSeesAllocations)
{
    AllocationCounter counter;
    juce::AudioBuffer<float> scratch(2, 512);
    auto owned = std::make_unique<int>(1);
    EXPECT_GE(counter.count(), 2);
}

// After preparation, measuring never allocates: host blocks smaller, equal and larger than announced,
// through many 100 ms blocks and spectrum hops, and across a reset handed over from the editor.
TEST(RealtimeAllocation, AnalysersDoNotAllocateAfterPreparation)
{
    auto spectrum = std::make_unique<SpectrumAnalyzer>();
    auto loudness = std::make_unique<LoudnessMeter>();
    auto truePeak = std::make_unique<TruePeakMeter>();
    spectrum->prepare(kRate);
    loudness->prepare(kRate, 2, kAnnouncedBlock);
    truePeak->prepare(kRate, 2, kAnnouncedBlock);

    const auto programme = toneProgramme({{5.0, -12.0}}, kRate);

    AllocationCounter counter;
    int pos = 0;
    for (int hostBlock : {64, kAnnouncedBlock, 4 * kAnnouncedBlock + 17, 48000})
    {
        for (int i = 0; i < 4 && pos + hostBlock <= programme.getNumSamples(); ++i, pos += hostBlock)
        {
            const juce::AudioBuffer<float> block(
                const_cast<float* const*>(programme.getArrayOfReadPointers()), 2, pos, hostBlock);
            spectrum->pushSamples(block);
            loudness->process(block);
            truePeak->process(block);
        }
        loudness->reset();
        truePeak->reset();
    }
    EXPECT_EQ(counter.count(), 0);
    EXPECT_GT(pos, 4 * 48000);
}

// The mastering limiter limiting hard, in blocks longer than announced.
TEST(RealtimeAllocation, TruePeakLimiterDoesNotAllocateAfterPreparation)
{
    TruePeakLimiter limiter;
    TruePeakLimiter::Settings settings;
    limiter.prepare(kRate, 2, kAnnouncedBlock, settings);
    juce::AudioBuffer<float> loud(2, (int)kRate);
    testsignals::fillNoise(loud, 1.0f, 8);

    RealtimeProbe probe;
    for (int pos = 0; pos + 4 * kAnnouncedBlock <= loud.getNumSamples(); pos += 4 * kAnnouncedBlock)
    {
        juce::AudioBuffer<float> block(loud.getArrayOfWritePointers(), 2, pos, 4 * kAnnouncedBlock);
        limiter.process(block);
    }
    EXPECT_EQ(probe.allocations(), 0);
    EXPECT_EQ(probe.blockingCalls(), 0);
}
