#include "dsp/EQProcessor.h"
#include "EqTestSignals.h"
#include "EveryVectorTarget.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <functional>
#include <random>

// The vector band stage against the plain one-section-at-a-time loop, on every instruction set this
// machine runs (down to the portable code, as on a CPU without wide vectors): same output within float
// rounding for every filter type, slope and channel mode, at block sizes from 1 to 4096, also while
// coefficients glide, dynamics move the gains, and bypass and solo change.
namespace
{
constexpr double kFs = 48000.0;

struct BandSpec
{
    int type;
    int slope;
};

// One engine configuration: 24 bands of the given types, channel modes cycling so that left/right and
// mid/side chains alternate and follow each other. Cuts sit at the ends of the spectrum and band-passes
// share one centre, so that the chain leaves a signal to compare.
void configure(EQProcessor& eq, const std::vector<BandSpec>& kinds)
{
    for (int i = 0; i < EQProcessor::numBands; ++i)
    {
        const auto& k = kinds[(size_t)i % kinds.size()];
        float freq = (float)(25.0 * std::pow(18000.0 / 25.0, i / 23.0));
        if (k.type == EQBand::lowCut)
            freq = 20.0f + 10.0f * (float)(i % 5);
        else if (k.type == EQBand::highCut)
            freq = 15000.0f + 500.0f * (float)(i % 5);
        else if (k.type == EQBand::bandPass)
            freq = 1000.0f;
        const float q = k.type == EQBand::bandPass ? 0.2f : 0.4f + 0.3f * (float)(i % 7);
        eqtest::setBand(eq.getBand(i), k.type, freq, i % 3 == 0 ? 9.0f : (i % 3 == 1 ? -7.0f : 0.0f), q, k.slope,
                        (i / 2) % 5);
    }
}

// Noise with a few silent stretches, so that filter memory also rings out on its own.
juce::AudioBuffer<float> testSignal(int channels, int length, unsigned seed)
{
    juce::AudioBuffer<float> x(channels, length);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            x.setSample(ch, i, (i / 3000) % 3 == 2 ? 0.0f : u(rng) * (ch == 0 ? 1.0f : 0.6f));
    return x;
}

// Runs the same input through a fast and a reference engine built by setUp (and then referenceOnly on
// the reference), in blocks of the given sizes (cycled), calling between(blockIndex, engine) before each
// block on both. Returns the largest output difference.
float largestDifference(const std::function<void(EQProcessor&)>& setUp, int engineChannels, int bufferChannels,
                        const std::vector<int>& blockSizes, int length,
                        const std::function<void(int, EQProcessor&)>& between = {},
                        const std::function<void(EQProcessor&)>& referenceOnly = {})
{
    auto fast = std::make_unique<EQProcessor>();
    auto reference = std::make_unique<EQProcessor>();
    reference->setReferenceCascade(true);
    const int maxBlock = *std::max_element(blockSizes.begin(), blockSizes.end());
    for (auto* eq : {fast.get(), reference.get()})
    {
        setUp(*eq);
        if (eq == reference.get() && referenceOnly)
            referenceOnly(*eq);
        eq->prepare(kFs, engineChannels, maxBlock);
    }

    auto a = testSignal(bufferChannels, length, 7);
    auto b = a;
    juce::ScopedNoDenormals noDenormals;
    int start = 0;
    for (int block = 0; start < length; ++block)
    {
        const int n = std::min(blockSizes[(size_t)block % blockSizes.size()], length - start);
        if (between)
        {
            between(block, *fast);
            between(block, *reference);
        }
        juce::AudioBuffer<float> va(a.getArrayOfWritePointers(), bufferChannels, start, n);
        juce::AudioBuffer<float> vb(b.getArrayOfWritePointers(), bufferChannels, start, n);
        fast->process(va);
        reference->process(vb);
        start += n;
    }

    float worst = 0.0f, peak = 0.0f;
    for (int ch = 0; ch < bufferChannels; ++ch)
        for (int i = 0; i < length; ++i)
            worst = std::max(worst, std::abs(a.getSample(ch, i) - b.getSample(ch, i))), peak = std::max(peak, std::abs(b.getSample(ch, i)));
    // A chain that silenced the signal would compare nothing.
    EXPECT_GT(peak, 0.05f);
    return worst;
}

// The reference rounds every section's output to float; the fast path keeps double precision between
// sections. Over 24 bands of up to 9 dB that is a few float steps of a signal of unit scale.
constexpr float kTolerance = 2.0e-5f;

std::vector<std::vector<BandSpec>> everyTypeAndSlope()
{
    std::vector<std::vector<BandSpec>> kinds;
    for (int type : {(int)EQBand::bell, (int)EQBand::lowShelf, (int)EQBand::highShelf, (int)EQBand::notch, (int)EQBand::bandPass,
                     (int)EQBand::tiltShelf, 8})
        kinds.push_back({{type, 12}});
    for (int type : {(int)EQBand::lowCut, (int)EQBand::highCut})
        for (int slope : {6, 12, 18, 24, 48, 96, 120})
            kinds.push_back({{type, slope}});
    // Everything mixed in one chain.
    kinds.push_back({{EQBand::lowCut, 18}, {EQBand::bell, 12}, {EQBand::tiltShelf, 12}, {EQBand::highCut, 120},
                     {EQBand::notch, 12}, {EQBand::lowShelf, 12}, {EQBand::bandPass, 12}});
    return kinds;
}

} // namespace

TEST(StereoCascade, PortableCodeIsAmongTheTargets)
{
    // The last (worst) target is the one every CPU of the architecture runs.
    const auto targets = StereoCascade::availableTargets();
    ASSERT_FALSE(targets.empty());
    EXPECT_TRUE(targets.back() == HWY_SCALAR || targets.back() == HWY_EMU128 || targets.back() == HWY_STATIC_TARGET)
        << StereoCascade::targetName(targets.back());
}

TEST(StereoCascade, MatchesThePlainCascadeForEveryTypeSlopeAndChannelMode)
{
    onEveryVectorTarget(
        [&]
        {
            for (const auto& kinds : everyTypeAndSlope())
            {
                SCOPED_TRACE("type " + std::to_string(kinds[0].type) + " slope " + std::to_string(kinds[0].slope));
                const auto setUp = [&](EQProcessor& eq) { configure(eq, kinds); };
                EXPECT_LT(largestDifference(setUp, 2, 2, {512}, 6000), kTolerance);
            }
        });
}

TEST(StereoCascade, MatchesThePlainCascadeAtEveryBlockSize)
{
    const auto mixed = everyTypeAndSlope().back();
    const auto setUp = [&](EQProcessor& eq) { configure(eq, mixed); };
    onEveryVectorTarget(
        [&]
        {
            for (int block : {1, 2, 3, 5, 16, 63, 64, 65, 1000, 4096})
            {
                SCOPED_TRACE("block " + std::to_string(block));
                EXPECT_LT(largestDifference(setUp, 2, 2, {block}, std::max(5000, 2 * block)), kTolerance);
            }
            EXPECT_LT(largestDifference(setUp, 2, 2, {1, 4096, 7, 333, 64, 2, 1024}, 12000), kTolerance);
        });
}

TEST(StereoCascade, MatchesThePlainCascadeOnMonoEnginesAndBuffers)
{
    const auto mixed = everyTypeAndSlope().back();
    const auto setUp = [&](EQProcessor& eq) { configure(eq, mixed); };
    onEveryVectorTarget(
        [&]
        {
            EXPECT_LT(largestDifference(setUp, 1, 1, {64, 1, 500}, 5000), kTolerance); // mono engine, mono buffer
            EXPECT_LT(largestDifference(setUp, 2, 1, {64, 1, 500}, 5000), kTolerance); // stereo engine, mono buffer
            EXPECT_LT(largestDifference(setUp, 1, 2, {64, 1, 500}, 5000), kTolerance); // mono engine, stereo buffer
        });
}

TEST(StereoCascade, MatchesThePlainCascadeWhileSettingsChange)
{
    const auto mixed = everyTypeAndSlope().back();
    const auto setUp = [&](EQProcessor& eq)
    {
        configure(eq, mixed);
        for (int i : {2, 9, 15})
        {
            auto& band = eq.getBand(i);
            band.setDynamicOn(true);
            band.setDynamicThreshold(-30.0f);
            band.setDynamicRatio(4.0f);
        }
    };

    // Glides (frequency, gain, Q), a type and slope change, a band switched off and on, solo on and off,
    // a channel mode change and a bypass fade out and back, at block boundaries of every kind.
    const auto events = [](int block, EQProcessor& eq)
    {
        switch (block)
        {
        case 3: eq.getBand(1).setTargetFrequency(4000.0f); eq.getBand(4).setTargetGain(-12.0f); break;
        case 6: eq.getBand(7).setTargetQ(5.0f); eq.getBand(0).setSlope(48); break;
        case 9: eq.getBand(5).setEnabled(false); eq.getBand(11).setType(EQBand::tiltShelf); break;
        case 12: eq.setSolo(4, true); eq.setSolo(9, true); break;
        case 16: eq.getBand(5).setEnabled(true); eq.getBand(6).setChannelMode(EQBand::side); break;
        case 19: eq.setSolo(4, false); eq.setSolo(9, false); break;
        case 22: eq.setBypass(true); break;
        case 30: eq.setBypass(false); break;
        case 34: eq.getBand(20).setTargetFrequency(60.0f); eq.getBand(0).setSlope(6); break;
        default: break;
        }
    };

    onEveryVectorTarget(
        [&]
        {
            for (const auto& sizes : {std::vector<int>{1, 17, 256}, {64}, {4096, 3, 1000}, {333}})
                EXPECT_LT(largestDifference(setUp, 2, 2, sizes, 40 * 600, events), kTolerance);
        });
}

TEST(StereoCascade, EditsAfterTheBandsCameToRestAreHeard)
{
    // Without dynamics the bands come to rest after a glide, and a block at rest neither reads the bands
    // nor rebuilds the chain; every kind of edit after such a rest must still reach the output, and the
    // filter memory the chain kept must go on where it left off. The reference never rests: one band is
    // dynamic at ratio 1, which moves no gain but keeps it reading and rebuilding every band every block.
    const auto mixed = everyTypeAndSlope().back();
    const auto setUp = [&](EQProcessor& eq) { configure(eq, mixed); };
    const auto neverAtRest = [](EQProcessor& eq)
    {
        eq.getBand(23).setDynamicOn(true);
        eq.getBand(23).setDynamicRatio(1.0f);
    };

    // An edit every 60 blocks: at least 15 000 samples, several times what a glide takes to arrive.
    const auto events = [](int block, EQProcessor& eq)
    {
        switch (block)
        {
        case 60: eq.getBand(1).setTargetGain(-12.0f); eq.getBand(3).setTargetFrequency(300.0f); break;
        case 120: eq.getBand(5).setEnabled(false); eq.getBand(7).setSlope(48); break;
        case 180: eq.setSolo(4, true); break;
        case 240: eq.setSolo(4, false); eq.getBand(6).setChannelMode(EQBand::side); break;
        case 300: eq.getBand(11).setType(EQBand::tiltShelf); eq.getBand(5).setEnabled(true); break;
        case 360: eq.setBypass(true); break;
        case 420: eq.setBypass(false); eq.getBand(2).setTargetQ(6.0f); break;
        default: break;
        }
    };

    onEveryVectorTarget(
        [&]
        {
            for (const auto& sizes : {std::vector<int>{256}, {512, 300}})
                EXPECT_LT(largestDifference(setUp, 2, 2, sizes, 480 * 256, events, neverAtRest), kTolerance);
        });
}

TEST(StereoCascade, FlatBandsAreSkippedExactly)
{
    // Every band a 0 dB Bell: the output is the input, bit for bit, on every instruction set.
    onEveryVectorTarget(
        [&]
        {
            EQProcessor eq;
            for (int i = 0; i < EQProcessor::numBands; ++i)
                eqtest::setBand(eq.getBand(i), EQBand::bell, 100.0f * (float)(i + 1), 0.0f, 1.0f, 12, i % 5);
            eq.prepare(kFs, 2, 256);
            const auto input = testSignal(2, 2048, 3);
            auto output = input;
            eqtest::processInBlocks(eq, output, 256);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 2048; ++i)
                    ASSERT_EQ(output.getSample(ch, i), input.getSample(ch, i)) << ch << " " << i;
        });
}
