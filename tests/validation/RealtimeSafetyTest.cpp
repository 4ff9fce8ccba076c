// Real-time safety of the block routine, on the processor linked into this binary: the editor has to
// exist for the analysis taps to run, and a hosted plug-in's editor needs a window system.
#include <gtest/gtest.h>

#include "RealtimeProbe.h"
#include "hosting/PluginLoader.h"
#include "ValidationSupport.h"
#include "gui/editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

using namespace validation;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

struct ProbeResult
{
    long allocations = 0, frees = 0, blockingCalls = 0, blocks = 0;
    soak::OutputCheck output;
};

/** Runs blocks on an audio thread whose allocations, frees and blocking calls are counted inside
    processBlock only, after a warm-up that lets reconfigurations and kernel designs finish. Between
    blocks the host's automation moves a band's gain and frequency, so the engine keeps redesigning. */
class ProbedAudioThread
{
public:
    /** `pauseMs` between blocks paces the thread so the message thread's timers run many times during the
        measurement. */
    ProbedAudioThread(KelvoEQAudioProcessor& processorIn, int warmUpBlocks, int measuredBlocks, int pauseMs = 0)
        : processor(processorIn)
    {
        thread = std::thread(
            [this, warmUpBlocks, measuredBlocks, pauseMs]
            {
                juce::AudioBuffer<float> buffer(hostBufferChannels(processor), kBlock);
                juce::MidiBuffer midi;
                Programme programme(21);
                auto& gain = parameter(processor, "Band 2 Gain");
                auto& freq = parameter(processor, "Band 5 Freq");
                RealtimeProbe probe;
                probe.pause();
                for (int b = 0; b < warmUpBlocks + measuredBlocks && !abandon; ++b)
                {
                    // Hold still at the end of the warm-up until the message thread has rebuilt the engine.
                    while (b == warmUpBlocks - 1 &&
                           (processor.reconfigurePending || processor.isUpdatePending()) && !abandon)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    if (b == warmUpBlocks)
                    {
                        // Give designer threads the time a host's real-time pace would give them.
                        std::this_thread::sleep_for(std::chrono::milliseconds(300));
                        probe.restart();
                    }
                    const float phase = (float)(b % 64) / 64.0f;
                    gain.setValueNotifyingHost(0.4f + 0.2f * phase);
                    freq.setValueNotifyingHost(0.3f + 0.4f * phase);
                    programme.fill(buffer, processor.getMainBusNumOutputChannels(), kBlock);

                    probe.resume();
                    processor.processBlock(buffer, midi);
                    probe.pause();

                    if (b >= warmUpBlocks)
                    {
                        result.output.scan(buffer, processor.getMainBusNumOutputChannels(), kBlock);
                        ++result.blocks;
                    }
                    if (pauseMs > 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                }
                result.allocations = probe.allocations();
                result.frees = probe.frees();
                result.blockingCalls = probe.blockingCalls();
                finished = true;
            });
    }

    ~ProbedAudioThread()
    {
        abandon = true;
        if (thread.joinable())
            thread.join();
    }

    /** Keeps the message thread (and with it the editor's timers) running until the audio is done. */
    ProbeResult waitForResult()
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 120000;
        while (!finished && juce::Time::getMillisecondCounter() < deadline)
            soak::pumpMessages(5);
        abandon = true;
        thread.join();
        return result;
    }

private:
    KelvoEQAudioProcessor& processor;
    std::atomic<bool> finished{false}, abandon{false};
    ProbeResult result;
    std::thread thread;
};

struct Instance
{
    explicit Instance(const Structure& structure, bool withEditor)
    {
        auto layout = processor.getBusesLayout();
        layout.inputBuses.getReference(1) = juce::AudioChannelSet::stereo();
        EXPECT_TRUE(processor.setBusesLayout(layout));
        setStructure(processor, structure);
        applyBusySetting(processor);
        processor.prepareToPlay(kRate, kBlock);
        if (withEditor)
        {
            editor.reset(processor.createEditor());
            // The whole editor live: the meter panel, the problem detector and the master check card all
            // read the analysis on the message thread while the audio thread writes it.
            static_cast<KelvoEQAudioProcessorEditor&>(*editor).showMasterCheck(true);
        }
    }
    ~Instance() { editor.reset(); }

    KelvoEQAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

TEST(RealtimeProbe, SeesAllocationsFreesAndBlockingCallsOnItsThreadOnly)
{
    std::atomic<bool> go{false}, done{false};
    std::thread elsewhere(
        [&]
        {
            while (!go)
                ;
            for (int i = 0; i < 100; ++i)
                std::vector<int>(100).swap(*std::make_unique<std::vector<int>>());
            done = true;
        });

    static std::unique_ptr<int> escaped; // a global destination, so the allocation cannot be elided
    long allocations = 0, frees = 0, blockingCalls = 0;
    {
        RealtimeProbe probe;
        go = true;
        {
            escaped = std::make_unique<int>(1);
            escaped.reset();
            juce::CriticalSection lock;
            const juce::ScopedLock held(lock);
            const juce::ScopedTryLock tried(lock); // a try-lock never waits, so it does not count
        }
        while (!done)
            ;
        probe.pause();
        allocations = probe.allocations();
        frees = probe.frees();
        blockingCalls = probe.blockingCalls();
    }
    EXPECT_EQ(allocations, 1);
    EXPECT_EQ(frees, 1);
    EXPECT_EQ(blockingCalls, 1);
    elsewhere.join();
}

struct RealtimeCase
{
    Structure structure;
    bool editorOpen;
};

void PrintTo(const RealtimeCase& c, std::ostream* os)
{
    *os << describe(c.structure) << (c.editorOpen ? ", editor open" : ", no editor");
}

std::vector<RealtimeCase> realtimeCases()
{
    std::vector<RealtimeCase> cases;
    for (bool editor : {false, true})
        for (const auto& structure : everyStructure())
            cases.push_back({structure, editor});
    return cases;
}

std::string realtimeCaseName(const ::testing::TestParamInfo<RealtimeCase>& param)
{
    return describe(param.param.structure).removeCharacters(" +").toStdString() +
           (param.param.editorOpen ? "WithEditor" : "");
}

class RealtimeSafety : public ::testing::TestWithParam<RealtimeCase>
{
};

// In steady state the block routine neither allocates, frees, nor waits on a lock, sleeps or yields:
// in every mode and factor, with Phase Fix on and off, with dynamic and sidechain bands, and with the
// editor closed (engine only) and open (every analysis tap runs, while the editor's timers read on the
// message thread). Set KELVO_PROBE_TRACE=1 to print the stack of every offending call.
TEST_P(RealtimeSafety, BlockRoutineNeverAllocatesOrBlocks)
{
    Instance instance(GetParam().structure, GetParam().editorOpen);
    ASSERT_EQ(instance.processor.editorOpen.load(), GetParam().editorOpen);
    // With the editor, about real-time pace (a 512-sample block is 10.7 ms at 48 kHz), so its timers
    // tick dozens of times while the blocks are measured.
    const auto result = ProbedAudioThread(instance.processor, 40, 200, GetParam().editorOpen ? 5 : 0).waitForResult();
    EXPECT_EQ(result.blocks, 200);
    if (auto* editor = dynamic_cast<KelvoEQAudioProcessorEditor*>(instance.editor.get()))
    {
        // The panels really ran on what the audio thread measured.
        EXPECT_GT(editor->getMeterPanel().getBallistics().truePeak(), -60.0f);
        EXPECT_TRUE(editor->getGraph().getProblems().getWarningText().isNotEmpty());
        EXPECT_TRUE(editor->getMasterCheck().isVisible());
        EXPECT_GT(editor->getMasterCheck().getCard().truePeak(), MasterCheck::kDisplayFloor);
    }
    EXPECT_EQ(result.allocations, 0);
    EXPECT_EQ(result.frees, 0);
    EXPECT_EQ(result.blockingCalls, 0);
    EXPECT_TRUE(result.output.finite);
}

INSTANTIATE_TEST_SUITE_P(EveryStructure, RealtimeSafety, ::testing::ValuesIn(realtimeCases()),
                         realtimeCaseName);

// The audio thread must not depend on anything the message thread holds: while the message thread is
// stuck holding the processor's callback lock and the parameter tree's undo manager busy in a
// transaction, and dispatches nothing, blocks keep coming out processed.
TEST(RealtimeSafetyLocks, AudioKeepsRunningWhileTheMessageThreadHoldsEverything)
{
    Instance instance(Structure{}, true);
    auto& p = instance.processor;
    AudioThread audio(p, kBlock, 9);
    soak::pumpMessages(50);
    {
        const juce::ScopedLock callbackLock(p.getCallbackLock());
        p.undoManager.beginNewTransaction("held");
        const long before = audio.blocks();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_GT(audio.blocks() - before, 20) << "the audio thread waited for the message thread";
    }
    audio.stop();
    EXPECT_TRUE(audio.output().finite);
}

// The one lock the block routine does take, the engine lock, is only tried: while a reconfiguration
// holds it, a block passes through untouched instead of waiting.
TEST(RealtimeSafetyLocks, EngineLockHeldElsewhereMeansPassThroughNotWaiting)
{
    Instance instance(Structure{}, false);
    auto& p = instance.processor;
    juce::AudioBuffer<float> buffer(hostBufferChannels(p), kBlock), original;
    Programme programme(1);
    programme.fill(buffer, 2, kBlock);
    original.makeCopyOf(buffer);
    juce::MidiBuffer midi;

    std::atomic<bool> held{false}, release{false};
    std::thread reconfiguration(
        [&]
        {
            const juce::ScopedLock lock(p.getEngineLock());
            held = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    while (!held)
        std::this_thread::yield();
    {
        RealtimeProbe probe;
        p.processBlock(buffer, midi);
        EXPECT_EQ(probe.blockingCalls(), 0);
    }
    release = true;
    reconfiguration.join();
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(std::memcmp(buffer.getReadPointer(ch), original.getReadPointer(ch), sizeof(float) * kBlock),
                  0);
}
