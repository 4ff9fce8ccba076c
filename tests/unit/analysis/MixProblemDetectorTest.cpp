#include <gtest/gtest.h>

#include "analysis/MixProblemDetector.h"

#include <cmath>
#include <limits>
#include <string>

namespace
{
using Spectrum = MixProblemDetector::Spectrum;

/** A spectrum flat at baseDb with the bins of lowHz ... highHz raised by raiseDb. With `compensate`,
    as many bins at the top of the reference range are lowered by the same amount, so the reference
    (the mean of 60 Hz ... 16 kHz) stays exactly at baseDb. */
Spectrum spectrumWith(double rate, float lowHz, float highHz, float raiseDb, bool compensate = false,
                      float baseDb = -40.0f)
{
    Spectrum s;
    s.fill(baseDb);
    const int lo = MixProblemDetector::binFor(lowHz, rate), hi = MixProblemDetector::binFor(highHz, rate);
    for (int k = lo; k <= hi; ++k)
        s[(size_t)k] += raiseDb;
    if (compensate)
    {
        const int top = MixProblemDetector::binFor(16000.0, rate);
        for (int k = top - (hi - lo); k <= top; ++k)
            s[(size_t)k] -= raiseDb;
    }
    return s;
}

std::string levels(const MixProblemDetector& detector)
{
    std::string out;
    for (const auto& zone : detector.getZones())
        out += char('0' + zone.level);
    return out;
}
} // namespace

TEST(MixProblemDetector, ZonesInBarOrderWithTheirCorrectiveBands)
{
    const MixProblemDetector detector;
    const char* names[] = {"SUB", "BOOM", "MUD", "BOX", "HARSH", "SIBIL"};
    const float centres[] = {25, 100, 300, 500, 3000, 6500};
    const float gains[] = {-4, -4, -3, -3, -3, -3};
    const float qs[] = {0.7f, 1.5f, 1.4f, 1.6f, 2.0f, 3.0f};
    for (size_t i = 0; i < 6; ++i)
    {
        const auto& zone = detector.getZones()[i];
        EXPECT_STREQ(zone.name, names[i]);
        EXPECT_EQ(zone.centreHz, centres[i]);
        EXPECT_EQ(zone.gainDb, gains[i]);
        EXPECT_EQ(zone.q, qs[i]);
        EXPECT_EQ(zone.level, 0);
    }
    EXPECT_TRUE(detector.getWarningText().isEmpty());
}

TEST(MixProblemDetector, BinsNeverIncludeBinZero)
{
    // 48 kHz: 11.71875 Hz per bin; SUB is bins 1 and 2, the reference 5 ... 1365.
    EXPECT_EQ(MixProblemDetector::binFor(20.0, 48000.0), 1);
    EXPECT_EQ(MixProblemDetector::binFor(30.0, 48000.0), 2);
    EXPECT_EQ(MixProblemDetector::binFor(60.0, 48000.0), 5);
    EXPECT_EQ(MixProblemDetector::binFor(16000.0, 48000.0), 1365);
    EXPECT_EQ(MixProblemDetector::binFor(16000.0, 44100.0), 1486);
    EXPECT_EQ(MixProblemDetector::binFor(16000.0, 8000.0), 2047);

    Spectrum s;
    s.fill(-40.0f);
    s[0] = 100.0f;
    s[1] = -20.0f;
    EXPECT_DOUBLE_EQ(MixProblemDetector::meanDb(s, 0, 0), -20.0); // bin 1 instead of bin 0
    EXPECT_DOUBLE_EQ(MixProblemDetector::meanDb(s, 0, 2), -30.0);
    EXPECT_DOUBLE_EQ(MixProblemDetector::meanDb(s, 3, 1), -40.0); // at least one bin
}

TEST(MixProblemDetector, ZoneLevelsAgainstTheReference)
{
    struct Case
    {
        const char* what;
        double rate;
        float lowHz, highHz, raiseDb;
        bool compensate;
        float baseDb;
        const char* expected; // SUB BOOM MUD BOX HARSH SIBIL
    };
    const Case cases[] = {
        {"flat 48k", 48000, 1000, 1000, 0, false, -40, "000000"},
        {"flat 44.1k", 44100, 1000, 1000, 0, false, -40, "000000"},
        {"MUD +10 at 48k", 48000, 200, 400, 10, false, -40, "002000"},
        {"MUD +6 at 48k", 48000, 200, 400, 6, false, -40, "001000"},
        // The raised bins lift the reference by about 0.1 dB, so exactly 8 dB is not yet a problem.
        {"MUD +8 at 48k", 48000, 200, 400, 8, false, -40, "001000"},
        {"MUD +10 at 44.1k", 44100, 200, 400, 10, false, -40, "002000"},
        {"MUD +6 at 44.1k", 44100, 200, 400, 6, false, -40, "001000"},
        {"SUB +10 at 48k", 48000, 20, 30, 10, false, -40, "200000"},
        {"SUB +6 at 44.1k", 44100, 20, 30, 6, false, -40, "100000"},
        {"SUB +4.9 at 44.1k", 44100, 20, 30, 4.9f, false, -40, "000000"},
        // Exactly 8 dB above the reference: a watch for BOOM (5 / 9 dB), a problem for BOX (4 / 8 dB).
        {"BOOM exactly +8", 48000, 80, 120, 8, true, -40, "010000"},
        {"BOX exactly +8", 48000, 400, 600, 8, true, -40, "000200"},
        {"BOX exactly +4", 44100, 400, 600, 4, true, -40, "000100"},
        {"HARSH +6 at 44.1k", 44100, 2000, 4000, 6, false, -40, "000010"},
        {"SIBIL +20 at 48k", 48000, 5000, 8000, 20, false, -40, "000002"},
        // Zones below -90 dB are too quiet to judge, however they stand against the reference.
        {"quiet output", 48000, 200, 400, 8, true, -100, "000000"},
        {"silence at the floor", 48000, 1000, 1000, 0, false, -120, "000000"},
    };
    for (const auto& c : cases)
    {
        MixProblemDetector detector;
        detector.analyseSpectrum(spectrumWith(c.rate, c.lowHz, c.highHz, c.raiseDb, c.compensate, c.baseDb), c.rate);
        EXPECT_EQ(levels(detector), c.expected) << c.what;
    }
}

TEST(MixProblemDetector, NoSampleRateClearsEveryZone)
{
    MixProblemDetector detector;
    const auto mud = spectrumWith(48000, 200, 400, 10);
    detector.analyseSpectrum(mud, 48000);
    ASSERT_EQ(levels(detector), "002000");
    detector.analyseSpectrum(mud, 0.0);
    EXPECT_EQ(levels(detector), "000000");
    detector.analyseSpectrum(mud, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(levels(detector), "000000");
}

TEST(MixProblemDetector, PhaseAndBalanceTexts)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float correlation, left, right;
        const char* text;
        int level;
    };
    const Case cases[] = {
        {0.29f, -10, -10, "PHASE RISK 0.29", 2},
        {0.3f, -10, -10, "PHASE WATCH 0.30", 1},
        {0.5f, -10, -10, "PHASE OK", 0},
        {0.2f, -10, -10, "PHASE RISK 0.20", 2},
        {-0.75f, -10, -10, "PHASE RISK -0.75", 2},
        {0.9f, -10, -13.5f, "L/R IMBALANCE 3.5dB", 2},
        {0.9f, -13.5f, -10, "L/R IMBALANCE 3.5dB", 2},
        {0.9f, -10, -13, "L/R OFFSET 3.0dB", 1},
        {0.9f, -10, -12, "PHASE OK", 0},
        // The balance message replaces the phase text; the level keeps the phase risk.
        {0.1f, -10, -12.5f, "L/R OFFSET 2.5dB", 2},
        {0.4f, -10, -20, "L/R IMBALANCE 10.0dB", 2},
        {nan, -10, -10, "PHASE OK", 0},
        {0.9f, nan, -10, "PHASE OK", 0},
    };
    for (const auto& c : cases)
    {
        MixProblemDetector detector;
        detector.analyseStereo(c.correlation, c.left, c.right);
        EXPECT_EQ(detector.getWarningText(), c.text) << c.correlation << " " << c.left << " " << c.right;
        EXPECT_EQ(detector.getWarningLevel(), c.level) << c.text;
    }
}

TEST(MixProblemDetector, ClicksReachOnlyFlaggedZonesNearTheirMarker)
{
    MixProblemDetector detector;
    auto spectrum = spectrumWith(48000, 200, 600, 10); // MUD and BOX
    detector.analyseSpectrum(spectrum, 48000);
    ASSERT_EQ(levels(detector), "002200");

    // Markers at a tenth of the frequency: MUD at 30, BOX at 50, SUB (not flagged) at 2.5.
    const auto xForHz = [](float hz) { return hz / 10.0f; };
    EXPECT_EQ(detector.flaggedZoneNear(30.0f, xForHz), 2);
    EXPECT_EQ(detector.flaggedZoneNear(63.9f, xForHz), 3);
    EXPECT_EQ(detector.flaggedZoneNear(64.0f, xForHz), -1);
    EXPECT_EQ(detector.flaggedZoneNear(40.0f, xForHz), 2); // both in reach: the first in bar order
    EXPECT_EQ(detector.flaggedZoneNear(2.5f, xForHz), -1);
}
