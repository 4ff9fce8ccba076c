#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "gui/model/MeterBallistics.h"
#include "gui/model/MeterPanelLayout.h"
#include "gui/model/SegmentedBarMeter.h"

#include <limits>

using editortest::expectNear;

namespace
{
MeterReadings loudness(float integrated, float shortTerm = -120.0f, float truePeak = -120.0f)
{
    MeterReadings r;
    r.integratedLufs = integrated;
    r.shortTermLufs = shortTerm;
    r.truePeakHoldDbtp = truePeak;
    return r;
}

MeterReadings correlations(float output, float input)
{
    MeterReadings r;
    r.outputCorrelation = output;
    r.inputCorrelation = input;
    return r;
}
} // namespace

TEST(MeterBallistics, AtRestEverythingReadsTheFloor)
{
    MeterBallistics meters;
    meters.tick(MeterReadings{}); // no signal since the editor opened: every meter at -120
    EXPECT_EQ(meters.integratedText(), "-60.0");
    EXPECT_EQ(meters.shortTermText(), "S -60.0");
    EXPECT_EQ(meters.truePeakText(), "-60.0 dB");
    EXPECT_EQ(meters.correlationText(), "1.00");
    EXPECT_EQ(meters.correlationChangeText(), "+0.00");
    EXPECT_EQ(meters.correlationChangeTone(), StatusTone::good);
    EXPECT_EQ(meters.correlationTone(), StatusTone::good);
    EXPECT_FALSE(meters.isClipping());

    // Only the bottom segment shows, as the hold at -60.
    EXPECT_EQ(SegmentedBarMeter::litCount(meters.integrated(), 0.0f), 0);
    EXPECT_EQ(SegmentedBarMeter::holdIndex(meters.integratedHold(), 0.0f), 0);
    EXPECT_EQ(SegmentedBarMeter::holdIndex(meters.truePeakHold(), 3.0f), 0);
}

TEST(MeterBallistics, DisplaysFollowReadingsAndFallAtTwentyDbPerSecondInSilence)
{
    MeterBallistics meters;
    for (int i = 0; i < 200; ++i)
        meters.tick(loudness(-10.0f, -12.0f, -3.0f));
    ASSERT_NEAR(meters.integrated(), -10.0f, 1e-3f);
    ASSERT_NEAR(meters.shortTerm(), -12.0f, 1e-3f);
    ASSERT_NEAR(meters.truePeak(), -3.0f, 1e-3f);
    // A steady display keeps its hold on it rather than letting it drop and jump back every other tick.
    ASSERT_NEAR(meters.integratedHold(), meters.integrated(), 1e-6f);
    meters.tick(loudness(-10.0f, -12.0f, -3.0f));
    ASSERT_NEAR(meters.integratedHold(), meters.integrated(), 1e-6f);

    // One step of each smoothing factor: 0.3, 0.4 and 0.5 of the way.
    MeterBallistics step;
    step.tick(loudness(-20.0f, -20.0f, -20.0f));
    EXPECT_FLOAT_EQ(step.integrated(), -60.0f + 40.0f * 0.3f);
    EXPECT_FLOAT_EQ(step.shortTerm(), -60.0f + 40.0f * 0.4f);
    EXPECT_FLOAT_EQ(step.truePeak(), -60.0f + 40.0f * 0.5f);

    // Readings below -55 (and non-finite ones) make the display fall by 2/3 dB a tick; the hold
    // falls by 0.3 dB a tick once the display is below it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int tick = 1; tick <= 80; ++tick)
    {
        meters.tick(loudness(tick % 2 ? -70.0f : nan));
        if (tick == 74)
        {
            EXPECT_NEAR(meters.integrated(), -10.0f - 74 * MeterBallistics::kFallPerTick, 1e-3f);
            EXPECT_GT(meters.integrated(), -60.0f);
        }
        if (tick == 10)
        {
            EXPECT_NEAR(meters.integratedHold(), -10.0f - 10 * 0.3f, 1e-3f);
        }
    }
    EXPECT_EQ(meters.integrated(), -60.0f);
    EXPECT_EQ(meters.shortTerm(), -60.0f);

    // The -55 test is on the reading: a reading of -54 pulls the display up from -60.
    meters.tick(loudness(-54.0f));
    EXPECT_NEAR(meters.integrated(), -60.0f + 6.0f * 0.3f, 1e-4f);
}

TEST(MeterBallistics, ClipLightAndReset)
{
    MeterBallistics meters;
    meters.tick(loudness(-9.0f, -8.0f, 0.6f));
    EXPECT_FALSE(meters.isClipping()); // -60 halfway to +0.6 is still below 0
    for (int i = 0; i < 20; ++i)
        meters.tick(loudness(-9.0f, -8.0f, 0.6f));
    EXPECT_TRUE(meters.isClipping());
    EXPECT_EQ(meters.truePeakText(), "0.6 dB");

    meters.resetLoudness();
    EXPECT_EQ(meters.integrated(), -60.0f);
    EXPECT_EQ(meters.truePeakHold(), -60.0f);
    EXPECT_FALSE(meters.isClipping());
}

TEST(MeterBallistics, CorrelationSmoothingAndDropFlash)
{
    MeterBallistics meters;
    meters.tick(correlations(0.2f, 0.6f));
    EXPECT_FLOAT_EQ(meters.outputCorrelation(), 1.0f + (0.2f - 1.0f) * 0.45f);
    EXPECT_FLOAT_EQ(meters.inputCorrelation(), 1.0f + (0.6f - 1.0f) * 0.45f);
    EXPECT_FLOAT_EQ(meters.correlationChange(), -0.4f * 0.45f);
    // A drop of more than 0.15 in one tick flashes the change light warm for the next 12 ticks.
    EXPECT_EQ(meters.dropFlashTicks(), 12);
    EXPECT_EQ(meters.correlationChangeTone(), StatusTone::warm);
    EXPECT_EQ(meters.correlationChangeText(), "-0.18");

    for (int i = 0; i < 12; ++i)
    {
        EXPECT_TRUE(meters.isDropFlashing()) << i;
        meters.tick(correlations(0.2f, 0.2f));
    }
    EXPECT_FALSE(meters.isDropFlashing());

    // Falls of 0.125 a tick do not flash; one of 0.16 does.
    MeterBallistics small;
    small.tick(correlations(0.875f, 0.875f));
    EXPECT_FALSE(small.isDropFlashing());
    small.tick(correlations(0.75f, 0.75f));
    EXPECT_FALSE(small.isDropFlashing());
    small.tick(correlations(0.59f, 0.59f));
    EXPECT_TRUE(small.isDropFlashing());
}

TEST(MeterBallistics, CorrelationTonesAndTexts)
{
    struct Case
    {
        float output, input;
        StatusTone bar, change;
        const char* value;
        const char* changeText;
    };
    const Case cases[] = {
        {0.8f, 0.8f, StatusTone::good, StatusTone::good, "0.80", "+0.00"},
        {0.3f, 0.3f, StatusTone::amber, StatusTone::good, "0.30", "+0.00"},
        {-0.2f, -0.2f, StatusTone::warm, StatusTone::good, "-0.20", "+0.00"},
        {0.5f, 0.4f, StatusTone::good, StatusTone::amber, "0.50", "+0.10"},
        {0.9f, 0.5f, StatusTone::good, StatusTone::warm, "0.90", "+0.40"},
    };
    for (const auto& c : cases)
    {
        MeterBallistics meters;
        // Settle from the start value 1 without a drop flash: approach in small steps.
        for (float v = 1.0f; v > c.output; v -= 0.1f)
            for (int i = 0; i < 3; ++i)
                meters.tick(correlations(v, v));
        for (int i = 0; i < 100; ++i)
            meters.tick(correlations(c.output, c.input));
        ASSERT_FALSE(meters.isDropFlashing());
        EXPECT_EQ(meters.correlationTone(), c.bar) << c.output;
        EXPECT_EQ(meters.correlationChangeTone(), c.change) << c.output << " " << c.input;
        EXPECT_EQ(meters.correlationText(), c.value);
        EXPECT_EQ(meters.correlationChangeText(), c.changeText);
    }

    // A non-finite reading counts as -60; the bar and marker still end inside the track.
    MeterBallistics broken;
    broken.tick(correlations(std::numeric_limits<float>::quiet_NaN(), 1.0f));
    EXPECT_LT(broken.outputCorrelation(), -1.0f);
    EXPECT_EQ(MeterBallistics::correlationPosition(broken.outputCorrelation()), -1.0f);
}

TEST(MeterBallistics, LevelTextsNeverShowMinusZero)
{
    EXPECT_EQ(MeterBallistics::levelText(-0.04f), "0.0");
    EXPECT_EQ(MeterBallistics::levelText(0.04f), "0.0");
    EXPECT_EQ(MeterBallistics::levelText(-0.06f), "-0.1");
    EXPECT_EQ(MeterBallistics::levelText(-14.26f), "-14.3");
}

TEST(SegmentedBarMeter, ScaleFromMinus24ToTheTop)
{
    struct Case
    {
        float value, top;
        int lit;
    };
    const Case cases[] = {
        {-60.0f, 0.0f, 0}, {-24.0f, 0.0f, 0}, {-12.0f, 0.0f, 18}, {0.0f, 0.0f, 36}, {5.0f, 0.0f, 36},
        {3.0f, 3.0f, 36},  {-10.5f, 3.0f, 18}, // 13.5 / 27 = 0.5 of 36
        {-23.5f, 0.0f, 1},  // 0.75 segments rounds up
        {-23.75f, 0.0f, 0}, // 0.375 rounds down
    };
    for (const auto& c : cases)
        EXPECT_EQ(SegmentedBarMeter::litCount(c.value, c.top), c.lit) << c.value << " of " << c.top;

    EXPECT_EQ(SegmentedBarMeter::holdIndex(0.0f, 0.0f), 35);
    EXPECT_EQ(SegmentedBarMeter::holdIndex(-12.0f, 0.0f), 17);
    EXPECT_EQ(SegmentedBarMeter::holdIndex(-60.0f, 0.0f), 0);
    EXPECT_EQ(SegmentedBarMeter::holdIndex(-2.0e8f, 0.0f), -1);

    EXPECT_EQ(SegmentedBarMeter::segmentColour(0), juce::Colour(0xff2ecc71));
    EXPECT_EQ(SegmentedBarMeter::segmentColour(21), juce::Colour(0xfff1c40f)); // 21 / 35 = 0.6
    EXPECT_EQ(SegmentedBarMeter::segmentColour(35), juce::Colour(0xffe74c3c));
}

// At the design size the loudness track (61.3 units) has 1-unit gaps; the true-peak track is only about
// 29.7 units, shorter than the 35 gaps alone, so its segments and gaps are equally tall.
TEST(SegmentedBarMeter, SegmentsStayInsideTheirTrackAndNeverOverlap)
{
    const auto layout = MeterPanelLayout::forSize(176, 454);
    const auto loud = SegmentedBarMeter::layout(layout.loudness, true);
    const auto peak = SegmentedBarMeter::layout(layout.truePeakBar, false);
    EXPECT_NEAR(peak.track.getHeight(), 29.664f, 1e-3f);
    EXPECT_NEAR(loud.track.getHeight(), 61.336f, 1e-3f);
    EXPECT_NEAR(SegmentedBarMeter::segment(loud.track, 0).getHeight(), (61.336f - 35.0f) / 36.0f, 1e-4f);
    EXPECT_NEAR(SegmentedBarMeter::segment(peak.track, 0).getHeight(), 29.664f / 71.0f, 1e-4f);

    for (const auto& track : {loud.track, peak.track, juce::Rectangle<float>(0, 0, 20, 0)})
    {
        float above = track.getBottom();
        for (int i = 0; i < SegmentedBarMeter::kSegments; ++i)
        {
            const auto s = SegmentedBarMeter::segment(track, i);
            EXPECT_GE(s.getHeight(), 0.0f) << i;
            EXPECT_LE(s.getBottom(), above + 1e-4f) << i;
            EXPECT_GE(s.getY(), track.getY() - 1e-3f) << i;
            EXPECT_EQ(s.getX(), track.getX() + 2.5f);
            above = s.getY();
        }
        EXPECT_NEAR(SegmentedBarMeter::segment(track, 35).getY(), track.getY(), 1e-3f);
    }

    const juce::Rectangle<float> tall(0, 0, 20, 107);
    EXPECT_FLOAT_EQ(SegmentedBarMeter::segment(tall, 0).getHeight(), 2.0f);
    EXPECT_FLOAT_EQ(SegmentedBarMeter::segment(tall, 1).getBottom(), 104.0f);
}

TEST(MeterPanelLayout, DesignSizeGeometry)
{
    const auto l = MeterPanelLayout::forSize(176, 454);
    EXPECT_EQ(l.phaseFixButton, juce::Rectangle<int>(14, 341, 148, 22));
    EXPECT_EQ(l.amountSlider, juce::Rectangle<int>(58, 365, 60, 55));
    const int modeX[] = {12, 64, 116}, polarityX[] = {44, 86, 128};
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(l.modeButtons[k], juce::Rectangle<int>(modeX[k], 422, 48, 20));
        EXPECT_EQ(l.polarityButtons[k], juce::Rectangle<int>(polarityX[k], 264, 38, 22));
    }

    // The correlation (71 units) and the phase change (34) take what their rows need at the foot of the
    // 314-unit column, true peak keeps its 86.7 units, loudness has the rest.
    EXPECT_NEAR(l.loudness.getHeight(), 122.336f - 4.0f, 1e-3f);
    EXPECT_NEAR(l.truePeakBar.getY() - l.clipLightRow.getY(), 12.0f, 1e-3f);
    EXPECT_NEAR(l.clipLightRow.getHeight() + l.truePeakBar.getHeight(), 86.664f - 2.0f, 1e-3f);
    expectNear(l.correlation, juce::Rectangle<float>(10.0f, 219.0f, 156.0f, 67.0f));
    expectNear(l.correlationTrack, juce::Rectangle<float>(10.0f, 234.0f, 156.0f, 16.0f));
    expectNear(l.polarityWarning, juce::Rectangle<float>(12.0f, 264.0f, 34.0f, 22.0f));
    expectNear(l.phaseChange, juce::Rectangle<float>(10.0f, 289.0f, 156.0f, 32.0f));
    EXPECT_NEAR(l.phaseChangeLabel.getHeight(), 12.0f, 1e-3f);
    expectNear(l.phaseChangeValue, juce::Rectangle<float>(10.0f + 0.42f * 156.0f, 301.0f, 0.58f * 156.0f, 20.0f));
    EXPECT_EQ(l.phaseFixTop, 322.0f);
    // The phase-fix title is the top row inside the box, above the PHASE FIX button; its light too.
    expectNear(l.phaseFixBox, juce::Rectangle<float>(12.0f, 326.0f, 152.0f, 116.0f));
    expectNear(l.phaseFixTitle, juce::Rectangle<float>(12.0f, 326.0f, 152.0f, 15.0f));
    EXPECT_TRUE(l.phaseFixBox.reduced(1.0f).contains(l.phaseFixLight.expanded(3.0f)));
    EXPECT_LE(l.phaseFixTitle.getBottom(), (float)l.phaseFixButton.getY());

    // The loudness and true-peak bars reset the meters, down to the correlation block.
    EXPECT_EQ(l.resetArea, juce::Rectangle<int>(8, 8, 160, 209));
    EXPECT_TRUE(l.resetArea.contains(8, 216));
    EXPECT_TRUE(l.resetArea.contains(167, 8));
    EXPECT_FALSE(l.resetArea.contains(8, 217));
    EXPECT_FALSE(l.resetArea.contains(168, 100));
    EXPECT_FALSE(l.resetArea.contains(7, 100));

    // A panel too small for anything lays out empty rectangles rather than negative ones.
    const auto tiny = MeterPanelLayout::forSize(4, 4);
    EXPECT_TRUE(tiny.resetArea.isEmpty());
    EXPECT_GE(tiny.loudness.getHeight(), 0.0f);
}

TEST(MeterPanelLayout, PhaseFixAmountText)
{
    EXPECT_EQ(phaseFixAmountText(0.75), "75%");
    EXPECT_EQ(phaseFixAmountText(0.125), "12%"); // halves to even
    EXPECT_EQ(phaseFixAmountText(0.875), "88%");
    EXPECT_EQ(phaseFixAmountText(1.0), "100%");
    EXPECT_DOUBLE_EQ(phaseFixAmountFromText("75"), 0.75);
    EXPECT_DOUBLE_EQ(phaseFixAmountFromText("75%"), 0.75);
    EXPECT_DOUBLE_EQ(phaseFixAmountFromText(" 50 %"), 0.5);
}
