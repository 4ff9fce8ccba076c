#include <gtest/gtest.h>

#include "MixProblemTestSupport.h"
#include "TestSignals.h"
#include "analysis/MixProblemReport.h"

#include <cmath>

namespace
{
constexpr double kRate = 48000.0;
using mixproblemtest::levels;

juce::AudioBuffer<float> pinkNoise(double seconds, int channels = 2)
{
    juce::AudioBuffer<float> noise(channels, (int)(seconds * kRate));
    testsignals::PinkNoise(0.5f, 23).fill(noise);
    return noise;
}

/** `audio` with `seconds` of digital silence before and after it. */
juce::AudioBuffer<float> withSilenceAround(const juce::AudioBuffer<float>& audio, double seconds)
{
    const int pad = (int)(seconds * kRate);
    juce::AudioBuffer<float> out(audio.getNumChannels(), audio.getNumSamples() + 2 * pad);
    out.clear();
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        out.copyFrom(ch, pad, audio, ch, 0, audio.getNumSamples());
    return out;
}
} // namespace

// The whole programme is judged on its long-term spectrum, so the findings hold steady where the
// editor's single runs wander: pink noise sits within half a dB of neutral in every zone, SUB included,
// and a +9 dB Bell at 300 Hz reads as MUD's excess alone. Silence around the programme changes nothing.
TEST(MixProblemReport, JudgesTheLongTermSpectrum)
{
    const auto pink = pinkNoise(10.0);
    const auto clean = MixProblemReport::measure(pink, kRate);
    EXPECT_EQ(levels(clean), "000000");
    for (const auto& zone : clean.getZones())
        EXPECT_NEAR(zone.excessDb, 0.0f, 0.5f) << zone.name;

    auto boosted = pink;
    mixproblemtest::addBell(boosted, kRate, 300.0, 1.4);
    const auto muddy = MixProblemReport::measure(boosted, kRate);
    EXPECT_EQ(levels(muddy), "001000");
    const float mudExcess = muddy.getZones()[2].excessDb;
    EXPECT_GT(mudExcess, 5.5f);
    EXPECT_LT(mudExcess, 8.0f);

    const auto padded = MixProblemReport::measure(withSilenceAround(boosted, 3.0), kRate);
    EXPECT_EQ(levels(padded), "001000");
    EXPECT_NEAR(padded.getZones()[2].excessDb, mudExcess, 0.2f);
}

TEST(MixProblemReport, PhaseAndBalanceOfTheWholeProgramme)
{
    struct Case
    {
        const char* what;
        float leftGain, rightGain;
        int channels;
        const char* text;
        int level;
    };
    const Case cases[] = {
        {"in phase", 1.0f, 1.0f, 2, "PHASE OK", 0},
        {"mono", 1.0f, 1.0f, 1, "PHASE OK", 0},
        {"right inverted", 1.0f, -1.0f, 2, "PHASE RISK -1.00", 2},
        {"right 4 dB down", 1.0f, 0.631f, 2, "L/R IMBALANCE 4.0dB", 2},
        {"left 2.5 dB down", 0.75f, 1.0f, 2, "L/R OFFSET 2.5dB", 1},
    };
    const auto pink = pinkNoise(2.0);
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> audio(c.channels, pink.getNumSamples());
        audio.copyFrom(0, 0, pink.getReadPointer(0), pink.getNumSamples(), c.leftGain);
        if (c.channels > 1)
            audio.copyFrom(1, 0, pink.getReadPointer(1), pink.getNumSamples(), c.rightGain);
        const auto report = MixProblemReport::measure(audio, kRate);
        EXPECT_EQ(report.getWarningText(), c.text) << c.what;
        EXPECT_EQ(report.getWarningLevel(), c.level) << c.what;
    }
}

// Nothing to judge: silence, a programme shorter than the analyser needs to settle, no audio or no
// sample rate. No zone is judged, and the message is the one the editor shows for silence.
TEST(MixProblemReport, NothingToJudge)
{
    juce::AudioBuffer<float> silence(2, (int)kRate);
    silence.clear();
    const auto shortBurst = pinkNoise(0.1);
    const juce::AudioBuffer<float> empty(2, 0);
    const auto pink = pinkNoise(1.0);
    const std::pair<const juce::AudioBuffer<float>*, double> inputs[] = {
        {&silence, kRate}, {&shortBurst, kRate}, {&empty, kRate}, {&pink, 0.0}};
    for (const auto& [audio, rate] : inputs)
    {
        const auto report = MixProblemReport::measure(*audio, rate);
        for (const auto& zone : report.getZones())
        {
            EXPECT_EQ(zone.level, 0) << zone.name;
            EXPECT_TRUE(std::isnan(zone.excessDb)) << zone.name << ", " << audio->getNumSamples() << " samples";
        }
        EXPECT_EQ(report.getWarningText(), "PHASE OK");
    }
}
