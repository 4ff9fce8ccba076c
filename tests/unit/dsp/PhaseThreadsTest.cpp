#include <gtest/gtest.h>

#include "PhaseModeTestSupport.h"

#include <atomic>

using namespace phasetest;

TEST(DesignerThreads, StopWithinTwoSecondsAndCanBeDestroyedMidDesign)
{
    EQProcessor eq;
    eq.prepare(8 * kRate, 2, 4096);

    for (int round = 0; round < 10; ++round)
    {
        auto designer = std::make_unique<PhaseProcessor>();
        designer->setEqualiser(&eq);
        designer->configure(PhaseProcessor::linear, 16, {8 * kRate, 4096, 2});
        for (int i = 0; i < 5; ++i)
            designer->requestRebuild();
        EXPECT_TRUE(designer->isThreadRunning());

        if (round % 2 == 0)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            designer->stop();
            EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 2000.0);
            EXPECT_FALSE(designer->isThreadRunning());
        }
        designer.reset(); // with the thread possibly still designing
    }

    for (int round = 0; round < 6; ++round)
    {
        auto fix = std::make_unique<PhaseFix>();
        fix->setEqualiser(&eq);
        fix->setUp(3, 8 * kRate, 4096, 2);
        fix->requestRebuild();
        if (round % 2 == 0)
            fix->tearDown();
        fix.reset();
    }
}

TEST(DesignerThreads, ThreadsHaveTheirNamesAndOnlyRunWhenNeeded)
{
    Rig rig(zeroLatency, 0, false);
    rig.prepare();
    EXPECT_EQ(rig.processor.getPhaseProcessor().getThreadName(), "KELVO-PhaseKernel");
    EXPECT_EQ(rig.processor.getPhaseFix().getThreadName(), "KELVO-PhaseFix");
    EXPECT_FALSE(rig.processor.getPhaseProcessor().isThreadRunning());
    EXPECT_FALSE(rig.processor.getPhaseFix().isThreadRunning());

    setParam(rig.processor, "procMode", 2.0f);
    rig.processor.reconfigureDSP();
    EXPECT_TRUE(rig.processor.getPhaseProcessor().isThreadRunning());

    setParam(rig.processor, "procMode", 0.0f);
    setParam(rig.processor, "phaseFix", 1.0f);
    rig.processor.reconfigureDSP();
    EXPECT_FALSE(rig.processor.getPhaseProcessor().isThreadRunning());
    EXPECT_TRUE(rig.processor.getPhaseFix().isThreadRunning());
}

TEST(DesignerThreads, ProcessorDestroyedRightAfterPreparingTheLongestKernel)
{
    for (int i = 0; i < 4; ++i)
    {
        auto rig = std::make_unique<Rig>(linear, 3, false, 1024, false);
        setBand(rig->processor, 0, 0, 1000.0f, 6.0f, 1.0f);
        rig->prepare();
        rig->run(noise(1024, i));
        rig.reset();
    }
}

TEST(Reconfiguration, AudioThreadNeverWaitsForIt)
{
    // One thread keeps switching mode, factor and Phase Fix; the audio thread keeps processing. A
    // block either runs normally or, while the engine is being rebuilt, passes untouched: it is
    // never held up, so every block finishes and the output stays finite.
    Rig rig(zeroLatency, 0, false, 256, false);
    setBand(rig.processor, 0, 0, 1000.0f, 6.0f, 1.0f);
    rig.prepare();

    std::atomic<bool> done{false};
    std::thread reconfigurer(
        [&]
        {
            int step = 0;
            while (!done)
            {
                setParam(rig.processor, "procMode", (float)(step % 3));
                setParam(rig.processor, "osMode", (float)((step / 3) % 4));
                setParam(rig.processor, "phaseFix", (float)((step / 2) % 2));
                rig.processor.reconfigureDSP();
                ++step;
            }
        });

    int passedUntouched = 0;
    const auto in = noise(256, 1);
    juce::MidiBuffer midi;
    for (int block = 0; block < 3000; ++block)
    {
        juce::AudioBuffer<float> io(4, 256);
        io.clear();
        for (int ch = 0; ch < 2; ++ch)
            io.copyFrom(ch, 0, in, ch, 0, 256);
        rig.processor.processBlock(io, midi);
        bool same = true;
        for (int i = 0; i < 256; ++i)
        {
            ASSERT_TRUE(std::isfinite(io.getSample(0, i)));
            same = same && io.getSample(0, i) == in.getSample(0, i);
        }
        passedUntouched += same ? 1 : 0;
    }
    done = true;
    reconfigurer.join();
    SUCCEED() << passedUntouched << " blocks arrived during a reconfiguration";
}

//==============================================================================
TEST(Reconfiguration, AnUpdateQueuedBeforeItHasNothingLeftToDo)
{
    // A state restore queues an update for its structural parameters; preparing afterwards already
    // builds that configuration, so the late update must not restart the engine mid-stream.
    Rig rig(linear, 0, true, 512, false);
    setBand(rig.processor, 0, 0, 1000.0f, 6.0f, 1.0f);
    EXPECT_TRUE(rig.processor.reconfigurePending.load());
    rig.prepare();
    EXPECT_FALSE(rig.processor.reconfigurePending.load());

    const auto in = noise(8192, 6);
    juce::AudioBuffer<float> first(2, 4096), second(2, 4096);
    for (int ch = 0; ch < 2; ++ch)
    {
        first.copyFrom(ch, 0, in, ch, 0, 4096);
        second.copyFrom(ch, 0, in, ch, 4096, 4096);
    }
    rig.run(first);
    rig.processor.handleAsyncUpdate();
    const auto b = rig.run(second);

    Rig reference(linear, 0, true, 512, false);
    setBand(reference.processor, 0, 0, 1000.0f, 6.0f, 1.0f);
    reference.prepare();
    const auto whole = reference.run(in);
    EXPECT_EQ(maxAbsDifference(b, 0, whole, 4096, 4096), 0.0);
}

TEST(Reconfiguration, OfflineBlocksWaitForItInsteadOfPassingUnprocessed)
{
    Rig rig(linear, 0, true, 512);
    rig.prepare();

    std::atomic<bool> locked{false};
    std::thread holder(
        [&]
        {
            const juce::ScopedLock hold(rig.processor.getEngineLock());
            locked = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        });
    while (!locked)
        std::this_thread::yield();

    // Processed (delayed by the kernel), not passed through as it came.
    const auto out = rig.run(impulse(512, 0));
    holder.join();
    EXPECT_NEAR(out.getSample(0, 0), 0.0f, 1.0e-6f);
}

TEST(Reconfiguration, OfflineAStructuralChangeTakesEffectAtTheNextBlock)
{
    // No message loop runs here, as in a render whose host delivers parameters with the audio.
    Rig rig(zeroLatency, 0, true, 512);
    rig.prepare();
    EXPECT_EQ(rig.latency(), 0);

    setParam(rig.processor, "procMode", 2.0f);
    const auto out = rig.run(impulse(4096, 0));
    EXPECT_EQ(rig.latency(), 2048);
    EXPECT_GT(std::abs(out.getSample(0, 2048)), 0.9f);
    EXPECT_LT(std::abs(out.getSample(0, 0)), 1.0e-6f);
}
