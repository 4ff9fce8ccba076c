#include <gtest/gtest.h>

#include "AnalysisSignals.h"
#include "analysis/LoudnessMeter.h"
#include "analysis/SpectrumAnalyzer.h"
#include "analysis/TruePeakMeter.h"

#include <cstddef>
#include <memory>

// Every heap allocation of this process goes through these (operator new and JUCE's HeapBlock both end
// in malloc), so counting here catches anything an audio-thread routine might allocate. Counting is
// armed per thread, so other threads and other tests are unaffected.
extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
}

namespace
{
thread_local bool countingArmed = false;
thread_local long allocationCount = 0;

void noteAllocation() noexcept
{
    if (countingArmed)
        ++allocationCount;
}
} // namespace

extern "C"
{
    void* malloc(size_t size)
    {
        noteAllocation();
        return __libc_malloc(size);
    }

    void* calloc(size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }

    void* realloc(void* pointer, size_t size)
    {
        noteAllocation();
        return __libc_realloc(pointer, size);
    }
}

namespace
{
/** Counts the allocations made on this thread while it exists. */
class AllocationCounter
{
public:
    AllocationCounter()
    {
        allocationCount = 0;
        countingArmed = true;
    }
    ~AllocationCounter() { countingArmed = false; }
    long count() const { return allocationCount; }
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
