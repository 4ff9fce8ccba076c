#include <gtest/gtest.h>

#include "analysis/MasterCheck.h"

#include <cmath>
#include <limits>
#include <string>

namespace
{
using Status = MasterCheck::Status;

/** Status of every target in display order, as a compact string: P(ass), p(artial), F(ail). */
std::string statuses(float integrated, float truePeak)
{
    std::string out;
    for (const auto& t : MasterCheck::kTargets)
    {
        const auto v = MasterCheck::judge(integrated, truePeak, t.loudnessLufs);
        EXPECT_EQ(std::string(MasterCheck::verdictText(v)), v.pass ? "PASS" : "FAIL");
        out += v.status == Status::pass ? 'P' : v.status == Status::partial ? 'p' : 'F';
    }
    return out;
}
} // namespace

TEST(MasterCheck, TargetsInDisplayOrder)
{
    const char* names[] = {"Spotify", "Apple Music", "YouTube", "Club / DJ"};
    const float levels[] = {-14.0f, -16.0f, -14.0f, -8.0f};
    for (size_t i = 0; i < MasterCheck::kTargets.size(); ++i)
    {
        EXPECT_EQ(std::string(MasterCheck::kTargets[i].name), names[i]);
        EXPECT_EQ(MasterCheck::kTargets[i].loudnessLufs, levels[i]);
    }
}

TEST(MasterCheck, Verdicts)
{
    struct Case
    {
        float integrated, truePeak;
        const char* expected;
    };
    const Case cases[] = {
        {-60.0f, -60.0f, "pppp"}, // before any audio: not within, but safe
        {-14.6f, -1.2f, "PpPp"},  // Apple Music is 1.4 LU off
        {-14.0f, -0.5f, "pFpF"},  // within but over the ceiling; neither for the others
        {-15.0f, -1.0f, "PPPp"},  // exactly 1 LU off and exactly at the ceiling both pass
        {-13.0f, -1.0f, "PpPp"},  {-8.0f, 0.3f, "FFFp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statuses(c.integrated, c.truePeak), c.expected)
            << c.integrated << " LUFS, " << c.truePeak << " dBTP";
}

TEST(MasterCheck, HeadroomAndCeiling)
{
    EXPECT_FLOAT_EQ(MasterCheck::headroomDb(-60.0f), 59.0f);
    EXPECT_FLOAT_EQ(MasterCheck::headroomDb(0.3f), -1.3f);
    EXPECT_FALSE(MasterCheck::exceedsCeiling(-1.0f));
    EXPECT_TRUE(MasterCheck::exceedsCeiling(-0.9f));
}

// Meter readings are shown no lower than -60; a non-finite reading keeps what was shown.
TEST(MasterCheck, DisplayValues)
{
    EXPECT_EQ(MasterCheck::displayValue(-120.0f, -20.0f), -60.0f);
    EXPECT_EQ(MasterCheck::displayValue(-14.2f, -60.0f), -14.2f);
    EXPECT_EQ(MasterCheck::displayValue(std::numeric_limits<float>::quiet_NaN(), -14.2f), -14.2f);
    EXPECT_EQ(MasterCheck::displayValue(std::numeric_limits<float>::infinity(), -14.2f), -14.2f);
}
