#include <gtest/gtest.h>

#include "../dsp/PhaseModeTestSupport.h"

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

// What real hosts do that the framework's test hosts do not: process faster than real time straight
// after preparing or restoring, and answer a latency change by waiting for their own process thread.
using namespace phasetest;

namespace
{
struct Structure
{
    int mode;
    int osOrder;
    bool phaseFix;
};

const Structure kStructures[] = {
    {zeroLatency, 0, true}, {zeroLatency, 2, true}, {natural, 0, false}, {natural, 1, false},
    {natural, 3, false},    {linear, 0, false},     {linear, 1, false},  {linear, 2, false},
    {linear, 3, false},
};

std::string describe(const Structure& s)
{
    return "mode " + std::to_string(s.mode) + ", " + std::to_string(1 << s.osOrder) + "x" +
           (s.phaseFix ? ", Phase Fix" : "");
}

void shapeCurve(KelvoEQAudioProcessor& p)
{
    setBand(p, 5, 0, 1000.0f, 6.0f, 1.0f);
    setBand(p, 9, 1, 120.0f, -4.0f, 0.7f);
}

void setStructure(KelvoEQAudioProcessor& p, const Structure& s)
{
    setParam(p, "procMode", (float)s.mode);
    setParam(p, "osMode", (float)s.osOrder);
    setParam(p, "phaseFix", s.phaseFix ? 1.0f : 0.0f);
}

/** The exact answer: an offline render, where every kernel is designed in the block that needs it. */
juce::AudioBuffer<float> offlineReference(const Structure& s, const juce::AudioBuffer<float>& input)
{
    Rig rig(s.mode, s.osOrder, true);
    shapeCurve(rig.processor);
    setStructure(rig.processor, s);
    rig.prepare();
    return rig.run(input);
}

int preparedLatency(const Structure& s)
{
    Rig rig(s.mode, s.osOrder, false);
    setStructure(rig.processor, s);
    rig.prepare();
    return rig.latency();
}

juce::MemoryBlock stateOf(const Structure& s)
{
    KelvoEQAudioProcessor source;
    switchOffAllBands(source);
    shapeCurve(source);
    setStructure(source, s);
    juce::MemoryBlock blob;
    source.getStateInformation(blob);
    return blob;
}
} // namespace

// A host that processes faster than real time without saying so must hear the curve from the first
// sample: the kernels may not depend on a designer thread getting there first.
// Hosts also re-prepare whenever the rate or block size changes: the first blocks at the new rate carry
// the curve designed for it, not one left over from the rate before.
TEST(HostTiming, FirstBlocksAfterPreparingFollowTheCurveWithTheDesignersHeld)
{
    const auto input = noise(8192, 7);
    for (const bool preparedBefore : {false, true})
        for (const auto& s : kStructures)
        {
            SCOPED_TRACE(describe(s) + (preparedBefore ? ", prepared at 96 kHz before" : ""));
            Rig rig(s.mode, s.osOrder, false);
            shapeCurve(rig.processor);
            setStructure(rig.processor, s);
            if (preparedBefore)
            {
                rig.processor.prepareToPlay(96000.0, 64);
                juce::AudioBuffer<float> block(4, 64);
                juce::MidiBuffer midi;
                for (int i = 0; i < 20; ++i)
                    rig.processor.processBlock(block, midi);
                juce::Thread::sleep(50); // the designers finish at the old rate
            }
            rig.processor.setKernelDesignersPaused(true);
            rig.prepare();
            const auto out = rig.run(input);
            rig.processor.setKernelDesignersPaused(false);

            EXPECT_LT(maxAbsDifference(out, 0, offlineReference(s, input), 0, input.getNumSamples()), 1.0e-4);
        }
}

// The same after a state restored into a prepared plug-in, before and while audio runs.
TEST(HostTiming, RestoredStateIsHeardFromTheNextBlockWithTheDesignersHeld)
{
    const auto input = noise(8192, 11);
    for (const auto& s : kStructures)
    {
        SCOPED_TRACE(describe(s));
        const auto reference = offlineReference(s, input);
        const auto blob = stateOf(s);

        // Prepared on a flat curve in the right structure, then restored before the first block.
        Rig rig(s.mode, s.osOrder, false);
        setStructure(rig.processor, s);
        rig.prepare();
        rig.processor.setKernelDesignersPaused(true);
        rig.processor.setStateInformation(blob.getData(), (int)blob.getSize());
        EXPECT_LT(maxAbsDifference(rig.run(input), 0, reference, 0, input.getNumSamples()), 1.0e-4);
        rig.processor.setKernelDesignersPaused(false);
    }

    // Prepared in another structure entirely: the restore rebuilds it before returning.
    for (const auto& s : kStructures)
    {
        SCOPED_TRACE(describe(s) + " from another structure");
        Rig rig(s.mode == linear ? natural : linear, 0, false);
        rig.prepare();
        rig.processor.setKernelDesignersPaused(true);
        const auto blob = stateOf(s);
        rig.processor.setStateInformation(blob.getData(), (int)blob.getSize());
        EXPECT_EQ(rig.latency(), preparedLatency(s));
        EXPECT_LT(maxAbsDifference(rig.run(input), 0, offlineReference(s, input), 0, input.getNumSamples()), 1.0e-4);
        rig.processor.setKernelDesignersPaused(false);
    }
}

namespace
{
/** Plays a host whose latency callback stops its process thread: it returns only once that thread is
    out of the plug-in. The process thread holds `inPlugin` while it calls in; a callback that cannot
    get it within the limit counts as a hang instead of hanging the test. */
struct StoppingHost : juce::AudioProcessorListener
{
    std::recursive_timed_mutex inPlugin;
    std::atomic<int> hangs{0};
    std::atomic<int> latencyCallbacks{0};

    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (!details.latencyChanged)
            return;
        ++latencyCallbacks;
        if (inPlugin.try_lock_for(std::chrono::seconds(3)))
            inPlugin.unlock();
        else
            ++hangs;
    }
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
};
} // namespace

TEST(HostTiming, LatencyCallbackThatWaitsForTheProcessThreadNeverHangs)
{
    KelvoEQAudioProcessor processor;
    StoppingHost host;
    processor.addListener(&host);
    processor.setRateAndBufferSizeDetails(kRate, 256);
    processor.prepareToPlay(kRate, 256);

    constexpr int kRounds = 60;
    std::atomic<bool> done{false};
    std::thread processThread(
        [&]
        {
            std::mt19937 random(3);
            juce::AudioBuffer<float> buffer(4, 256);
            juce::MidiBuffer midi;
            while (!done.load())
            {
                {
                    const std::lock_guard<std::recursive_timed_mutex> inside(host.inPlugin);
                    // The host re-activates the plug-in now and then, and processes in between.
                    if (random() % 3 == 0)
                        processor.prepareToPlay(kRate, 256);
                    buffer.clear();
                    processor.processBlock(buffer, midi);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 400));
            }
        });

    // The message thread: structural changes queued and handled, each one a new latency.
    std::mt19937 random(5);
    for (int round = 0; round < kRounds && host.hangs.load() == 0; ++round)
    {
        setParam(processor, "procMode", (float)(round % 3));
        setParam(processor, "osMode", (float)(random() % 2));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 700));
        processor.handleAsyncUpdate();
    }
    done = true;
    processThread.join();
    processor.removeListener(&host);

    EXPECT_EQ(host.hangs.load(), 0);
    EXPECT_GT(host.latencyCallbacks.load(), kRounds / 2);
}

// The plug-in's message thread (JUCE's LV2 wrapper runs one) may take a structural change over and be
// between its rebuild and its latency report when the host, on its own thread, restores a state or
// processes an offline block, and then reads the latency: an LV2 host reads it from the port the
// plug-in writes straight after each block, and a render lines its output up by it. Both calls must
// return with the latency of the engine they leave behind already reported.
TEST(HostTiming, RestoreAndOfflineBlockReturnWithTheLatencyOfARebuildStillBeingReported)
{
    enum class HostCall { restore, offlineBlock };
    for (const auto call : {HostCall::restore, HostCall::offlineBlock})
        for (const auto& s : {Structure{natural, 0, false}, Structure{zeroLatency, 2, false}, Structure{linear, 1, false}})
        {
            SCOPED_TRACE(describe(s) + (call == HostCall::restore ? ", restore" : ", offline block"));
            Rig rig(zeroLatency, 0, call == HostCall::offlineBlock, 256);
            rig.prepare();
            const auto blob = stateOf(s);

            std::mutex m;
            std::condition_variable cv;
            bool inHook = false, hostDone = false;
            std::thread::id messageThreadId;
            rig.processor.betweenRebuildAndReport = [&]
            {
                std::unique_lock<std::mutex> lock(m);
                if (std::this_thread::get_id() != messageThreadId)
                    return;
                inHook = true;
                cv.notify_all();
                cv.wait_for(lock, std::chrono::seconds(5), [&] { return hostDone; });
            };

            setStructure(rig.processor, s); // queued for the message thread
            std::thread messageThread(
                [&]
                {
                    {
                        const std::lock_guard<std::mutex> lock(m);
                        messageThreadId = std::this_thread::get_id();
                    }
                    rig.processor.handleAsyncUpdate();
                });
            {
                std::unique_lock<std::mutex> lock(m);
                ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return inHook; }));
            }

            if (call == HostCall::restore)
            {
                rig.processor.setStateInformation(blob.getData(), (int)blob.getSize());
            }
            else
            {
                juce::AudioBuffer<float> block(4, 256);
                block.clear();
                juce::MidiBuffer midi;
                rig.processor.processBlock(block, midi);
            }
            const int seen = rig.latency();
            {
                const std::lock_guard<std::mutex> lock(m);
                hostDone = true;
            }
            cv.notify_all();
            messageThread.join();
            rig.processor.betweenRebuildAndReport = nullptr;

            EXPECT_EQ(seen, preparedLatency(s));
            EXPECT_EQ(rig.latency(), preparedLatency(s));
        }
}
