#include "dsp/EQProcessor.h"
#include "EqTestSignals.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using eqtest::toDb;

namespace
{
constexpr double kFs = 48000.0;

/** An engine with every band off, prepared at the given rate: the band settings made before
    calling prepare() apply at once, with no glide. */
struct Engine
{
    EQProcessor eq;

    Engine() { eqtest::disableAllBands(eq); }

    EQBand& band(int i) { return eq.getBand(i); }
    void prepare(double fs = kFs, int channels = 2, int maxBlock = 512)
    {
        eq.prepare(fs, channels, maxBlock);
    }
};

double sineAmplitudeForLevel(double levelDb)
{
    return std::sqrt(2.0 * std::pow(10.0, levelDb / 10.0));
}

bool buffersEqual(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample(ch, i) != b.getSample(ch, i))
                return false;
    return true;
}

} // namespace

//==============================================================================
TEST(EQProcessorResponse, ProcessedImpulseMatchesTheCompositeResponse)
{
    Engine e;
    eqtest::setBand(e.band(0), EQBand::lowCut, 40, 0, 1, 24);
    eqtest::setBand(e.band(3), EQBand::lowShelf, 120, 4, 0.7f);
    eqtest::setBand(e.band(7), EQBand::bell, 500, -5, 2);
    eqtest::setBand(e.band(12), EQBand::bell, 2500, 3, 1);
    eqtest::setBand(e.band(18), EQBand::highShelf, 8000, -3, 0.7f);
    eqtest::setBand(e.band(23), EQBand::highCut, 18000, 0, 1, 12);
    e.prepare();

    const auto ir = eqtest::impulseResponses(e.eq, 1 << 15, 0.5f, 0.5f);

    for (double f = 25.0; f < 20000.0; f *= 1.3)
    {
        const auto expected = e.eq.getResponseAt(f);
        EXPECT_NEAR(std::abs(expected), e.eq.getMagnitudeAt(f), 1e-12);

        for (const auto& channel : ir)
        {
            const auto measured = 2.0 * eqtest::dtftAt(channel, f, kFs);
            EXPECT_LT(std::abs(measured - expected), 1e-4 * std::max(1.0, std::abs(expected)))
                << "at " << f << " Hz";
        }
    }
}

TEST(EQProcessorResponse, FlatAndUnknownBandsAreBitTransparent)
{
    EQProcessor eq; // fresh engine: 24 enabled 0 dB bells
    eqtest::setBand(eq.getBand(5), 8, 1000, 12, 1);
    eq.prepare(kFs, 2, 512);

    juce::AudioBuffer<float> in(2, 2048), out;
    testsignals::fillNoise(in, 1.0f, 1);
    out.makeCopyOf(in);
    eqtest::processInBlocks(eq, out, 512);
    EXPECT_TRUE(buffersEqual(in, out));
}

TEST(EQProcessorResponse, OversizedBlocksNeedNoLargerScratch)
{
    Engine small, large;
    for (auto* e : {&small, &large})
    {
        eqtest::setBand(e->band(2), EQBand::bell, 900, 7, 3);
        eqtest::setBand(e->band(9), EQBand::highCut, 7000, 0, 1, 48);
        eqtest::setBand(e->band(11), EQBand::bell, 3000, 4, 1, 12, EQBand::side);
    }
    small.prepare(kFs, 2, 64);
    large.prepare(kFs, 2, 1024);

    juce::AudioBuffer<float> a(2, 1000), b;
    testsignals::fillNoise(a, 0.5f, 2);
    b.makeCopyOf(a);
    small.eq.process(a);
    large.eq.process(b);
    EXPECT_TRUE(buffersEqual(a, b));
}

//==============================================================================
// One +12 dB bell at 1 kHz in each channel mode, fed with impulses of chosen signs per
// channel: a routed channel carries the boost, every other one is returned bit-exact.
struct RoutingCase
{
    int mode;
    int channels;
    float left, right;
    bool leftFiltered, rightFiltered;
};

class EQProcessorRouting : public ::testing::TestWithParam<RoutingCase>
{
};

TEST_P(EQProcessorRouting, FiltersOnlyTheRoutedSignal)
{
    const auto& c = GetParam();
    Engine e;
    eqtest::setBand(e.band(4), EQBand::bell, 1000, 12, 1, 12, c.mode);
    e.prepare(kFs, c.channels);

    const int length = 8192;
    juce::AudioBuffer<float> buffer(c.channels, length);
    buffer.clear();
    buffer.setSample(0, 0, c.left);
    if (c.channels > 1)
        buffer.setSample(1, 0, c.right);
    eqtest::processInBlocks(e.eq, buffer, 256);

    const float heights[] = {c.left, c.right};
    const bool filtered[] = {c.leftFiltered, c.rightFiltered};

    for (int ch = 0; ch < c.channels; ++ch)
    {
        std::vector<float> ir(buffer.getReadPointer(ch), buffer.getReadPointer(ch) + length);

        if (filtered[ch])
        {
            EXPECT_NEAR(toDb(eqtest::dtftAt(ir, 1000.0, kFs) / (double)heights[ch]), 12.0, 1e-3)
                << "channel " << ch;
        }
        else
        {
            EXPECT_EQ(ir[0], heights[ch]) << "channel " << ch;
            for (int i = 1; i < length; ++i)
                ASSERT_EQ(ir[(size_t)i], 0.0f) << "channel " << ch << " sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, EQProcessorRouting,
                         ::testing::Values(RoutingCase{EQBand::stereo, 2, 1.0f, 1.0f, true, true},
                                           RoutingCase{EQBand::left, 2, 1.0f, 1.0f, true, false},
                                           RoutingCase{EQBand::right, 2, 1.0f, 1.0f, false, true},
                                           RoutingCase{EQBand::mid, 2, 0.5f, 0.5f, true, true},
                                           RoutingCase{EQBand::mid, 2, 0.5f, -0.5f, false, false},
                                           RoutingCase{EQBand::side, 2, 0.5f, 0.5f, false, false},
                                           RoutingCase{EQBand::side, 2, 0.5f, -0.5f, true, true},
                                           // A one-channel signal has no sides: every band acts on it.
                                           RoutingCase{EQBand::left, 1, 1.0f, 0.0f, true, false},
                                           RoutingCase{EQBand::right, 1, 1.0f, 0.0f, true, false},
                                           RoutingCase{EQBand::side, 1, 1.0f, 0.0f, true, false}));

//==============================================================================
TEST(EQProcessorSolo, PlaysOnlyTheDifferenceOfTheSoloedBands)
{
    Engine e;
    eqtest::setBand(e.band(1), EQBand::lowShelf, 100, 3, 0.7f);
    eqtest::setBand(e.band(2), EQBand::bell, 1000, 6, 1);
    eqtest::setBand(e.band(3), EQBand::bell, 4000, -4, 2);
    e.prepare();

    for (const auto& soloed : std::vector<std::vector<int>>{{2}, {2, 3}})
    {
        for (int i = 0; i < EQProcessor::numBands; ++i)
            e.eq.setSolo(i, false);
        for (int i : soloed)
            e.eq.setSolo(i, true);

        e.prepare(); // every case starts from silent filters
        const auto ir = eqtest::impulseResponses(e.eq, 1 << 14, 1.0f, 1.0f);

        for (double f : {60.0, 300.0, 1000.0, 2500.0, 4000.0, 9000.0})
        {
            std::complex<double> bands(1.0, 0.0);
            for (int i : soloed)
                bands *= e.band(i).getResponseAt(f);

            EXPECT_LT(std::abs(e.eq.getResponseAt(f) - bands), 1e-12);
            EXPECT_LT(std::abs(eqtest::dtftAt(ir[0], f, kFs) - (bands - 1.0)), 1e-4) << "at " << f << " Hz";
        }
    }
}

TEST(EQProcessorSolo, AutoGainIsFrozenWhileSoloing)
{
    Engine e;
    eqtest::setBand(e.band(2), EQBand::bell, 1000, 6, 1);
    e.eq.setAutoGain(true);
    e.prepare();

    juce::AudioBuffer<float> buffer(2, 24000);
    testsignals::fillSine(buffer, 1000.0, kFs, 0.25f);
    eqtest::processInBlocks(e.eq, buffer, 512);
    const double before = e.eq.getAutoGainFactor();
    ASSERT_LT(before, 0.9);

    e.eq.setSolo(2, true);
    testsignals::fillSine(buffer, 1000.0, kFs, 0.25f);
    eqtest::processInBlocks(e.eq, buffer, 512);
    EXPECT_EQ(e.eq.getAutoGainFactor(), before);
}

//==============================================================================
// A steady 1 kHz sine into a dynamic band at 1 kHz: the band's gain settles where the gain
// computer puts it, limited to flat for boosted bands and to -24 dB overall.
struct DynamicCase
{
    float gain, threshold, ratio;
    double levelDb; // mean-square level of the sine
    double expectedDb;
};

class EQProcessorDynamics : public ::testing::TestWithParam<DynamicCase>
{
};

TEST_P(EQProcessorDynamics, SettlesAtTheComputedGain)
{
    const auto& c = GetParam();
    Engine e;
    auto& band = e.band(6);
    eqtest::setBand(band, EQBand::bell, 1000, c.gain, 1);
    band.setDynamicOn(true);
    band.setDynamicThreshold(c.threshold);
    band.setDynamicRatio(c.ratio);
    band.setDynamicAttack(10.0f); // equal times: the envelope is the plain mean square
    band.setDynamicRelease(10.0f);
    e.prepare();

    const float amplitude = (float)sineAmplitudeForLevel(c.levelDb);
    juce::AudioBuffer<float> buffer(2, 72000);
    testsignals::fillSine(buffer, 1000.0, kFs, amplitude);
    eqtest::processInBlocks(e.eq, buffer, 512);

    EXPECT_NEAR(band.getPublishedDynamicGain(), c.expectedDb, 0.1);
    EXPECT_NEAR(toDb(band.getResponseAt(1000.0)), c.gain + c.expectedDb, 0.1);

    const double outDb = toDb(eqtest::rms(buffer, 0, 67200, 4800) / (amplitude / std::sqrt(2.0)));
    EXPECT_NEAR(outDb, c.gain + c.expectedDb, 0.15);
}

INSTANTIATE_TEST_SUITE_P(GainComputer, EQProcessorDynamics,
                         ::testing::Values(DynamicCase{6, -40, 2, -20,
                                                       -6}, // boost limit: pulled back to flat, not -10
                                           DynamicCase{0, -50, 4, -10, -24}, // clamp: -24, not -30
                                           DynamicCase{0, -30, 2, -20, -5}, DynamicCase{-3, -30, 4, -18, -9},
                                           DynamicCase{0, -30, 1, -10, 0},   // ratio 1 never moves
                                           DynamicCase{6, -10, 4, -20, 0})); // below threshold

// The main input stays quiet; only a sidechain at the band's frequency can pull it down.
struct SidechainCase
{
    bool externalFlag;
    int sidechainChannels;
    int sidechainSamples; // per block of 512
    double expectedDb;
};

class EQProcessorSidechain : public ::testing::TestWithParam<SidechainCase>
{
};

TEST_P(EQProcessorSidechain, DetectsOnTheSidechainWhenAsked)
{
    const auto& c = GetParam();
    Engine e;
    auto& band = e.band(0);
    eqtest::setBand(band, EQBand::bell, 1000, 0, 1);
    band.setDynamicOn(true);
    band.setDynamicThreshold(-30.0f);
    band.setDynamicRatio(2.0f);
    band.setDynamicAttack(10.0f);
    band.setDynamicRelease(10.0f);
    e.eq.setExternalSidechain(0, c.externalFlag);
    e.prepare();

    const int block = 512;
    juce::AudioBuffer<float> main(2, block), side(std::max(c.sidechainChannels, 0), c.sidechainSamples);

    for (int start = 0; start < 72000; start += block)
    {
        main.clear();
        main.setSample(0, 0, 1e-4f); // far below threshold
        for (int ch = 0; ch < side.getNumChannels(); ++ch)
            for (int i = 0; i < side.getNumSamples(); ++i)
                side.setSample(ch, i,
                               (float)(sineAmplitudeForLevel(-10.0) *
                                       std::sin(2.0 * eqtest::kPi * 1000.0 * (start + i) / kFs)));

        e.eq.setSidechain(c.sidechainChannels >= 0 ? &side : nullptr);
        e.eq.process(main);
    }

    EXPECT_NEAR(band.getPublishedDynamicGain(), c.expectedDb, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, EQProcessorSidechain,
    ::testing::Values(SidechainCase{true, 2, 512, -10.0}, SidechainCase{true, 1, 600, -10.0},
                      SidechainCase{false, 2, 512, 0.0},   // band listens to the quiet main input
                      SidechainCase{true, 2, 256, 0.0},    // shorter than the block: absent
                      SidechainCase{true, 0, 512, 0.0},    // no channels: absent
                      SidechainCase{true, -1, 512, 0.0})); // no sidechain at all

//==============================================================================
struct TrimCase
{
    float inDb, outDb;
    double expectedGain;
};

class EQProcessorTrims : public ::testing::TestWithParam<TrimCase>
{
};

TEST_P(EQProcessorTrims, ScaleEveryChannel)
{
    const auto& c = GetParam();
    Engine e;
    e.eq.setInputGain(c.inDb);
    e.eq.setOutputGain(c.outDb);
    e.prepare();

    juce::AudioBuffer<float> in(3, 1024), out;
    testsignals::fillNoise(in, 0.5f, 4);
    out.makeCopyOf(in);
    eqtest::processInBlocks(e.eq, out, 256);

    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 1024; ++i)
            ASSERT_NEAR(out.getSample(ch, i), in.getSample(ch, i) * c.expectedGain,
                        1e-6 * (1.0 + c.expectedGain))
                << ch << "/" << i;
}

INSTANTIATE_TEST_SUITE_P(Gains, EQProcessorTrims,
                         ::testing::Values(TrimCase{6, 0, std::pow(10.0, 0.3)},
                                           TrimCase{0, -6, std::pow(10.0, -0.3)}, TrimCase{12, -12, 1.0},
                                           TrimCase{24, 24, std::pow(10.0, 2.4)}, TrimCase{-100, 0, 0.0},
                                           TrimCase{0, -120, 0.0}));

TEST(EQProcessorTrims, MutedInputSilencesAlthoughBandsRun)
{
    Engine e;
    eqtest::setBand(e.band(0), EQBand::bell, 1000, 12, 1);
    e.eq.setInputGain(-100.0f);
    e.prepare();

    juce::AudioBuffer<float> buffer(2, 1024);
    testsignals::fillNoise(buffer, 1.0f, 5);
    eqtest::processInBlocks(e.eq, buffer, 256);
    EXPECT_EQ(buffer.getMagnitude(0, 1024), 0.0f);
}

//==============================================================================
// Auto gain matches the output level to the input level, averaging both powers over 0.3 s
// of audio whatever the host's block size, and follows a change of the curve within seconds.
class EQProcessorAutoGain : public ::testing::TestWithParam<int>
{
};

TEST_P(EQProcessorAutoGain, ConvergesAndFollowsAtAnyBlockSize)
{
    const int blockSize = GetParam();
    Engine e;
    eqtest::setBand(e.band(10), EQBand::bell, 1000, 6, 1);
    e.eq.setAutoGain(true);
    e.prepare(kFs, 2, blockSize);

    const float amplitude = 0.25f;
    const int phase = 4 * (int)kFs;
    juce::AudioBuffer<float> buffer(2, phase);

    testsignals::fillSine(buffer, 1000.0, kFs, amplitude);
    eqtest::processInBlocks(e.eq, buffer, blockSize);
    EXPECT_NEAR(e.eq.getAutoGainFactor(), 0.5, 0.01);
    EXPECT_NEAR(toDb(eqtest::rms(buffer, 0, phase - 4800, 4800) / (amplitude / std::sqrt(2.0))), 0.0, 0.1);

    // Flatten the curve: within 4 s the make-up gain has to let go again.
    e.band(10).setTargetGain(0.0f);
    testsignals::fillSine(buffer, 1000.0, kFs, amplitude, phase);
    eqtest::processInBlocks(e.eq, buffer, blockSize);
    EXPECT_NEAR(e.eq.getAutoGainFactor(), 1.0, 0.02);
    EXPECT_NEAR(toDb(eqtest::rms(buffer, 0, phase - 4800, 4800) / (amplitude / std::sqrt(2.0))), 0.0, 0.2);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, EQProcessorAutoGain, ::testing::Values(64, 2048));

TEST(EQProcessorAutoGain, MakeUpStaysWithinTwelveDecibels)
{
    const std::pair<float, double> cases[] = {{6.0f, 0.5}, {-6.0f, 2.0}, {24.0f, 0.25}, {-24.0f, 4.0}};

    for (const auto& [boost, expected] : cases)
    {
        Engine e;
        eqtest::setBand(e.band(10), EQBand::bell, 1000, boost, 1);
        e.eq.setAutoGain(true);
        e.prepare();

        juce::AudioBuffer<float> buffer(2, 96000);
        testsignals::fillSine(buffer, 1000.0, kFs, 0.1f);
        eqtest::processInBlocks(e.eq, buffer, 512);
        EXPECT_NEAR(e.eq.getAutoGainFactor(), expected, 0.01 * expected) << boost << " dB";
    }
}

//==============================================================================
// Bypass fades between the processed and the untouched signal over 10 ms of audio at the
// processing rate, without a step in the output.
class EQProcessorBypass : public ::testing::TestWithParam<double>
{
};

TEST_P(EQProcessorBypass, CrossfadesOver10msWithoutAClick)
{
    const double fs = GetParam();
    const int fadeSamples = (int)std::lround(0.01 * fs);
    Engine e;
    eqtest::setBand(e.band(8), EQBand::bell, 1000, 12, 1);
    e.prepare(fs, 2, 64);

    const int warmup = (int)fs / 2;
    juce::AudioBuffer<float> wet(2, warmup);
    testsignals::fillSine(wet, 1000.0, fs, 0.5f);
    eqtest::processInBlocks(e.eq, wet, 64);

    const int length = 4 * fadeSamples;
    juce::AudioBuffer<float> dry(2, length), out;
    testsignals::fillSine(dry, 1000.0, fs, 0.5f, warmup);
    out.makeCopyOf(dry);
    e.eq.setBypass(true);
    eqtest::processInBlocks(e.eq, out, 64);

    int firstDry = length;
    while (firstDry > 0 && out.getSample(0, firstDry - 1) == dry.getSample(0, firstDry - 1))
        --firstDry;
    EXPECT_NEAR(firstDry, fadeSamples - 1, 1);

    float largestStep = std::abs(out.getSample(0, 0) - wet.getSample(0, warmup - 1));
    float wetLargestStep = 0.0f;
    for (int i = 1; i < length; ++i)
        largestStep = std::max(largestStep, std::abs(out.getSample(0, i) - out.getSample(0, i - 1)));
    for (int i = warmup - fadeSamples; i < warmup; ++i)
        wetLargestStep = std::max(wetLargestStep, std::abs(wet.getSample(0, i) - wet.getSample(0, i - 1)));
    EXPECT_LT(largestStep, 1.02f * wetLargestStep);

    // Fully bypassed: nothing runs, the block comes back untouched.
    juce::AudioBuffer<float> idle(2, 256), idleCopy;
    testsignals::fillNoise(idle, 1.0f, 6);
    idleCopy.makeCopyOf(idle);
    e.eq.process(idle);
    EXPECT_TRUE(buffersEqual(idle, idleCopy));

    // And back in over the same time.
    e.eq.setBypass(false);
    juce::AudioBuffer<float> one(2, 1);
    int samples = 0;
    while (e.eq.getBypassMix() > 0.0f && samples < 10 * fadeSamples)
    {
        one.setSample(0, 0, 0.1f);
        one.setSample(1, 0, 0.1f);
        e.eq.process(one);
        ++samples;
    }
    EXPECT_NEAR(samples, fadeSamples, 1);
}

INSTANTIATE_TEST_SUITE_P(Rates, EQProcessorBypass, ::testing::Values(48000.0, 96000.0));

TEST(EQProcessorBypass, CompositeIsFlatWhileBypassed)
{
    Engine e;
    eqtest::setBand(e.band(8), EQBand::bell, 1000, 12, 1);
    e.prepare();
    ASSERT_NEAR(toDb(e.eq.getMagnitudeAt(1000.0)), 12.0, 1e-9);

    e.eq.setBypass(true);
    EXPECT_EQ(e.eq.getMagnitudeAt(1000.0), 1.0);
    EXPECT_EQ(e.eq.getResponseAt(1000.0), std::complex<double>(1.0, 0.0));
}

//==============================================================================
// All 24 bands at the edges of their ranges, dynamics as fast and hard as they go, full
// trims, a loud input and a jump to the opposite extremes mid-way: nothing may turn into
// NaN or infinity, at the lowest and the highest processing rate.
class EQProcessorExtremes : public ::testing::TestWithParam<double>
{
};

TEST_P(EQProcessorExtremes, StayFinite)
{
    const double fs = GetParam();
    EQProcessor eq;
    std::mt19937 rng(7);
    auto pick = [&rng](auto a, auto b) { return (rng() & 1) != 0 ? a : b; };

    auto randomise = [&]
    {
        for (int i = 0; i < EQProcessor::numBands; ++i)
        {
            auto& band = eq.getBand(i);
            eqtest::setBand(band, (int)(rng() % 8), pick(20.0f, 20000.0f), pick(-30.0f, 30.0f),
                            pick(0.1f, 30.0f), pick(6, 120), (int)(rng() % 5));
            band.setDynamicOn(pick(true, false));
            band.setDynamicThreshold(-60.0f);
            band.setDynamicRatio(20.0f);
            band.setDynamicAttack(0.1f);
            band.setDynamicRelease(10.0f);
            eq.setExternalSidechain(i, pick(true, false));
        }
    };

    randomise();
    eq.setInputGain(24.0f);
    eq.setOutputGain(24.0f);
    eq.setAutoGain(true);
    eq.prepare(fs, 2, 1024);

    juce::AudioBuffer<float> buffer(2, 1024), side(2, 1024);
    eq.setSidechain(&side);

    for (int block = 0; block < 200; ++block)
    {
        if (block == 100)
            randomise();

        testsignals::fillNoise(buffer, 1.0f, (unsigned)block);
        for (int i = 0; i < 1024; ++i)
            buffer.addSample(0, i, ((i / 64) & 1) != 0 ? 1.0f : -1.0f);
        testsignals::fillNoise(side, 1.0f, (unsigned)block + 1000);

        eq.process(buffer);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 1024; ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i))) << "block " << block;
    }

    for (int i = 0; i < EQProcessor::numBands; ++i)
        EXPECT_TRUE(std::isfinite(eq.getBand(i).getPublishedDynamicGain()));
    for (double f = 10.0; f < 0.5 * fs; f *= 2.0)
        EXPECT_TRUE(std::isfinite(eq.getMagnitudeAt(f)));
}

INSTANTIATE_TEST_SUITE_P(Rates, EQProcessorExtremes, ::testing::Values(44100.0, 384000.0));
