// Built with -fsanitize=thread: the two kernel designers run on their own threads while an audio
// thread filters, changes the curve and requests kernels, and a third thread reconfigures the
// stages under the engine lock the way the processor does (the audio side only try-locks it).

#include "dsp/EQProcessor.h"
#include "dsp/PhaseFix.h"
#include "dsp/PhaseProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace
{
constexpr double kFs = 48000.0;
constexpr int kBlock = 256;

struct Engine
{
    Engine()
    {
        for (int i = 0; i < EQProcessor::numBands; ++i)
            eq.getBand(i).setEnabled(i < 4);
        eq.prepare(kFs, 2, kBlock);
        fir.setEqualiser(&eq);
        fix.setEqualiser(&eq);
        configure(0);
    }

    // What the reconfiguration does, in turn: an FIR mode, or Zero Latency with Phase Fix.
    void configure(int step)
    {
        const int mode = step % 3;
        const juce::dsp::ProcessSpec spec{kFs, (juce::uint32)kBlock, 2};
        fir.configure(mode, mode == 2 ? 12 : 9, spec);
        if (mode == 0)
            fix.setUp(0, kFs, kBlock, 2);
        else
            fix.tearDown();
        firMode = mode;
    }

    EQProcessor eq;
    PhaseProcessor fir;
    PhaseFix fix;
    int firMode = 0;
    std::mutex lock; // the engine lock
};
} // namespace

TEST(DesignerConcurrency, DesignersAudioAndReconfigurationDoNotRace)
{
    Engine engine;
    std::atomic<bool> done{false};

    std::thread reconfigurer(
        [&]
        {
            for (int step = 1; step < 40; ++step)
            {
                {
                    std::lock_guard<std::mutex> hold(engine.lock);
                    engine.configure(step);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            }
            done = true;
        });

    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::Random random(5);
    int blocks = 0, processed = 0;
    while (!done)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kBlock; ++i)
                buffer.setSample(ch, i, 0.1f * (2.0f * random.nextFloat() - 1.0f));

        std::unique_lock<std::mutex> held(engine.lock, std::try_to_lock);
        if (held.owns_lock())
        {
            // The curve moves every block, so both designers always have work.
            auto& band = engine.eq.getBand(blocks % 4);
            band.setTargetGain((float)((blocks % 13) - 6));
            band.setTargetFrequency(200.0f + 50.0f * (float)(blocks % 40));
            band.snapToTargets();
            engine.eq.updateAllCoefficients(0);

            if (engine.firMode != 0)
            {
                engine.fir.requestRebuild();
                engine.fir.process(buffer.getArrayOfWritePointers(), 2, kBlock, false);
            }
            else
            {
                engine.fix.setAmount(0.75f);
                if (engine.fix.exchangeMode(blocks % 3) != blocks % 3)
                    engine.fix.requestRebuild();
                engine.eq.process(buffer);
                engine.fix.process(buffer, false);
            }
            ++processed;
            for (int i = 0; i < kBlock; ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(0, i)));
        }
        ++blocks;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    reconfigurer.join();
    EXPECT_GT(processed, 0);
}
