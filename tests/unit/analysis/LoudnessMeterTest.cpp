#include <gtest/gtest.h>

#include "AnalysisSignals.h"
#include "analysis/LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <thread>

using namespace analysissignals;

namespace
{
/** Feeds a programme one 100 ms block at a time and records the values published after each block. */
struct BlockReadings
{
    std::vector<float> momentary, shortTerm;
};

BlockReadings feedBlocks(LoudnessMeter& meter, const juce::AudioBuffer<float>& programme)
{
    BlockReadings r;
    const int block = meter.getBlockLength();
    for (int pos = 0; pos + block <= programme.getNumSamples(); pos += block)
    {
        meter.process(view(programme, pos, block));
        r.momentary.push_back(meter.momentary.load());
        r.shortTerm.push_back(meter.shortTerm.load());
    }
    return r;
}

double energyOf(double lufs)
{
    return std::pow(10.0, (lufs + 0.691) / 10.0);
}

class LoudnessCompliance : public ::testing::TestWithParam<double>
{
protected:
    double rate() const { return GetParam(); }

    /** Prepares a stereo meter at the rate under test. */
    void prepare(LoudnessMeter& m) const { m.prepare(rate(), 2, 512); }
};
} // namespace

// Integrated loudness of the tone sequences of the EBU Tech 3341 minimum-requirement cases 1 to 5;
// cases 1 and 2 also read momentary and short-term at the end.
TEST_P(LoudnessCompliance, IntegratedLoudnessOfToneSequences)
{
    struct Case
    {
        const char* name;
        std::vector<Stretch> programme;
        float expected;
        bool steady;
    };
    const Case cases[] = {
        {"3341-1", {{20.0, -23.0}}, -23.0f, true},
        {"3341-2", {{20.0, -33.0}}, -33.0f, true},
        {"3341-3", {{10.0, -36.0}, {60.0, -23.0}, {10.0, -36.0}}, -23.0f, false},
        {"3341-4",
         {{10.0, -72.0}, {10.0, -36.0}, {60.0, -23.0}, {10.0, -36.0}, {10.0, -72.0}},
         -23.0f,
         false},
        {"3341-5", {{20.0, -26.0}, {20.1, -20.0}, {20.0, -26.0}}, -23.0f, false},
    };

    for (const auto& c : cases)
    {
        LoudnessMeter meter;
        prepare(meter);
        meter.process(toneProgramme(c.programme, rate()));
        EXPECT_NEAR(meter.integrated.load(), c.expected, 0.1f) << c.name;
        if (c.steady)
        {
            EXPECT_NEAR(meter.momentary.load(), c.expected, 0.1f) << c.name;
            EXPECT_NEAR(meter.shortTerm.load(), c.expected, 0.1f) << c.name;
        }
    }
}

// EBU Tech 3341 cases 9 and 12: bursts whose period equals the window read a constant level at
// every update once the window is full.
TEST_P(LoudnessCompliance, ShortTermAndMomentaryOfPeriodicBursts)
{
    {
        std::vector<Stretch> programme;
        for (int i = 0; i < 5; ++i)
            programme.insert(programme.end(), {{1.34, -20.0}, {1.66, -30.0}});
        LoudnessMeter meter;
        prepare(meter);
        const auto r = feedBlocks(meter, toneProgramme(programme, rate()));
        for (size_t b = 29; b < r.shortTerm.size(); ++b)
            ASSERT_NEAR(r.shortTerm[b], -23.0f, 0.1f) << "3341-9 block " << b;
    }
    {
        std::vector<Stretch> programme;
        for (int i = 0; i < 25; ++i)
            programme.insert(programme.end(), {{0.18, -20.0}, {0.22, -30.0}});
        LoudnessMeter meter;
        prepare(meter);
        const auto r = feedBlocks(meter, toneProgramme(programme, rate()));
        for (size_t b = 9; b < r.momentary.size(); ++b)
            ASSERT_NEAR(r.momentary[b], -23.0f, 0.1f) << "3341-12 block " << b;
    }
}

// EBU Tech 3342 cases 1 to 4 (5 and 6 are recorded programmes).
TEST_P(LoudnessCompliance, LoudnessRangeOfToneSequences)
{
    struct Case
    {
        const char* name;
        std::vector<Stretch> programme;
        float expected;
    };
    const Case cases[] = {
        {"3342-1", {{20.0, -20.0}, {20.0, -30.0}}, 10.0f},
        {"3342-2", {{20.0, -20.0}, {20.0, -15.0}}, 5.0f},
        {"3342-3", {{20.0, -40.0}, {20.0, -20.0}}, 20.0f},
        {"3342-4", {{20.0, -50.0}, {20.0, -35.0}, {20.0, -20.0}, {20.0, -35.0}, {20.0, -50.0}}, 15.0f},
    };

    for (const auto& c : cases)
    {
        LoudnessMeter meter;
        prepare(meter);
        meter.process(toneProgramme(c.programme, rate()));
        EXPECT_NEAR(meter.loudnessRange.load(), c.expected, 1.0f) << c.name;
    }
}

// Silence is gated out of the range instead of widening it.
TEST_P(LoudnessCompliance, SilenceDoesNotWidenTheRange)
{
    LoudnessMeter meter;
    prepare(meter);
    meter.process(toneProgramme({{20.0, -20.0}, {20.0, kSilence}, {20.0, -30.0}}, rate()));
    EXPECT_NEAR(meter.loudnessRange.load(), 10.0f, 1.0f);
}

// The gating blocks are the 400 ms windows at every 100 ms step: a lone 100 ms burst lies in four of
// them, each holding a quarter of its energy.
TEST_P(LoudnessCompliance, IntegratesOverlappingWindows)
{
    LoudnessMeter meter;
    prepare(meter);
    meter.process(toneProgramme({{1.0, kSilence}, {0.1, -20.0}, {1.0, kSilence}}, rate()));
    EXPECT_NEAR(meter.integrated.load(), -20.0f - 6.02f, 0.1f);
}

// The K-weighting at 1 kHz is cancelled by the -0.691 offset; one channel carries half the power.
TEST_P(LoudnessCompliance, SineReadsItsLevel)
{
    LoudnessMeter stereo;
    prepare(stereo);
    const auto r = feedBlocks(stereo, toneProgramme({{0.4, -20.0}}, rate()));
    ASSERT_EQ(r.momentary.size(), 4u);
    EXPECT_NEAR(r.momentary.back(), -20.0f, 0.05f);

    auto oneChannel = toneProgramme({{0.4, -20.0}}, rate());
    oneChannel.clear(1, 0, oneChannel.getNumSamples());
    LoudnessMeter meter;
    prepare(meter);
    meter.process(oneChannel);
    EXPECT_NEAR(meter.momentary.load(), -23.01f, 0.05f);
}

// Momentary follows a 20 dB step within 400 ms, short-term within 3 s, and both update every 100 ms.
TEST_P(LoudnessCompliance, FollowsALevelStep)
{
    LoudnessMeter meter;
    prepare(meter);
    const auto r = feedBlocks(meter, toneProgramme({{4.0, -40.0}, {3.0, -20.0}}, rate()));
    ASSERT_EQ(r.momentary.size(), 70u);
    EXPECT_LT(r.momentary[42], -21.0f);
    EXPECT_NEAR(r.momentary[43], -20.0f, 0.1f);
    EXPECT_LT(r.shortTerm[68], -20.1f);
    EXPECT_NEAR(r.shortTerm[69], -20.0f, 0.1f);
}

TEST_P(LoudnessCompliance, DigitalSilence)
{
    LoudnessMeter meter;
    prepare(meter);
    meter.process(toneProgramme({{2.0, kSilence}}, rate()));
    EXPECT_EQ(meter.momentary.load(), -120.0f);
    EXPECT_EQ(meter.shortTerm.load(), -120.0f);
    EXPECT_EQ(meter.integrated.load(), -120.0f); // nothing was ever gated

    meter.process(toneProgramme({{3.0, -23.0}, {1.0, kSilence}}, rate()));
    const float measured = meter.integrated.load();
    meter.process(toneProgramme({{5.0, kSilence}}, rate()));
    EXPECT_EQ(meter.momentary.load(), -120.0f);
    EXPECT_EQ(meter.shortTerm.load(), -120.0f);
    EXPECT_EQ(meter.integrated.load(), measured); // silence never passes the gate
}

TEST_P(LoudnessCompliance, BelowTheAbsoluteGateNothingIsIntegrated)
{
    LoudnessMeter meter;
    prepare(meter);
    meter.process(toneProgramme({{5.0, -75.0}}, rate()));
    EXPECT_NEAR(meter.momentary.load(), -75.0f, 0.1f);
    EXPECT_EQ(meter.integrated.load(), -120.0f);
}

// Preparation restarts the measurement but the published range stays until six short-term values
// (3.5 s) exist again.
TEST_P(LoudnessCompliance, RangeWaitsForSixShortTermValues)
{
    LoudnessMeter meter;
    prepare(meter);
    meter.process(toneProgramme({{20.0, -20.0}, {20.0, -30.0}}, rate()));
    const float before = meter.loudnessRange.load();
    ASSERT_GT(before, 5.0f);

    meter.prepare(rate(), 2, 512);
    const auto steady = toneProgramme({{3.6, -23.0}}, rate());
    const int block = meter.getBlockLength();
    meter.process(view(steady, 0, 34 * block));
    EXPECT_EQ(meter.loudnessRange.load(), before);
    meter.process(view(steady, 34 * block, block));
    EXPECT_NEAR(meter.loudnessRange.load(), 0.0f, 0.1f);
}

// Host blocks of any size give the same readings as one long block.
TEST_P(LoudnessCompliance, ReadingsDoNotDependOnHostBlockSize)
{
    const auto programme = toneProgramme({{3.0, -30.0}, {4.0, -18.0}, {3.0, -26.0}}, rate());
    LoudnessMeter whole;
    prepare(whole);
    whole.process(programme);

    for (int hostBlock : {1, 37, 512, 4097, 100000})
    {
        LoudnessMeter meter;
        prepare(meter);
        for (int pos = 0; pos < programme.getNumSamples(); pos += hostBlock)
            meter.process(view(programme, pos, std::min(hostBlock, programme.getNumSamples() - pos)));
        EXPECT_NEAR(meter.momentary.load(), whole.momentary.load(), 1e-3f) << hostBlock;
        EXPECT_NEAR(meter.shortTerm.load(), whole.shortTerm.load(), 1e-3f) << hostBlock;
        EXPECT_NEAR(meter.integrated.load(), whole.integrated.load(), 1e-3f) << hostBlock;
        EXPECT_NEAR(meter.loudnessRange.load(), whole.loudnessRange.load(), 1e-3f) << hostBlock;
    }
}

// reset() publishes cleared values at once; the measurement itself is cleared by the next block, so
// nothing measured before the reset reaches the values after it.
TEST_P(LoudnessCompliance, ResetIsHandedToTheNextBlock)
{
    LoudnessMeter meter;
    prepare(meter);
    meter.process(toneProgramme({{10.0, -20.0}, {10.0, -30.0}}, rate()));
    ASSERT_GT(meter.loudnessRange.load(), 5.0f);

    meter.reset();
    EXPECT_EQ(meter.momentary.load(), -120.0f);
    EXPECT_EQ(meter.shortTerm.load(), -120.0f);
    EXPECT_EQ(meter.integrated.load(), -120.0f);
    EXPECT_EQ(meter.loudnessRange.load(), 0.0f);

    meter.process(toneProgramme({{10.0, -30.0}}, rate()));
    EXPECT_NEAR(meter.integrated.load(), -30.0f, 0.05f);
    EXPECT_NEAR(meter.shortTerm.load(), -30.0f, 0.05f);
    EXPECT_NEAR(meter.loudnessRange.load(), 0.0f, 0.1f);
}

TEST_P(LoudnessCompliance, ResetFromAnotherThreadWhileMeasuring)
{
    LoudnessMeter meter;
    prepare(meter);
    const auto loud = toneProgramme({{0.05, -10.0}}, rate());
    std::atomic<bool> done{false};
    std::thread resetter(
        [&]
        {
            while (!done.load())
            {
                meter.reset();
                std::this_thread::yield();
            }
        });
    for (int i = 0; i < 400; ++i)
        meter.process(loud);
    done.store(true);
    resetter.join();

    meter.reset();
    meter.process(toneProgramme({{5.0, -23.0}}, rate()));
    EXPECT_NEAR(meter.integrated.load(), -23.0f, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(SampleRates, LoudnessCompliance, ::testing::Values(44100.0, 48000.0),
                         [](const auto& rateInfo) { return std::to_string((int)rateInfo.param); });

// A programme longer than any cap: 90 minutes at one level then 60 minutes 10 dB louder, measured at a
// low rate to keep the test quick. Both parts count, weighted by their duration.
TEST(LoudnessMeterLongProgramme, MeasuresHoursWhole)
{
    constexpr double rate = 8000.0;
    LoudnessMeter meter;
    meter.prepare(rate, 1, 800);

    // 100 blocks of a 1 kHz tone; an exact number of periods, so it repeats seamlessly.
    auto tone = [&](double dbfs) { return toneProgramme({{10.0, dbfs}}, rate, 1); };
    const auto quiet = tone(-30.0), loud = tone(-20.0);

    for (int i = 0; i < 90 * 6; ++i)
        meter.process(quiet);
    const double quietLufs = meter.momentary.load();
    for (int i = 0; i < 60 * 6; ++i)
        meter.process(loud);
    const double loudLufs = meter.momentary.load();

    const double expected =
        10.0 * std::log10((90.0 * energyOf(quietLufs) + 60.0 * energyOf(loudLufs)) / 150.0) - 0.691;
    EXPECT_NEAR(meter.integrated.load(), expected, 0.02);
    EXPECT_NEAR(meter.loudnessRange.load(), loudLufs - quietLufs, 0.2);
}
