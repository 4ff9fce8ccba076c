#include <gtest/gtest.h>

#include "PhaseModeTestSupport.h"

using namespace phasetest;

namespace
{
/** Zero Latency with Phase Fix (or without, for the reference), a given curve, offline. */
struct PhaseFixRig : Rig
{
    PhaseFixRig(bool on, float amount, int pfMode, int osOrder = 0) : Rig(zeroLatency, osOrder, true, 512)
    {
        setParam(processor, "phaseFix", on ? 1.0f : 0.0f);
        setParam(processor, "phaseFixAmt", amount);
        setParam(processor, "pfMode", (float)pfMode);
    }
};

double wrappedPhase(std::complex<double> h)
{
    return std::arg(h);
}

/** Phase of the response at f after removing a pure delay of `delay` samples. */
double phaseAt(const juce::AudioBuffer<float>& out, int length, double f, int delay)
{
    return wrappedPhase(dtft(out, 0, 0, length, f, kRate) * std::polar(1.0, 2.0 * kPi * f * delay / kRate));
}
} // namespace

TEST(PhaseFix, FlatCurveIsAPureDelayOfHalfTheKernel)
{
    for (int osOrder : {0, 1})
    {
        PhaseFixRig rig(true, 1.0f, 1, osOrder);
        rig.prepare();
        EXPECT_EQ(rig.processor.getPhaseFix().getKernelLength(), 1024 << osOrder);

        const auto in = noise(8192, 2);
        const auto out = rig.run(in);
        const int l = rig.latency();
        if (osOrder == 0)
        {
            EXPECT_EQ(l, 512);
            EXPECT_LT(maxAbsDifference(in, 0, out, l, 8192 - l), 1.0e-5);
        }
        else
        {
            EXPECT_EQ(bestLag(in, out, 2000), l);
        }
    }
}

TEST(PhaseFix, RemovesThePhaseRotationOfALowCut)
{
    auto shape = [](KelvoEQAudioProcessor& p)
    {
        setBand(p, 0, 3, 100.0f, 0.0f, 0.707f, 3); // low cut 24 dB/oct
        setBand(p, 1, 0, 3000.0f, 6.0f, 2.0f);     // and a bell
    };

    PhaseFixRig plain(false, 1.0f, 1);
    shape(plain.processor);
    plain.prepare();
    PhaseFixRig fixed(true, 1.0f, 1);
    shape(fixed.processor);
    fixed.prepare();

    const int length = 16384;
    const auto rawOut = plain.run(impulse(length, 0));
    const auto fixedOut = fixed.run(impulse(length, 0));

    for (double f : {250.0, 400.0, 1000.0, 2000.0, 5000.0})
    {
        const double before = std::abs(phaseAt(rawOut, length, f, 0));
        const double after = std::abs(phaseAt(fixedOut, length, f, 512));
        EXPECT_GT(before, 0.1) << f;
        EXPECT_LT(after, 0.05) << f;
        // The magnitude stays the equaliser's.
        EXPECT_NEAR(std::abs(dtft(fixedOut, 0, 0, length, f, kRate)),
                    std::abs(dtft(rawOut, 0, 0, length, f, kRate)),
                    0.03 * std::abs(dtft(rawOut, 0, 0, length, f, kRate)))
            << f;
    }
}

TEST(PhaseFix, DryPathIsTimeAlignedAndAmountsBlendLinearly)
{
    auto shape = [](KelvoEQAudioProcessor& p) { setBand(p, 0, 1, 200.0f, 6.0f, 0.707f); };
    const auto in = noise(12000, 9);

    PhaseFixRig plain(false, 0.0f, 1);
    shape(plain.processor);
    plain.prepare();
    const auto reference = plain.run(in);

    std::vector<juce::AudioBuffer<float>> outs;
    for (float amount : {0.0f, 0.5f, 1.0f})
    {
        PhaseFixRig rig(true, amount, 1);
        shape(rig.processor);
        rig.prepare();
        outs.push_back(rig.run(in));
    }

    // Amount 0: the uncorrected equaliser output, exactly 512 samples later.
    EXPECT_LT(maxAbsDifference(outs[0], 512, reference, 0, 12000 - 512), 1.0e-6);
    // Half way is the average of the two ends: both paths line up sample for sample.
    for (int i = 0; i < 12000; ++i)
        ASSERT_NEAR(outs[1].getSample(0, i), 0.5f * (outs[0].getSample(0, i) + outs[2].getSample(0, i)),
                    1.0e-5f)
            << i;
}

TEST(PhaseFix, SafeLeavesTheLowsAloneAndStrongEqualsBalanced)
{
    auto shape = [](KelvoEQAudioProcessor& p)
    {
        setBand(p, 0, 1, 80.0f, 6.0f, 0.707f); // low shelf
        setBand(p, 1, 0, 2000.0f, 6.0f, 1.0f); // bell
    };
    const int length = 16384;

    std::vector<juce::AudioBuffer<float>> outs;
    for (int mode : {0, 1, 2})
    {
        PhaseFixRig rig(true, 1.0f, mode);
        shape(rig.processor);
        rig.prepare();
        outs.push_back(rig.run(impulse(length, 0)));
    }
    PhaseFixRig plain(false, 1.0f, 1);
    shape(plain.processor);
    plain.prepare();
    const auto raw = plain.run(impulse(length, 0));

    // Below 120 Hz "Safe" keeps the shelf's own phase shift; at 2 kHz it corrects fully.
    EXPECT_NEAR(phaseAt(outs[0], length, 60.0, 512), phaseAt(raw, length, 60.0, 0), 0.03);
    EXPECT_GT(std::abs(phaseAt(raw, length, 60.0, 0)), 0.1);
    EXPECT_LT(std::abs(phaseAt(outs[0], length, 2000.0, 512)), 0.05);
    EXPECT_LT(std::abs(phaseAt(outs[1], length, 60.0, 512)), 0.1);

    EXPECT_EQ(maxAbsDifference(outs[1], 0, outs[2], 0, length), 0.0);
}

TEST(PhaseFix, TornDownOutsideZeroLatency)
{
    Rig rig(linear, 0, false, 512);
    setParam(rig.processor, "phaseFix", 1.0f);
    rig.prepare();
    EXPECT_FALSE(rig.processor.getPhaseFix().isActive());
    EXPECT_EQ(rig.latency(), 2048);

    setParam(rig.processor, "procMode", 0.0f);
    rig.processor.reconfigureDSP();
    EXPECT_TRUE(rig.processor.getPhaseFix().isActive());
    EXPECT_EQ(rig.latency(), 512);
}

TEST(PhaseFix, MonoBufferCorrectsTheSingleChannel)
{
    EQProcessor eq;
    eq.prepare(kRate, 2, 512);
    PhaseFix fix;
    fix.setEqualiser(&eq);
    fix.setUp(0, kRate, 512, 2);
    fix.setAmount(1.0f);

    juce::AudioBuffer<float> mono(1, 2048);
    mono.clear();
    mono.setSample(0, 0, 1.0f);
    fix.process(mono, true);
    for (int i = 0; i < 2048; ++i)
        ASSERT_NEAR(mono.getSample(0, i), i == 512 ? 1.0f : 0.0f, 1.0e-6f) << i;
}

TEST(PhaseFix, RealTimeDesignerConvergesToTheOfflineResult)
{
    auto shape = [](KelvoEQAudioProcessor& p) { setBand(p, 0, 3, 120.0f, 0.0f, 0.707f, 2); };
    const auto in = noise(8192, 4);

    PhaseFixRig offline(true, 1.0f, 1);
    shape(offline.processor);
    offline.prepare();
    const auto a = offline.run(in);

    PhaseFixRig realtime(true, 1.0f, 1);
    shape(realtime.processor);
    realtime.processor.setNonRealtime(false);
    realtime.prepare();
    realtime.settle();
    // The settling silence left the band filters and both paths empty, as in the offline start.
    const auto b = realtime.run(in);
    EXPECT_LT(maxAbsDifference(a, 0, b, 0, 8192), 2.0e-5);
}

TEST(PhaseFix, OfflineCorrectionEndsOnTheCurveThatWasSet)
{
    // A change in mid-render glides the bands for a few tens of milliseconds; offline the correction
    // follows the glide, so once it has settled the render matches one that had the setting all along.
    const int total = 48128, change = 12288;
    const auto in = noise(total, 21);

    PhaseFixRig automated(true, 1.0f, 1);
    setBand(automated.processor, 0, 0, 2000.0f, 0.0f, 1.0f);
    automated.prepare();
    juce::AudioBuffer<float> first(2, change), second(2, total - change);
    for (int ch = 0; ch < 2; ++ch)
    {
        first.copyFrom(ch, 0, in, ch, 0, change);
        second.copyFrom(ch, 0, in, ch, change, total - change);
    }
    automated.run(first);
    setParam(automated.processor, "b0_gain", 9.0f);
    const auto after = automated.run(second);

    PhaseFixRig reference(true, 1.0f, 1);
    setBand(reference.processor, 0, 0, 2000.0f, 9.0f, 1.0f);
    reference.prepare();
    const auto whole = reference.run(in);

    // 0.4 s after the change: glide, filter memories and both 1024-tap paths have long moved on.
    const int settled = 19200;
    EXPECT_LT(maxAbsDifference(after, settled, whole, change + settled, total - change - settled), 1.0e-4);
}

TEST(PhaseFix, RealTimeCorrectionIsRedesignedWhenTheGlideArrives)
{
    const auto in = noise(8192, 22);

    PhaseFixRig automated(true, 1.0f, 1);
    setBand(automated.processor, 0, 0, 2000.0f, 0.0f, 1.0f);
    automated.processor.setNonRealtime(false);
    automated.prepare();
    automated.settle();
    automated.run(noise(4096, 23));
    setParam(automated.processor, "b0_gain", 9.0f);
    // One block into the glide, let the designer finish the kernel it was asked for: it sees a curve
    // part of the way there.
    juce::AudioBuffer<float> silence(2, 512);
    silence.clear();
    automated.run(silence);
    while (!automated.processor.getPhaseFix().isIdle())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    automated.settle();
    const auto a = automated.run(in);

    PhaseFixRig reference(true, 1.0f, 1);
    setBand(reference.processor, 0, 0, 2000.0f, 9.0f, 1.0f);
    reference.processor.setNonRealtime(false);
    reference.prepare();
    reference.settle();
    const auto b = reference.run(in);

    EXPECT_LT(maxAbsDifference(a, 0, b, 0, 8192), 1.0e-4);
}

TEST(PhaseFix, BlocksLongerThanPreparedAreProcessedInPieces)
{
    EQProcessor eq;
    eq.prepare(kRate, 2, 256);
    PhaseFix fix;
    fix.setEqualiser(&eq);
    fix.setUp(0, kRate, 256, 2);
    fix.setAmount(0.5f);

    const auto in = noise(3000, 31);
    auto out = in;
    fix.process(out, true); // one block of 3000 against a prepared size of 256
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 3000; ++i)
            ASSERT_NEAR(out.getSample(ch, i), i >= 512 ? in.getSample(ch, i - 512) : 0.0f, 1.0e-6f) << i;
}
