#include <gtest/gtest.h>

#include "TestSignals.h"
#include "plugin/PluginProcessor.h"

#include <thread>

namespace
{
constexpr double kRate = 48000.0;

void setParam(KelvoEQAudioProcessor& p, const juce::String& id, float plainValue)
{
    auto* prm = p.apvts.getParameter(id);
    prm->setValueNotifyingHost(prm->convertTo0to1(plainValue));
}

struct PreparedProcessor
{
    explicit PreparedProcessor(int block = 480)
    {
        // A flat curve (the default low cut off), so a constant signal shows the polarity gains alone.
        setParam(processor, "b0_on", 0.0f);
        processor.setRateAndBufferSizeDetails(kRate, block);
        processor.prepareToPlay(kRate, block);
    }

    // Runs `total` samples of a constant 0.5 through the processor; returns channels 0 and 1.
    juce::AudioBuffer<float> runConstant(int total, int block)
    {
        juce::AudioBuffer<float> out(2, total);
        juce::MidiBuffer midi;
        for (int pos = 0; pos < total; pos += block)
        {
            const int n = juce::jmin(block, total - pos);
            juce::AudioBuffer<float> io(4, n);
            io.clear();
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill(io.getWritePointer(ch), 0.5f, n);
            processor.processBlock(io, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom(ch, pos, io, ch, 0, n);
        }
        return out;
    }

    KelvoEQAudioProcessor processor;
};
} // namespace

TEST(PolarityFlip, RampsThroughZeroIn5msAndLeavesTheOtherChannel)
{
    PreparedProcessor fixture;
    fixture.runConstant(64, 64); // playing, so the change ramps
    setParam(fixture.processor, "polFlip", 1.0f); // Flip Left

    const auto out = fixture.runConstant(960, 64);
    const int rampLength = (int)(0.005 * kRate); // 240 samples

    // Linear swing from +0.5 to -0.5: the midpoint lands at half the ramp.
    EXPECT_NEAR(out.getSample(0, 0), 0.5f * (1.0f - 2.0f / rampLength), 1e-5f);
    EXPECT_NEAR(out.getSample(0, rampLength / 2 - 1), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(out.getSample(0, rampLength - 1), -0.5f);
    EXPECT_GT(out.getSample(0, rampLength - 2), -0.5f);
    EXPECT_FLOAT_EQ(out.getSample(0, 900), -0.5f);
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_EQ(out.getSample(1, i), 0.5f) << i;

    // Back to Off: the ramp returns through zero in the same time.
    setParam(fixture.processor, "polFlip", 0.0f);
    const auto back = fixture.runConstant(480, 480);
    EXPECT_NEAR(back.getSample(0, rampLength / 2 - 1), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(back.getSample(0, rampLength - 1), 0.5f);
    EXPECT_FLOAT_EQ(back.getSample(0, 479), 0.5f);
}

TEST(PolarityFlip, ChangeInMidRampContinuesFromWhereItIs)
{
    PreparedProcessor fixture;
    fixture.runConstant(60, 60); // playing: a change now ramps (the first block starts on its settings)
    setParam(fixture.processor, "polFlip", 2.0f); // Flip Right
    const auto first = fixture.runConstant(60, 60); // a quarter of the ramp: gain 1 -> 0.5
    EXPECT_NEAR(first.getSample(1, 59), 0.25f, 1e-5f);

    setParam(fixture.processor, "polFlip", 0.0f);
    const auto second = fixture.runConstant(120, 120);
    EXPECT_NEAR(second.getSample(1, 0), 0.5f * (0.5f + 2.0f / 240.0f), 1e-5f); // no jump
    EXPECT_FLOAT_EQ(second.getSample(1, 59), 0.5f);                          // back after the same 60
    for (int i = 0; i < 120; ++i)
        ASSERT_EQ(second.getSample(0, i), 0.5f);
}

TEST(PolarityFlip, ActsWhileBypassedAndOnlyOnChannelZeroOfAMonoBus)
{
    KelvoEQAudioProcessor p;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add(juce::AudioChannelSet::mono());
    mono.inputBuses.add(juce::AudioChannelSet::disabled());
    mono.outputBuses.add(juce::AudioChannelSet::mono());
    ASSERT_TRUE(p.setBusesLayout(mono));
    setParam(p, "b0_on", 0.0f);
    p.prepareToPlay(kRate, 512);
    setParam(p, "bypass", 1.0f);
    setParam(p, "polFlip", 1.0f);

    juce::AudioBuffer<float> io(1, 512);
    juce::FloatVectorOperations::fill(io.getWritePointer(0), 0.25f, 512);
    juce::MidiBuffer midi;
    p.processBlock(io, midi);
    EXPECT_FLOAT_EQ(io.getSample(0, 511), -0.25f);

    // Flip Right on a mono bus has nothing to act on.
    setParam(p, "polFlip", 2.0f);
    for (int i = 0; i < 4; ++i)
    {
        juce::FloatVectorOperations::fill(io.getWritePointer(0), 0.25f, 512);
        p.processBlock(io, midi);
    }
    EXPECT_FLOAT_EQ(io.getSample(0, 511), 0.25f);
}

TEST(SignalChain, BlockDuringReconfigurationPassesBitIdentical)
{
    PreparedProcessor fixture;
    setParam(fixture.processor, "polFlip", 1.0f); // something that would otherwise change the audio

    juce::AudioBuffer<float> io(2, 512);
    testsignals::fillNoise(io, 0.8f, 7);
    const juce::AudioBuffer<float> original(io);

    std::atomic<bool> locked{false}, release{false};
    std::thread holder([&] {
        const juce::ScopedLock lock(fixture.processor.getEngineLock());
        locked = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!locked)
        std::this_thread::yield();

    juce::MidiBuffer midi;
    fixture.processor.processBlock(io, midi);
    release = true;
    holder.join();

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(std::memcmp(io.getReadPointer(ch), original.getReadPointer(ch), 512 * sizeof(float)), 0);

    // Once the lock is free the same block is processed.
    fixture.processor.processBlock(io, midi);
    EXPECT_NE(io.getSample(0, 511), original.getSample(0, 511));
}

TEST(SignalChain, AnalysisOnlyRunsWhileAnEditorIsOpen)
{
    PreparedProcessor fixture;
    auto& p = fixture.processor;

    juce::AudioBuffer<float> io(2, 4800);
    testsignals::fillSine(io, 1000.0, kRate, 1.0f);
    io.applyGain(1, 0, 4800, -1.0f);
    juce::MidiBuffer midi;
    for (int i = 0; i < 20; ++i)
    {
        juce::AudioBuffer<float> copy(io);
        p.processBlock(copy, midi);
    }
    EXPECT_FLOAT_EQ(p.outputStereoMeter.correlation.load(), 1.0f);
    EXPECT_FLOAT_EQ(p.outputStereoMeter.leftLevel.load(), -120.0f);
    EXPECT_FLOAT_EQ(p.loudnessMeter.momentary.load(), -120.0f);
    EXPECT_FLOAT_EQ(p.truePeakMeter.hold.load(), -120.0f);
    EXPECT_EQ(p.postAnalyzer.getSmoothedSpectrum()[46], p.preAnalyzer.getSmoothedSpectrum()[46]);

    std::unique_ptr<juce::AudioProcessorEditor> editor(p.createEditor());
    EXPECT_TRUE(p.editorOpen.load());
    for (int i = 0; i < 5; ++i)
    {
        juce::AudioBuffer<float> copy(io);
        p.processBlock(copy, midi);
    }
    EXPECT_LT(p.outputStereoMeter.correlation.load(), -0.99f);
    EXPECT_NEAR(p.inputStereoMeter.leftLevel.load(), -3.01f, 0.05f);
    EXPECT_GT(p.loudnessMeter.momentary.load(), -10.0f);
    EXPECT_GT(p.truePeakMeter.hold.load(), -1.0f);
    editor.reset();
    EXPECT_FALSE(p.editorOpen.load());
}
