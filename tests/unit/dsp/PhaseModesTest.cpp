#include <gtest/gtest.h>

#include "PhaseModeTestSupport.h"

using namespace phasetest;

namespace
{
struct LatencyCase
{
    int mode, osOrder;
    bool phaseFix;
    int expectedWithoutOversampler;
};

class ReportedLatency : public ::testing::TestWithParam<LatencyCase>
{
};

// A cut, two bells and a shelf: enough shape to see magnitude and phase errors.
void shapeCurve(KelvoEQAudioProcessor& p)
{
    switchOffAllBands(p);
    setBand(p, 0, 3, 60.0f, 0.0f, 0.707f, 1); // low cut 12 dB/oct
    setBand(p, 1, 0, 1000.0f, 6.0f, 1.0f);    // bell
    setBand(p, 2, 0, 300.0f, -4.0f, 2.0f);    // bell
    setBand(p, 3, 2, 8000.0f, -3.0f, 0.707f); // high shelf
}
} // namespace

TEST_P(ReportedLatency, IsTheModeLatencyPlusTheOversamplerAndPhaseFix)
{
    const auto c = GetParam();
    Rig rig(c.mode, c.osOrder, false);
    setParam(rig.processor, "phaseFix", c.phaseFix ? 1.0f : 0.0f);
    rig.prepare();

    const int expected = c.expectedWithoutOversampler + oversamplerLatency(c.osOrder);
    EXPECT_EQ(rig.latency(), expected);
    EXPECT_EQ(rig.processor.latencySamples.load(), expected);
    EXPECT_EQ(rig.processor.osFactor.load(), 1 << c.osOrder);
}

INSTANTIATE_TEST_SUITE_P(
    EveryModeAndFactor, ReportedLatency,
    ::testing::Values(LatencyCase{0, 0, false, 0}, LatencyCase{0, 1, false, 0}, LatencyCase{0, 2, false, 0},
                      LatencyCase{0, 3, false, 0}, LatencyCase{0, 0, true, 512}, LatencyCase{0, 1, true, 512},
                      LatencyCase{0, 2, true, 512}, LatencyCase{0, 3, true, 512},
                      LatencyCase{1, 0, false, 256}, LatencyCase{1, 1, false, 256},
                      LatencyCase{1, 2, false, 256}, LatencyCase{1, 3, false, 256},
                      LatencyCase{2, 0, false, 2048}, LatencyCase{2, 1, false, 2048},
                      LatencyCase{2, 2, false, 2048}, LatencyCase{2, 3, false, 2048},
                      // Phase Fix only exists in Zero Latency; in the FIR modes it adds nothing.
                      LatencyCase{1, 0, true, 256}, LatencyCase{2, 1, true, 2048}));

TEST(ReportedLatency, OversamplerAddsARoundedWholeNumberOfSamples)
{
    // Sanity of the reference itself: every factor adds some latency, more for higher factors.
    EXPECT_GT(oversamplerLatency(1), 0);
    EXPECT_GT(oversamplerLatency(2), oversamplerLatency(1));
    EXPECT_GT(oversamplerLatency(3), oversamplerLatency(2));
}

//==============================================================================
struct MeasuredCase
{
    int mode, osOrder;
    bool phaseFix, offline;
};

class MeasuredLatency : public ::testing::TestWithParam<MeasuredCase>
{
};

TEST_P(MeasuredLatency, CrossCorrelationPeaksAtTheReportedLatency)
{
    const auto c = GetParam();
    Rig rig(c.mode, c.osOrder, c.offline, 512, false);
    shapeCurve(rig.processor);
    if (c.mode == zeroLatency)
        switchOffAllBands(rig.processor); // minimum-phase filters smear the peak; flat shows the pure delay
    setParam(rig.processor, "phaseFix", c.phaseFix ? 1.0f : 0.0f);
    rig.prepare();
    if (!c.offline)
        rig.settle();

    const auto in = noise(24000, 7);
    const auto out = rig.run(in);
    EXPECT_EQ(bestLag(in, out, 4000), rig.latency());
}

INSTANTIATE_TEST_SUITE_P(EveryModeAt1xAnd2x, MeasuredLatency,
                         ::testing::Values(MeasuredCase{0, 0, false, false}, MeasuredCase{0, 1, false, false},
                                           MeasuredCase{0, 0, true, false}, MeasuredCase{0, 1, true, false},
                                           MeasuredCase{1, 0, false, false}, MeasuredCase{1, 1, false, false},
                                           MeasuredCase{2, 0, false, false}, MeasuredCase{2, 1, false, false},
                                           MeasuredCase{1, 0, false, true}, MeasuredCase{2, 1, false, true},
                                           MeasuredCase{2, 3, false, true}, MeasuredCase{0, 2, true, true}));

//==============================================================================
struct MagnitudeCase
{
    int mode, osOrder;
    double lowestHz, toleranceDb;
};

class FirMagnitude : public ::testing::TestWithParam<MagnitudeCase>
{
};

TEST_P(FirMagnitude, FollowsTheCompositeCurve)
{
    const auto c = GetParam();
    Rig rig(c.mode, c.osOrder, true, 512, false);
    shapeCurve(rig.processor);
    rig.prepare();

    const int latency = rig.latency();
    const int length = 2 * latency + 8192;
    const auto out = rig.run(impulse(length + 100, 0));

    int checked = 0;
    for (double f = c.lowestHz; f < 18000.0; f *= 1.12)
    {
        const double measured = 20.0 * std::log10(std::abs(dtft(out, 0, 0, length, f, kRate)));
        const double expected = 20.0 * std::log10(rig.processor.eq.getMagnitudeAt(f));
        EXPECT_NEAR(measured, expected, c.toleranceDb) << f << " Hz";
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

// Natural Phase's 512 taps resolve about 94 Hz bins, so its curve is only held above a few hundred Hz.
INSTANTIATE_TEST_SUITE_P(BothFirModes, FirMagnitude,
                         ::testing::Values(MagnitudeCase{2, 0, 120.0, 0.5}, MagnitudeCase{2, 1, 120.0, 0.5},
                                           MagnitudeCase{1, 0, 1500.0, 1.0},
                                           MagnitudeCase{1, 2, 1500.0, 1.0}));

//==============================================================================
TEST(LinearPhase, ImpulseResponseIsSymmetricAboutTheLatency)
{
    for (int mode : {natural, linear})
    {
        Rig rig(mode, 0, true, 512, false);
        shapeCurve(rig.processor);
        rig.prepare();

        const int l = rig.latency();
        const auto out = rig.run(impulse(3 * l + 1024, 0));
        const float peak = out.getMagnitude(0, 0, out.getNumSamples());
        for (int k = 1; k < l; ++k)
            ASSERT_NEAR(out.getSample(0, l + k), out.getSample(0, l - k), 1.0e-4f * peak)
                << "mode " << mode << " k " << k;
        // Nothing before the kernel starts, nothing after it ends.
        for (int i = 2 * l + 1; i < out.getNumSamples(); ++i)
            ASSERT_NEAR(out.getSample(0, i), 0.0f, 1.0e-6f) << i;
    }
}

TEST(LinearPhase, GroupDelayIsConstantWithOversampling)
{
    Rig rig(linear, 1, true, 512, false);
    shapeCurve(rig.processor);
    rig.prepare();

    const int l = rig.latency();
    const int length = 2 * l + 4096;
    const auto out = rig.run(impulse(length, 0));

    // With the delay taken out, the phase of every frequency is 0 or pi (a real, even response).
    for (double f = 150.0; f < 16000.0; f *= 1.3)
    {
        const auto h = dtft(out, 0, 0, length, f, kRate) * std::polar(1.0, 2.0 * kPi * f * l / kRate);
        EXPECT_LT(std::abs(h.imag()), 0.01 * std::abs(h)) << f << " Hz";
    }
}

TEST(LinearPhase, FlatCurveKernelIsTheHalfBandFreeImpulse)
{
    // The bin at fs/2 is forced to 0: centre tap (1 - 1/N) w[N/2], neighbours -w[n]/N alternating.
    Rig rig(natural, 0, true, 512);
    rig.prepare();
    const int n = 512, h = 256;
    const auto out = rig.run(impulse(1024, 0));
    auto window = [n](int k) { return 0.5 * (1.0 - std::cos(2.0 * kPi * k / (n - 1))); };

    EXPECT_NEAR(out.getSample(0, h), (1.0 - 1.0 / n) * window(h), 1.0e-6);
    for (int k : {1, 2, 3, 100, 200, 255})
    {
        const double sign = (k % 2 == 0) ? -1.0 : 1.0;
        EXPECT_NEAR(out.getSample(0, h + k), sign * window(h + k) / n, 1.0e-6) << k;
    }
}

//==============================================================================
TEST(FirModes, BypassPassesTheInputWithoutDelayWhileTheLatencyStays)
{
    for (int mode : {natural, linear})
    {
        Rig rig(mode, 1, false, 512, false);
        shapeCurve(rig.processor);
        setParam(rig.processor, "inGain", 6.0f);
        setParam(rig.processor, "bypass", 1.0f);
        rig.prepare();

        const auto in = noise(4096, 3);
        const auto out = rig.run(in);
        EXPECT_EQ(maxAbsDifference(in, 0, out, 0, 4096), 0.0) << mode;
        EXPECT_GT(rig.latency(), 0);
    }
}

TEST(FirModes, RightAfterPreparingTheKernelIsTheDesignedCurve)
{
    // Real time: preparation designs the kernel for the settings it finds, so even the first block,
    // before the designer thread could have run, carries the curve (never the identity kernel).
    Rig realTime(linear, 0, false, 4096, false);
    Rig offline(linear, 0, true, 4096, false);
    for (auto* rig : {&realTime, &offline})
    {
        shapeCurve(rig->processor);
        rig->prepare();
    }
    const auto heard = realTime.run(impulse(4096, 0));
    const auto expected = offline.run(impulse(4096, 0));
    EXPECT_LT(std::abs(heard.getSample(0, 2048)), 0.9f); // not a pure delay
    EXPECT_LT(maxAbsDifference(heard, 0, expected, 0, 4096), 1.0e-5);
}

TEST(FirModes, TrimsApplyAroundTheConvolution)
{
    Rig rig(linear, 0, true, 512);
    setParam(rig.processor, "inGain", 6.0f);
    setParam(rig.processor, "outGain", -12.0f);
    rig.prepare();
    const auto out = rig.run(impulse(4096, 0));
    const double expected = (1.0 - 1.0 / 4096) * std::pow(10.0, -6.0 / 20.0);
    EXPECT_NEAR(out.getSample(0, 2048), expected, 1.0e-5);
}

TEST(FirModes, SideOnlyBandChangesBothChannelsAlike)
{
    Rig rig(linear, 0, true, 512);
    setBand(rig.processor, 0, 0, 1000.0f, 9.0f, 1.0f);
    setParam(rig.processor, KelvoEQAudioProcessor::bandID(0, "chan"), 4.0f);
    rig.prepare();
    juce::AudioBuffer<float> in(2, 8192);
    in.clear();
    in.setSample(0, 0, 1.0f);
    in.setSample(1, 0, 0.5f);
    const auto out = rig.run(in);
    for (int i = 0; i < 8192; ++i)
        ASSERT_NEAR(out.getSample(1, i), 0.5f * out.getSample(0, i), 1.0e-6f) << i;
    EXPECT_GT(std::abs(dtft(out, 0, 0, 8192, 1000.0, kRate)), 2.5);
}

//==============================================================================
TEST(ResponseHash, FrequencyCountsInTenthsOfAHertz)
{
    KelvoEQAudioProcessor p;
    setParam(p, "b0_freq", 100.0f);
    const auto base = p.computeResponseHash();
    setParam(p, "b0_freq", 100.05f);
    EXPECT_EQ(p.computeResponseHash(), base);
    setParam(p, "b0_freq", 100.1f);
    EXPECT_NE(p.computeResponseHash(), base);
}

TEST(ResponseHash, FollowsShapeSoloAndBypassButNotDynamics)
{
    KelvoEQAudioProcessor p;
    const auto base = p.computeResponseHash();
    struct Change
    {
        const char* id;
        float value;
        bool changes;
    };
    const Change changes[] = {{"b3_gain", 1.0f, true},  {"b3_q", 2.0f, true},    {"b3_type", 2.0f, true},
                              {"b3_slope", 3.0f, true}, {"b3_solo", 1.0f, true}, {"b3_on", 1.0f, true},
                              {"bypass", 1.0f, true},   {"b3_dyn", 1.0f, false}, {"b3_chan", 3.0f, false},
                              {"outGain", 3.0f, false}};
    for (const auto& c : changes)
    {
        KelvoEQAudioProcessor q;
        setParam(q, c.id, c.value);
        EXPECT_EQ(q.computeResponseHash() != base, c.changes) << c.id;
    }
}

//==============================================================================
TEST(OfflineRendering, KernelChangeTakesEffectAtTheNextBlockExactly)
{
    // Offline, a change of the curve must not wait for the designer or fade: from the block that
    // sees it, the output equals a render that had the new curve all along.
    const int total = 48000, change = 24064; // a block boundary at 512-sample blocks
    const auto in = noise(total, 11);

    for (int osOrder : {0, 1})
    {
        Rig automated(linear, osOrder, true, 512);
        automated.prepare();
        juce::AudioBuffer<float> first(2, change), second(2, total - change);
        for (int ch = 0; ch < 2; ++ch)
        {
            first.copyFrom(ch, 0, in, ch, 0, change);
            second.copyFrom(ch, 0, in, ch, change, total - change);
        }
        automated.run(first);
        setBand(automated.processor, 5, 0, 2000.0f, 8.0f, 1.5f);
        const auto after = automated.run(second);

        Rig reference(linear, osOrder, true, 512);
        setBand(reference.processor, 5, 0, 2000.0f, 8.0f, 1.5f);
        reference.prepare();
        const auto whole = reference.run(in);

        // Oversampled, the down-sampling filter still holds a few samples of the old curve's output.
        const int skip = osOrder == 0 ? 0 : 256;
        EXPECT_LT(maxAbsDifference(after, skip, whole, change + skip, total - change - skip), 2.0e-5)
            << osOrder;
    }
}

TEST(OfflineRendering, EqualsWhatRealTimeSettlesTo)
{
    for (int mode : {natural, linear})
    {
        const auto in = noise(16384, 5);

        Rig offline(mode, 1, true, 512, false);
        shapeCurve(offline.processor);
        offline.prepare();
        const auto a = offline.run(in);

        Rig realtime(mode, 1, false, 512, false);
        shapeCurve(realtime.processor);
        realtime.prepare();
        realtime.settle();
        const auto b = realtime.run(in);

        // The real-time engine carries no history of this signal after the settling silence, and
        // neither does the offline one: sample for sample the same filter.
        EXPECT_LT(maxAbsDifference(a, 0, b, 0, 16384), 2.0e-5) << mode;
    }
}

//==============================================================================
TEST(Oversampling, ExternalSidechainStillDrivesDynamicBands)
{
    // A dynamic band keyed from the sidechain must react to it at every factor: the sidechain is
    // brought to the processing rate with the main signal.
    for (int osOrder : {0, 1, 3})
    {
        auto render = [osOrder](float sidechainLevel)
        {
            Rig rig(zeroLatency, osOrder, true, 512);
            KelvoEQAudioProcessor::BusesLayout layout;
            layout.inputBuses.add(juce::AudioChannelSet::stereo());
            layout.inputBuses.add(juce::AudioChannelSet::stereo());
            layout.outputBuses.add(juce::AudioChannelSet::stereo());
            EXPECT_TRUE(rig.processor.setBusesLayout(layout));
            setBand(rig.processor, 0, 0, 1000.0f, 0.0f, 1.0f);
            auto id = [](const char* key) { return KelvoEQAudioProcessor::bandID(0, key); };
            setParam(rig.processor, id("dyn"), 1.0f);
            setParam(rig.processor, id("extsc"), 1.0f);
            setParam(rig.processor, id("dthr"), -40.0f);
            setParam(rig.processor, id("drat"), 8.0f);
            rig.prepare();

            juce::AudioBuffer<float> out(2, 24064);
            juce::MidiBuffer midi;
            for (int pos = 0; pos < 24064; pos += 512)
            {
                juce::AudioBuffer<float> io(4, 512);
                for (int ch = 0; ch < 4; ++ch)
                    for (int i = 0; i < 512; ++i)
                        io.setSample(ch, i,
                                     (ch < 2 ? 0.1f : sidechainLevel) *
                                         (float)std::sin(2.0 * kPi * 1000.0 * (pos + i) / kRate));
                rig.processor.processBlock(io, midi);
                for (int ch = 0; ch < 2; ++ch)
                    out.copyFrom(ch, pos, io, ch, 0, 512);
            }
            return out.getRMSLevel(0, 12000, 12000);
        };

        const float quietKey = render(0.0f);
        const float loudKey = render(0.9f);
        EXPECT_NEAR(quietKey, 0.1f / std::sqrt(2.0f), 0.005f) << osOrder;
        EXPECT_LT(loudKey, 0.5f * quietKey) << osOrder;
    }
}
