#include "dsp/EQBand.h"
#include "EqTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using eqtest::toDb;

namespace
{
struct BandSetting
{
    int type;
    int slope;
    float freq;
    float gain;
    float q;
    double sampleRate = 48000.0;
};

EQBand& prepared(EQBand& band, const BandSetting& s)
{
    eqtest::setBand(band, s.type, s.freq, s.gain, s.q, s.slope);
    band.prepare(s.sampleRate, 2);
    return band;
}

// The analogue prototypes that the bilinear transform (pre-warped at the design frequency)
// maps onto each band type, evaluated at the warped frequency. Independent of the digital
// coefficient formulas, so it checks them.
double prototypeDb(const BandSetting& b, double f)
{
    const double fs = b.sampleRate;
    const double fd = std::min(std::max((double)b.freq, 10.0), 0.49 * fs);
    const double omega = std::tan(eqtest::kPi * f / fs) / std::tan(eqtest::kPi * fd / fs);
    const std::complex<double> s(0.0, omega);
    const double Q = std::max((double)b.q, 0.01);
    const double A = std::pow(10.0, b.gain / 40.0);

    auto lowShelf = [&](double a, double q)
    { return a * (s * s + std::sqrt(a) / q * s + a) / (a * s * s + std::sqrt(a) / q * s + 1.0); };
    auto highShelf = [&](double a, double q)
    { return a * (a * s * s + std::sqrt(a) / q * s + 1.0) / (s * s + std::sqrt(a) / q * s + a); };

    const int order = std::max(1, b.slope / 6);

    switch (b.type)
    {
    case EQBand::bell:
        return toDb((s * s + s * (A / Q) + 1.0) / (s * s + s / (A * Q) + 1.0));
    case EQBand::lowShelf:
        return toDb(lowShelf(A, Q));
    case EQBand::highShelf:
        return toDb(highShelf(A, Q));
    case EQBand::notch:
        return toDb((s * s + 1.0) / (s * s + s / Q + 1.0));
    case EQBand::bandPass:
        return toDb((s / Q) / (s * s + s / Q + 1.0));
    case EQBand::tiltShelf:
        return toDb(lowShelf(std::pow(10.0, -b.gain / 80.0), 0.707) *
                    highShelf(std::pow(10.0, b.gain / 80.0), 0.707));
    case EQBand::lowCut:
        return -10.0 * std::log10(1.0 + std::pow(omega, -2.0 * order));
    case EQBand::highCut:
        return -10.0 * std::log10(1.0 + std::pow(omega, 2.0 * order));
    default:
        return 0.0;
    }
}

constexpr double kMinus3 = -3.0102999566398; // 10 log10(1/2): a Butterworth cascade at its corner
} // namespace

//==============================================================================
struct ResponseCase
{
    BandSetting band;
    double probe;
    double expectedDb;
    double tolerance;
};

class BandResponse : public ::testing::TestWithParam<ResponseCase>
{
};

TEST_P(BandResponse, MatchesTheAnalyticValue)
{
    const auto& c = GetParam();
    EQBand band;
    prepared(band, c.band);
    EXPECT_NEAR(toDb(band.getResponseAt(c.probe)), c.expectedDb, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Designs, BandResponse,
    ::testing::Values(
        // Peaks and shelves reach their gain (shelves half of it) at the design frequency.
        ResponseCase{{EQBand::bell, 12, 1000, 6, 1}, 1000, 6.0, 1e-9},
        ResponseCase{{EQBand::bell, 12, 1000, -12, 4}, 1000, -12.0, 1e-9},
        ResponseCase{{EQBand::bell, 12, 1000, 6, 1}, 20, 0.00259, 1e-4},
        ResponseCase{{EQBand::lowShelf, 12, 200, 9, 0.707f}, 200, 4.5, 1e-9},
        ResponseCase{{EQBand::lowShelf, 12, 200, 9, 0.707f}, 0, 9.0, 1e-9},
        ResponseCase{{EQBand::lowShelf, 12, 200, 9, 0.707f}, 10, 8.99993, 1e-4},
        ResponseCase{{EQBand::highShelf, 12, 5000, -6, 0.707f}, 5000, -3.0, 1e-9},
        ResponseCase{{EQBand::highShelf, 12, 5000, -6, 0.707f}, 24000, -6.0, 1e-9},
        ResponseCase{{EQBand::notch, 12, 1000, 12, 2}, 0, 0.0, 1e-9},
        ResponseCase{{EQBand::bandPass, 12, 1000, 12, 2}, 1000, 0.0, 1e-9},
        // Tilt: half the gain each side of the frequency, whatever the band's Q.
        ResponseCase{{EQBand::tiltShelf, 12, 1000, 6, 0.3f}, 20, -3.0, 1e-3},
        ResponseCase{{EQBand::tiltShelf, 12, 1000, 6, 8.0f}, 20000, 3.0, 1e-3},
        ResponseCase{{EQBand::tiltShelf, 12, 1000, 6, 1.0f}, 1000, 0.0, 1e-9},
        // Butterworth cuts: -3 dB at the corner for every order, N x 6 dB/oct beyond it.
        ResponseCase{{EQBand::lowCut, 6, 100, 0, 1}, 100, kMinus3, 1e-6},
        ResponseCase{{EQBand::lowCut, 12, 100, 0, 1}, 100, kMinus3, 1e-6},
        ResponseCase{{EQBand::lowCut, 18, 100, 0, 1}, 100, kMinus3, 1e-6},
        ResponseCase{{EQBand::lowCut, 24, 100, 0, 1}, 100, kMinus3, 1e-6},
        ResponseCase{{EQBand::lowCut, 48, 100, 0, 1}, 100, kMinus3, 1e-6},
        ResponseCase{{EQBand::lowCut, 96, 100, 0, 1}, 100, kMinus3, 1e-6},
        ResponseCase{{EQBand::lowCut, 120, 100, 0, 1}, 100, kMinus3, 1e-6},
        ResponseCase{{EQBand::highCut, 6, 5000, 0, 1}, 5000, kMinus3, 1e-6},
        ResponseCase{{EQBand::highCut, 12, 5000, 0, 1}, 5000, kMinus3, 1e-6},
        ResponseCase{{EQBand::highCut, 18, 5000, 0, 1}, 5000, kMinus3, 1e-6},
        ResponseCase{{EQBand::highCut, 24, 5000, 0, 1}, 5000, kMinus3, 1e-6},
        ResponseCase{{EQBand::highCut, 48, 5000, 0, 1}, 5000, kMinus3, 1e-6},
        ResponseCase{{EQBand::highCut, 96, 5000, 0, 1}, 5000, kMinus3, 1e-6},
        ResponseCase{{EQBand::highCut, 120, 5000, 0, 1}, 5000, kMinus3, 1e-6},
        ResponseCase{{EQBand::lowCut, 24, 100, 0, 1}, 50, -24.0997, 1e-3},
        ResponseCase{{EQBand::highCut, 48, 1000, 0, 1}, 2000, -48.4640, 1e-3},
        // Design clamps: 10 Hz floor, 0.49 x sample rate ceiling, Q floor.
        ResponseCase{{EQBand::bell, 12, 5, 6, 1}, 10, 6.0, 1e-9},
        ResponseCase{{EQBand::bell, 12, 20000, 6, 1, 32000.0}, 15680, 6.0, 1e-9},
        ResponseCase{{EQBand::bell, 12, 20000, 6, 1, 64000.0}, 20000, 6.0, 1e-9},
        // Unknown types pass audio unchanged.
        ResponseCase{{8, 12, 1000, 12, 1}, 1000, 0.0, 0.0}));

//==============================================================================
// Every type and slope against its analogue prototype across the audio band.
class BandPrototype : public ::testing::TestWithParam<BandSetting>
{
};

TEST_P(BandPrototype, FollowsTheWarpedPrototypeEverywhere)
{
    const auto& s = GetParam();
    EQBand band;
    prepared(band, s);

    for (double f = 20.0; f < 20000.0; f *= 1.25)
    {
        const double expected = prototypeDb(s, f);
        if (expected > -200.0)
        {
            EXPECT_NEAR(toDb(band.getResponseAt(f)), expected, 1e-6 + 1e-7 * std::abs(expected))
                << "at " << f << " Hz";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllTypes, BandPrototype,
    ::testing::Values(
        BandSetting{EQBand::bell, 12, 440, 9, 3}, BandSetting{EQBand::bell, 12, 8000, -15, 0.4f},
        BandSetting{EQBand::lowShelf, 12, 150, -8, 1.5f}, BandSetting{EQBand::highShelf, 12, 3000, 10, 0.5f},
        BandSetting{EQBand::notch, 12, 2500, 0, 6}, BandSetting{EQBand::bandPass, 12, 700, 0, 0.8f},
        BandSetting{EQBand::tiltShelf, 12, 800, -9, 5}, BandSetting{EQBand::lowCut, 6, 80, 0, 1},
        BandSetting{EQBand::lowCut, 18, 80, 0, 1}, BandSetting{EQBand::lowCut, 48, 80, 0, 1},
        BandSetting{EQBand::lowCut, 120, 80, 0, 1}, BandSetting{EQBand::highCut, 12, 6000, 0, 1},
        BandSetting{EQBand::highCut, 24, 6000, 0, 1}, BandSetting{EQBand::highCut, 96, 6000, 0, 1},
        BandSetting{EQBand::bell, 12, 1000, 6, 1, 96000.0},
        BandSetting{EQBand::highCut, 120, 12000, 0, 1, 44100.0}));

//==============================================================================
TEST(EQBandDesign, CutSectionCountFollowsTheSlope)
{
    const int slopes[] = {6, 12, 18, 24, 48, 96, 120};
    const int expected[] = {1, 1, 2, 2, 4, 8, 10};

    for (int i = 0; i < 7; ++i)
    {
        EQBand band;
        prepared(band, {EQBand::lowCut, slopes[i], 100, 0, 1});
        EXPECT_EQ(band.getNumSections(), expected[i]) << slopes[i] << " dB/oct";
    }

    EXPECT_EQ(EQBand::slopeForChoice(6), 120);
    EXPECT_EQ(EQBand::slopeForChoice(9), 120);
    EXPECT_EQ(EQBand::slopeForChoice(-1), 6);
}

TEST(EQBandDesign, QBelowTheFloorIsDesignedAtTheFloor)
{
    EQBand tiny, floor;
    prepared(tiny, {EQBand::bell, 12, 1000, 6, 0.001f});
    prepared(floor, {EQBand::bell, 12, 1000, 6, 0.01f});

    for (double f : {30.0, 300.0, 3000.0})
        EXPECT_EQ(tiny.getResponseAt(f), floor.getResponseAt(f));
}

TEST(EQBandDesign, FlatBellAndDisabledBandAreExactIdentities)
{
    EQBand flat;
    prepared(flat, {EQBand::bell, 12, 1000, 0, 2});
    const auto& s = flat.getSection(0);
    EXPECT_EQ(s.b0, 1.0);
    EXPECT_EQ(s.b1, s.a1);
    EXPECT_EQ(s.b2, s.a2);

    EQBand off;
    prepared(off, {EQBand::bell, 12, 1000, 12, 2});
    off.setEnabled(false);
    EXPECT_EQ(off.getResponseAt(1000.0), std::complex<double>(1.0, 0.0));
}

TEST(EQBandDesign, NotchIsDeepAtItsFrequency)
{
    EQBand band;
    prepared(band, {EQBand::notch, 12, 1000, 0, 2});
    EXPECT_LT(toDb(band.getResponseAt(1000.0)), -100.0);
}

TEST(EQBandDesign, RebuildKeepsTheFilterMemory)
{
    EQBand band;
    prepared(band, {EQBand::bell, 12, 1000, 6, 1});
    float x[16] = {1.0f};
    band.processChannel(x, 16, 0);
    const double memory = band.getSection(0).s1[0];
    ASSERT_NE(memory, 0.0);

    band.setTargetGain(-6.0f);
    band.snapToTargets();
    band.buildCascade();
    EXPECT_EQ(band.getSection(0).s1[0], memory);
}

//==============================================================================
// The glide is a one-pole with a 12 ms time constant at the processing rate, in log
// frequency, log Q and linear dB, whatever the rate and however the time is cut into blocks.
struct GlideCase
{
    double sampleRate;
    int blockSize;
};

class BandGlide : public ::testing::TestWithParam<GlideCase>
{
};

TEST_P(BandGlide, CoversOneTimeConstantIn12ms)
{
    const auto [fs, blockSize] = GetParam();
    EQBand band;
    prepared(band, {EQBand::bell, 12, 100, 0, 0.5f, fs});

    band.setTargetFrequency(10000.0f);
    band.setTargetGain(12.0f);
    band.setTargetQ(8.0f);

    const int total = (int)std::lround(0.012 * fs);
    for (int done = 0; done < total; done += blockSize)
        band.tickSmoothing(std::min(blockSize, total - done));

    const double k = 1.0 - std::exp(-total / (0.012 * fs)); // 1 - 1/e up to the rounding of 12 ms
    EXPECT_NEAR(std::log(band.getFrequency() / 100.0) / std::log(100.0), k, 1e-4);
    EXPECT_NEAR(band.getGain() / 12.0, k, 1e-4);
    EXPECT_NEAR(std::log(band.getQ() / 0.5) / std::log(16.0), k, 1e-4);
    EXPECT_TRUE(band.isDirty());

    // Well after the glide the working values land exactly on the targets, and an idle band
    // stops asking for rebuilds.
    for (int i = 0; i < 25; ++i)
        band.tickSmoothing((int)(0.02 * fs));
    EXPECT_EQ(band.getFrequency(), 10000.0f);
    EXPECT_EQ(band.getGain(), 12.0f);
    EXPECT_EQ(band.getQ(), 8.0f);

    band.clearDirty();
    band.tickSmoothing(blockSize);
    EXPECT_FALSE(band.isDirty());
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, BandGlide,
                         ::testing::Values(GlideCase{48000.0, 576}, GlideCase{48000.0, 48},
                                           GlideCase{384000.0, 512}, GlideCase{44100.0, 1}));

TEST(EQBandLifecycle, PrepareJumpsToTargetsAndClearsDynamics)
{
    EQBand band;
    prepared(band, {EQBand::bell, 12, 1000, 6, 1});
    band.setTargetGain(-9.0f);
    band.tickSmoothing(32);
    ASSERT_NE(band.getGain(), -9.0f);

    band.prepare(96000.0, 1);
    EXPECT_EQ(band.getGain(), -9.0f);
    EXPECT_FALSE(band.isDirty());
    EXPECT_EQ(band.getNumChannels(), 1);
    EXPECT_NEAR(toDb(band.getResponseAt(1000.0)), -9.0, 1e-9);
    EXPECT_EQ(band.getPublishedDynamicGain(), 0.0f);
    EXPECT_DOUBLE_EQ(band.getAttackCoefficient(), std::exp(-1.0 / (96000.0 * 0.015)));
    EXPECT_DOUBLE_EQ(band.getReleaseCoefficient(), std::exp(-1.0 / (96000.0 * 0.150)));
}
