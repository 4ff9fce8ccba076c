/*
 * Checks MasterCheckCard, which turns integrated loudness and true-peak readings into readout
 * texts, a peak tone, a headroom line to the -1 dBTP ceiling and four target rows, and also lays
 * out the card and a single row. Each readout case builds a fresh card and calls update once, so
 * no state carries from one case to the next.
 */
#include <gtest/gtest.h>

#include "gui/model/MasterCheckCard.h"

#include <limits>
#include <string>

namespace
{
/** Verdict and tone of every row in display order: PASS/FAIL and g(ood), a(mber), w(arm). */
std::string verdicts(const MasterCheckCard& card)
{
    std::string out;
    for (const auto& row : card.rows())
    {
        // Any tone that is neither good nor amber is written as w, so the strings would also show
        // a tone other than these three.
        out += row.verdictText.toStdString() + (row.tone == StatusTone::good ? "/g" : row.tone == StatusTone::amber ? "/a" : "/w");
        out += " ";
    }
    return out;
}
} // namespace

TEST(MasterCheckCard, ReadoutsAndVerdicts)
{
    struct Case
    {
        float integrated, truePeak;
        const char* integratedText;
        const char* truePeakText;
        StatusTone peakTone;
        const char* headroom;
        const char* rows; // Spotify, Apple Music, YouTube, Club / DJ
    };
    // Headroom is -1 minus the peak as shown: -1.2 gives 0.2, 0.3 gives -1.3, and a -120 peak
    // shown as -60 gives 59. In these cases a row is amber when either the loudness or the peak
    // misses, and warm when both miss.
    const Case cases[] = {
        // Before any audio the meters read -120, shown as -60; safe but far from every target.
        {-120.0f, -120.0f, "-60.0 LUFS", "-60.0 dBTP", StatusTone::good, "59.0 dB", "FAIL/a FAIL/a FAIL/a FAIL/a "},
        {-14.6f, -1.2f, "-14.6 LUFS", "-1.2 dBTP", StatusTone::good, "0.2 dB", "PASS/g FAIL/a PASS/g FAIL/a "},
        {-14.0f, -0.5f, "-14.0 LUFS", "-0.5 dBTP", StatusTone::warm, "-0.5 dB", "FAIL/a FAIL/w FAIL/a FAIL/w "},
        // Exactly 1 LU off and exactly at the ceiling both pass.
        {-15.0f, -1.0f, "-15.0 LUFS", "-1.0 dBTP", StatusTone::good, "0.0 dB", "PASS/g PASS/g PASS/g FAIL/a "},
        {-8.5f, 0.3f, "-8.5 LUFS", "0.3 dBTP", StatusTone::warm, "-1.3 dB", "FAIL/w FAIL/w FAIL/w FAIL/a "},
    };
    for (const auto& c : cases)
    {
        MasterCheckCard card;
        card.update(c.integrated, c.truePeak);
        EXPECT_EQ(card.integratedText(), c.integratedText);
        EXPECT_EQ(card.truePeakText(), c.truePeakText);
        EXPECT_EQ(card.truePeakTone(), c.peakTone) << c.truePeakText;
        EXPECT_EQ(card.headroomText(), juce::String("Headroom to -1 dBTP ceiling: ") + c.headroom);
        EXPECT_EQ(verdicts(card), c.rows) << c.integratedText << " " << c.truePeakText;
    }
}

TEST(MasterCheckCard, RowsNameTheirTargets)
{
    const MasterCheckCard card;
    const auto rows = card.rows();
    const char* names[] = {"Spotify", "Apple Music", "YouTube", "Club / DJ"};
    const char* targets[] = {"-14 LUFS", "-16 LUFS", "-14 LUFS", "-8 LUFS"};
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(rows[i].name, names[i]);
        EXPECT_EQ(rows[i].targetText, targets[i]);
    }
}

TEST(MasterCheckCard, NonFiniteReadingsKeepTheValueShown)
{
    MasterCheckCard card;
    card.update(-14.2f, -3.0f);
    // NaN and infinity are ignored, so the last finite readings stay shown.
    card.update(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(card.integrated(), -14.2f);
    EXPECT_EQ(card.truePeak(), -3.0f);
}

TEST(MasterCheckCard, LayoutAtTheDefaultSize)
{
    // At 460 by 340 the content is inset 14 px, leaving 432 px split into two 216 px value
    // columns, and the four rows are 26 px tall from y 108. A row gives 90 px to the name, 74 to
    // the target, 54 to the light and the remaining 214 to the verdict.
    const auto l = MasterCheckCard::layout(460, 340);
    EXPECT_EQ(l.title, juce::Rectangle<float>(14, 14, 432, 22));
    EXPECT_EQ(l.integratedLabel, juce::Rectangle<float>(14, 42, 216, 14));
    EXPECT_EQ(l.integratedValue, juce::Rectangle<float>(14, 56, 216, 26));
    EXPECT_EQ(l.truePeakLabel, juce::Rectangle<float>(230, 42, 216, 14));
    EXPECT_EQ(l.truePeakValue, juce::Rectangle<float>(230, 56, 216, 26));
    EXPECT_EQ(l.headroom, juce::Rectangle<float>(14, 86, 432, 16));
    const float rowY[] = {108, 134, 160, 186};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(l.rows[i], juce::Rectangle<float>(14, rowY[i], 432, 26));

    const auto row = MasterCheckCard::layoutRow(l.rows[0]);
    EXPECT_EQ(row.name, juce::Rectangle<float>(14, 108, 90, 26));
    EXPECT_EQ(row.target, juce::Rectangle<float>(104, 108, 74, 26));
    EXPECT_EQ(row.light, juce::Rectangle<float>(178, 108, 54, 26));
    EXPECT_EQ(row.verdict, juce::Rectangle<float>(232, 108, 214, 26));

    // A card too small for its rows gives them what is left, never negative sizes.
    const auto small = MasterCheckCard::layout(100, 120);
    for (const auto& r : small.rows)
        EXPECT_GE(r.getHeight(), 0.0f);
}
