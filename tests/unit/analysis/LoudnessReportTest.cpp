#include <gtest/gtest.h>

#include "AnalysisSignals.h"
#include "analysis/LoudnessMeter.h"
#include "analysis/LoudnessReport.h"

#include <cmath>

using namespace analysissignals;

namespace
{
class LoudnessReportCompliance : public ::testing::TestWithParam<double>
{
protected:
    double rate() const { return GetParam(); }

    /** One burst of `seconds` at `dbfs`, after `offset` seconds of silence, then `tail` of silence. */
    LoudnessReport burst(double offset, double seconds, double dbfs, double tail) const
    {
        return LoudnessReport::measure(
            toneProgramme({{offset, kSilence}, {seconds, dbfs}, {tail, kSilence}}, rate()), rate());
    }
};

/** Highest short-term value the live meter publishes while the programme plays in host blocks. */
float liveMaxShortTerm(const juce::AudioBuffer<float>& programme, double rate)
{
    LoudnessMeter meter;
    meter.prepare(rate, 2, 512);
    float best = -120.0f;
    for (int pos = 0; pos < programme.getNumSamples(); pos += 512)
    {
        meter.process(view(programme, pos, std::min(512, programme.getNumSamples() - pos)));
        best = std::max(best, meter.shortTerm.load());
    }
    return best;
}
} // namespace

// EBU Tech 3341 cases 10 and 11: 3 s bursts, at -23 dBFS placed at offsets spread over a whole
// window and across the measuring step, and at levels from -38 to -19 dBFS, read their own level as
// the maximum short-term loudness, both offline and on the live meter (at its 100 ms step).
TEST_P(LoudnessReportCompliance, MaximumShortTermOfBursts)
{
    for (int i = 0; i < 20; ++i)
    {
        const struct
        {
            double offset, dbfs;
        } bursts[] = {{0.1537 * i, -23.0}, {0.15 * i, -38.0 + i}};

        for (const auto& b : bursts)
        {
            const auto programme =
                toneProgramme({{b.offset, kSilence}, {3.0, b.dbfs}, {1.0, kSilence}}, rate());
            EXPECT_NEAR(LoudnessReport::measure(programme, rate()).maxShortTermLufs, b.dbfs, 0.1) << i;
            EXPECT_NEAR(liveMaxShortTerm(programme, rate()), b.dbfs, 0.1) << "live " << i;
        }
    }
}

// EBU Tech 3341 cases 13 and 14: 400 ms bursts at offsets spread over a window, and at levels from
// -38 to -19, read their own level as the maximum momentary loudness.
TEST_P(LoudnessReportCompliance, MaximumMomentaryOfBursts)
{
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_NEAR(burst(0.5 + 0.0213 * i, 0.4, -23.0, 0.5).maxMomentaryLufs, -23.0, 0.1) << "offset " << i;
        EXPECT_NEAR(burst(0.5 + 0.02 * i, 0.4, -38.0 + i, 0.5).maxMomentaryLufs, -38.0 + i, 0.1)
            << "level " << i;
    }
}

// EBU Tech 3342 case 1 and the EBU Tech 3341 case 1 tone, as the render tool sees them.
TEST_P(LoudnessReportCompliance, WholeProgrammeFigures)
{
    const auto r = LoudnessReport::measure(toneProgramme({{20.0, -20.0}, {20.0, -30.0}}, rate()), rate());
    EXPECT_NEAR(r.loudnessRangeLu, 10.0f, 1.0f);
    EXPECT_NEAR(r.integratedLufs, -20.0f - 10.0f * std::log10(2.0f / 1.1f), 0.1f);
    EXPECT_NEAR(r.maxMomentaryLufs, -20.0f, 0.1f);
    EXPECT_NEAR(r.maxShortTermLufs, -20.0f, 0.1f);
    EXPECT_NEAR(r.samplePeakDbfs, -20.0f, 0.01f);
    EXPECT_NEAR(r.truePeakDbtp, -20.0f, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(SampleRates, LoudnessReportCompliance, ::testing::Values(44100.0, 48000.0),
                         [](const auto& rateInfo) { return std::to_string((int)rateInfo.param); });

TEST(LoudnessReport, MissingLevelsReadMinus120)
{
    juce::AudioBuffer<float> silence(2, 48000 * 5);
    silence.clear();
    const auto quiet = LoudnessReport::measure(silence, 48000.0);
    EXPECT_EQ(quiet.integratedLufs, -120.0f);
    EXPECT_EQ(quiet.loudnessRangeLu, 0.0f);
    EXPECT_EQ(quiet.maxMomentaryLufs, -120.0f);
    EXPECT_EQ(quiet.maxShortTermLufs, -120.0f);
    EXPECT_EQ(quiet.truePeakDbtp, -120.0f);
    EXPECT_EQ(quiet.samplePeakDbfs, -120.0f);

    // Shorter than a momentary window: only the peaks exist.
    const auto blip = LoudnessReport::measure(toneProgramme({{0.3, -6.0}}, 48000.0), 48000.0);
    EXPECT_EQ(blip.integratedLufs, -120.0f);
    EXPECT_EQ(blip.maxMomentaryLufs, -120.0f);
    EXPECT_NEAR(blip.samplePeakDbfs, -6.0f, 0.01f);
    EXPECT_NEAR(blip.truePeakDbtp, -6.0f, 0.2f);
}

// A peak in the last samples still counts, though the true-peak interpolator only delivers it later.
TEST(LoudnessReport, PeakAtTheVeryEndCounts)
{
    juce::AudioBuffer<float> audio(1, 48000);
    audio.clear();
    audio.setSample(0, 47999, 0.5f);
    const auto r = LoudnessReport::measure(audio, 48000.0);
    EXPECT_NEAR(r.samplePeakDbfs, -6.02f, 0.01f);
    EXPECT_GT(r.truePeakDbtp, -6.5f);
}
