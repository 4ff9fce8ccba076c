#include <gtest/gtest.h>

#include "AnalysisSignals.h"
#include "MixProblemTestSupport.h"
#include "TestSignals.h"
#include "analysis/MixProblemDetector.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace
{
using Spectrum = MixProblemDetector::Spectrum;
using mixproblemtest::levels;

/** How the analyser shows pink noise: equal power per octave over equally wide bins falls by 3.01 dB per
    octave, baseDb at bin 1. */
float pinkDb(int bin, float baseDb)
{
    return baseDb - 10.0f * std::log10((float)std::max(bin, 1));
}

/** A pink spectrum (or with `white`, one flat at baseDb) with the bins of lowHz ... highHz raised by
    raiseDb. */
Spectrum spectrumWith(double rate, float lowHz, float highHz, float raiseDb, float baseDb = -40.0f,
                      bool white = false)
{
    Spectrum s;
    for (int k = 0; k < MixProblemDetector::kNumBins; ++k)
        s[(size_t)k] = white ? baseDb : pinkDb(k, baseDb);
    const int lo = MixProblemDetector::binFor(lowHz, rate), hi = MixProblemDetector::binFor(highHz, rate);
    for (int k = lo; k <= hi; ++k)
        s[(size_t)k] += raiseDb;
    return s;
}

/** What the editor's detector made of a programme: it runs every ninth 512-sample block (about every
    96 ms at 48 kHz, as the graph's timer runs it) on the output analyser's smoothed spectrum, from the
    second second on. */
struct DetectorRuns
{
    int runs = 0;
    std::array<int, MixProblemDetector::kNumZones> flagged{};
    std::array<double, MixProblemDetector::kNumZones> meanExcessDb{};

    DetectorRuns(const juce::AudioBuffer<float>& programme, double rate)
    {
        SpectrumAnalyzer analyser;
        analyser.prepare(rate);
        MixProblemDetector detector;
        constexpr int block = 512;
        for (int start = 0, n = 0; start + block <= programme.getNumSamples(); start += block, ++n)
        {
            analyser.pushSamples(analysissignals::view(programme, start, block));
            if (start < rate || n % 9 != 0)
                continue;
            detector.analyseSpectrum(analyser.getSmoothedSpectrum(), rate);
            ++runs;
            for (size_t z = 0; z < flagged.size(); ++z)
            {
                flagged[z] += detector.getZones()[z].level > 0 ? 1 : 0;
                meanExcessDb[z] += detector.getZones()[z].excessDb;
            }
        }
        for (auto& excess : meanExcessDb)
            excess /= runs;
    }

    std::string describe() const
    {
        std::string out;
        for (size_t z = 0; z < flagged.size(); ++z)
            out += std::string(kZoneNames[z]) + " flagged " + std::to_string(flagged[z]) + "/" +
                   std::to_string(runs) + ", mean excess " + std::to_string(meanExcessDb[z]) + " dB; ";
        return out;
    }

    static constexpr const char* kZoneNames[] = {"SUB", "BOOM", "MUD", "BOX", "HARSH", "SIBIL"};
};

juce::AudioBuffer<float> pinkNoise(double seconds, double rate)
{
    juce::AudioBuffer<float> noise(1, (int)(seconds * rate));
    testsignals::PinkNoise(0.5f, 17).fill(noise);
    return noise;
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

// Levels against the neutral (pink) line through the rest of the spectrum.
TEST(MixProblemDetector, ZoneLevelsAgainstThePinkLine)
{
    struct Case
    {
        const char* what;
        double rate;
        float lowHz, highHz, raiseDb;
        float baseDb;
        const char* expected; // SUB BOOM MUD BOX HARSH SIBIL
        bool white = false;
    };
    const Case cases[] = {
        {"pink 48k", 48000, 1000, 1000, 0, -40, "000000"},
        {"pink 44.1k", 44100, 1000, 1000, 0, -40, "000000"},
        {"pink 96k", 96000, 1000, 1000, 0, -40, "000000"},
        {"pink 192k", 192000, 1000, 1000, 0, -40, "000000"},
        // White noise is 3 dB per octave brighter than pink: the top zones read harsh and sibilant.
        {"white 48k", 48000, 1000, 1000, 0, -40, "000012", true},
        {"MUD +10 at 48k", 48000, 200, 400, 10, -40, "002000"},
        {"MUD +6 at 48k", 48000, 200, 400, 6, -40, "001000"},
        {"MUD +8.1 at 48k", 48000, 200, 400, 8.1f, -40, "002000"},
        {"MUD +7.9 at 48k", 48000, 200, 400, 7.9f, -40, "001000"},
        {"MUD +10 at 44.1k", 44100, 200, 400, 10, -40, "002000"},
        {"MUD +3.9 at 44.1k", 44100, 200, 400, 3.9f, -40, "000000"},
        {"SUB +10 at 48k", 48000, 20, 30, 10, -40, "200000"},
        {"SUB +6 at 44.1k", 44100, 20, 30, 6, -40, "100000"},
        {"SUB +4.9 at 44.1k", 44100, 20, 30, 4.9f, -40, "000000"},
        // The same excess is a watch for BOOM (5 / 9 dB) and a problem for BOX (4 / 8 dB).
        {"BOOM +8.5", 48000, 80, 120, 8.5f, -40, "010000"},
        {"BOX +8.5", 48000, 400, 600, 8.5f, -40, "000200"},
        {"BOX +4.1 at 44.1k", 44100, 400, 600, 4.1f, -40, "000100"},
        {"HARSH +6 at 44.1k", 44100, 2000, 4000, 6, -40, "000010"},
        {"SIBIL +20 at 48k", 48000, 5000, 8000, 20, -40, "000002"},
        {"SIBIL +20 at 192k", 192000, 5000, 8000, 20, -40, "000002"},
        // Zones below -90 dB are too quiet to judge, however they stand against the line.
        {"quiet output", 48000, 200, 400, 10, -90, "000000"},
        {"silence at the floor", 48000, 1000, 1000, 0, -120, "000000", true},
    };
    for (const auto& c : cases)
    {
        MixProblemDetector detector;
        const auto spectrum = spectrumWith(c.rate, c.lowHz, c.highHz, c.raiseDb, c.baseDb, c.white);
        detector.analyseSpectrum(spectrum, c.rate);
        EXPECT_EQ(levels(detector), c.expected) << c.what;
    }
}

// The excess is the zone's rise above the pink line through the rest of the spectrum, whatever the
// overall level. A raised zone still lifts the line that the other zones meet, by its share of the
// eight octaves. Zones too quiet to judge have none.
TEST(MixProblemDetector, ExcessIsTheRiseAboveThePinkLine)
{
    for (const float baseDb : {-30.0f, -60.0f})
    {
        MixProblemDetector detector;
        const auto& zones = detector.getZones();
        detector.analyseSpectrum(spectrumWith(48000, 20, 30, 7.0f, baseDb), 48000);
        EXPECT_NEAR(zones[0].excessDb, 7.0f, 1.0e-3f) << baseDb;
        for (size_t z = 1; z < zones.size(); ++z)
            EXPECT_NEAR(zones[z].excessDb, 0.0f, 1.0e-3f) << zones[z].name;

        detector.analyseSpectrum(spectrumWith(48000, 200, 400, 10.0f, baseDb), 48000);
        EXPECT_NEAR(zones[2].excessDb, 10.0f, 1.0e-3f) << "MUD";
        EXPECT_NEAR(zones[1].excessDb, -1.45f, 0.1f) << "BOOM, below the line MUD lifts";
    }

    MixProblemDetector detector;
    detector.analyseSpectrum(spectrumWith(48000, 1000, 1000, 0.0f, -110.0f), 48000);
    for (const auto& zone : detector.getZones())
        EXPECT_TRUE(std::isnan(zone.excessDb)) << zone.name;
}

// Pink noise, generated and measured through the output analyser as the editor runs the detector.
// Pink reads as a straight line there (about -3.02 dB per octave from 60 Hz to 16 kHz), so every zone
// sits within half a dB of it on average. SUB rests on two bins (one at 96 kHz), whose smoothed level
// still wanders by 2 ... 3 dB from run to run, so a rare run crosses its 5 dB watch threshold (about
// one in a hundred, three at 96 kHz); every other zone stays clear in every run.
TEST(MixProblemDetector, PinkNoiseThroughTheAnalyserFlagsNothing)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        const DetectorRuns pink(pinkNoise(20.0, rate), rate);
        ASSERT_GT(pink.runs, 150);
        EXPECT_LT(pink.flagged[0], pink.runs / 20) << rate << ": " << pink.describe();
        for (size_t z = 0; z < pink.flagged.size(); ++z)
        {
            if (z > 0)
            {
                EXPECT_EQ(pink.flagged[z], 0) << rate << ": " << pink.describe();
            }
            EXPECT_NEAR(pink.meanExcessDb[z], 0.0, 0.6) << rate << ": " << pink.describe();
        }
    }
}

// A real excess on pink noise is still found at the same thresholds: a +9 dB Bell at a zone's centre,
// as broad as the zone's own correction, averages 5.5 ... 7 dB over the zone and flags it. SUB and BOOM,
// with their higher thresholds and fewer bins, are flagged in most runs rather than all; the other
// zones stay clear but for a rare run.
TEST(MixProblemDetector, ABellOnPinkNoiseFlagsItsZone)
{
    constexpr double rate = 48000.0;
    const auto pink = pinkNoise(12.0, rate);
    const MixProblemDetector zones;
    const double flaggedShare[] = {0.6, 0.75, 0.95, 0.95, 0.95, 0.95};
    for (size_t z = 0; z < zones.getZones().size(); ++z)
    {
        const auto& zone = zones.getZones()[z];
        auto programme = pink;
        mixproblemtest::addBell(programme, rate, zone.centreHz, zone.q);

        const DetectorRuns runs(programme, rate);
        EXPECT_GT(runs.flagged[z], runs.runs * flaggedShare[z]) << zone.name << ": " << runs.describe();
        EXPECT_GT(runs.meanExcessDb[z], zone.watchDb + 0.5) << zone.name << ": " << runs.describe();
        for (size_t other = 0; other < zones.getZones().size(); ++other)
            if (other != z)
            {
                EXPECT_LT(runs.flagged[other], runs.runs / 20) << zone.name << ": " << runs.describe();
            }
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
    EXPECT_TRUE(std::isnan(detector.getZones()[2].excessDb));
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
