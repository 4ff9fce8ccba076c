#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"

#include <cmath>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 480;

void setParam(KelvoEQAudioProcessor& p, const juce::String& id, float plainValue)
{
    auto* prm = p.apvts.getParameter(id);
    prm->setValueNotifyingHost(prm->convertTo0to1(plainValue));
}

void runBlocks(KelvoEQAudioProcessor& p, int blocks)
{
    juce::AudioBuffer<float> io(2, kBlock);
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
    {
        io.clear();
        p.processBlock(io, midi);
    }
}

struct Prepared
{
    Prepared() { p.prepareToPlay(kRate, kBlock); }
    KelvoEQAudioProcessor p;
};
} // namespace

TEST(ParameterSync, BandSettingsReachTheEngineAtTheNextBlockAndGlide)
{
    Prepared f;
    runBlocks(f.p, 1); // audio is running: a change now glides (before the first block it would not)
    auto& band = f.p.eq.getBand(3);
    setParam(f.p, "b3_on", 1.0f);
    setParam(f.p, "b3_gain", 3.0f);
    EXPECT_FLOAT_EQ(band.getTargetGain(), 0.0f); // nothing moves before a block runs

    runBlocks(f.p, 1);
    EXPECT_TRUE(band.isEnabled());
    EXPECT_FLOAT_EQ(band.getTargetGain(), 3.0f);
    // 10 ms into a 12 ms glide: on its way, not there.
    EXPECT_GT(band.getGain(), 1.0f);
    EXPECT_LT(band.getGain(), 2.9f);
    EXPECT_NEAR(std::abs(band.getResponseAt(band.getFrequency())), juce::Decibels::decibelsToGain(band.getGain()), 1e-3);

    runBlocks(f.p, 20);
    EXPECT_NEAR(band.getGain(), 3.0f, 1e-3f);
}

TEST(ParameterSync, ConversionTable)
{
    Prepared f;
    setParam(f.p, "b5_slope", 6.0f);
    setParam(f.p, "b5_chan", 4.0f);
    setParam(f.p, "b5_drat", 7.5f);
    setParam(f.p, "b5_datk", 0.1f);
    setParam(f.p, "b5_drel", 10.0f);
    setParam(f.p, "b5_solo", 1.0f);
    setParam(f.p, "b5_extsc", 1.0f);
    setParam(f.p, "inGain", -6.0f);
    setParam(f.p, "outGain", 4.5f);
    setParam(f.p, "autoGain", 1.0f);
    setParam(f.p, "chanMode", 1.0f);
    runBlocks(f.p, 1);

    const auto& band = f.p.eq.getBand(5);
    EXPECT_EQ(band.getSlope(), 120);
    EXPECT_EQ(band.getChannelMode(), 4);
    EXPECT_FLOAT_EQ(band.getDynamicRatio(), 7.5f);
    EXPECT_NEAR(band.getAttackCoefficient(), std::exp(-1.0 / (kRate * 0.1 * 0.001)), 1e-8); // 0.1 ms as a float
    EXPECT_TRUE(f.p.eq.isSolo(5));
    EXPECT_TRUE(f.p.eq.isExternalSidechain(5));
    EXPECT_FLOAT_EQ(f.p.eq.getInputGain(), -6.0f);
    EXPECT_FLOAT_EQ(f.p.eq.getOutputGain(), 4.5f);
    EXPECT_TRUE(f.p.eq.isAutoGainOn());
    EXPECT_EQ(f.p.eq.getMidSideFlag(), 1);

    // Values a corrupt state could carry are clamped on the way in.
    f.p.apvts.getRawParameterValue("b5_slope")->store(42.0f);
    f.p.apvts.getRawParameterValue("b5_drat")->store(0.2f);
    // Blocks read the values only after a notified change; any one makes them read every value again.
    setParam(f.p, "b1_gain", 1.0f);
    runBlocks(f.p, 1);
    EXPECT_EQ(band.getSlope(), 120);
    EXPECT_GE(band.getDynamicRatio(), 1.0f);
}

TEST(ParameterSync, StructuralChangesCollapseIntoOneReconfiguration)
{
    Prepared f;
    const int before = f.p.reconfigureCount;

    setParam(f.p, "inGain", 5.0f);
    setParam(f.p, "b2_gain", 4.0f);
    EXPECT_FALSE(f.p.reconfigurePending.load());

    setParam(f.p, "procMode", 2.0f);
    setParam(f.p, "osMode", 1.0f);
    EXPECT_TRUE(f.p.reconfigurePending.load());
    EXPECT_EQ(f.p.reconfigureCount.load(), before);

    // The update arrives on the message thread; deliver it as the message loop would.
    f.p.handleUpdateNowIfNeeded();
    EXPECT_EQ(f.p.reconfigureCount.load(), before + 1);
    EXPECT_FALSE(f.p.reconfigurePending.load());
    EXPECT_EQ(f.p.procModeIndex.load(), 2);
    f.p.handleUpdateNowIfNeeded();
    EXPECT_EQ(f.p.reconfigureCount.load(), before + 1);
}
