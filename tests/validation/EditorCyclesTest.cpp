// The editor opened, resized and closed again and again while audio runs on its own thread and another
// thread moves parameters, as a host does when the user toggles the plug-in window during playback. The
// processor built into this binary is used: a hosted plug-in's editor needs a window system.

#include "Soak.h"
#include "gui/editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

class ValidationEditor : public ::testing::TestWithParam<int>
{
};

// In each processing mode (Zero Latency, Natural Phase, Linear Phase), with the meters, the problem
// detector and the master check card running on what the audio thread measures.
TEST_P(ValidationEditor, OpensResizesAndClosesWhileAudioRunsAndParametersChange)
{
    KelvoEQAudioProcessor processor;
    auto* mode = processor.apvts.getParameter("procMode");
    ASSERT_NE(mode, nullptr);
    mode->setValueNotifyingHost(mode->convertTo0to1((float)GetParam()));
    processor.setRateAndBufferSizeDetails(48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    soak::pumpMessages(50); // the engine settles into the mode before the first editor opens

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        juce::AudioBuffer<float> block(processor.getTotalNumInputChannels(), 256);
        juce::MidiBuffer midi;
        juce::Random random(5);
        while (!stop)
        {
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                for (int i = 0; i < 256; ++i)
                    block.setSample(ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
            processor.processBlock(block, midi);
            for (int ch = 0; ch < 2; ++ch)
                if (!std::isfinite(block.getMagnitude(ch, 0, 256)))
                    finite = false;
            ++blocks;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    std::thread automation([&] {
        juce::Random random(6);
        const char* keys[]{"on", "type", "freq", "gain", "q", "dyn", "chan"};
        while (!stop)
        {
            const int band = random.nextInt(24);
            auto* p = processor.apvts.getParameter(KelvoEQAudioProcessor::bandID(band, keys[random.nextInt(7)]));
            p->setValueNotifyingHost(random.nextFloat());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    juce::Image frame(juce::Image::ARGB, 900, 525, true);
    for (int cycle = 0; cycle < 12; ++cycle)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(processor.editorOpen.load());
        EXPECT_EQ(processor.getActiveEditor(), editor.get());
        static_cast<KelvoEQAudioProcessorEditor&>(*editor).showMasterCheck(cycle % 3 != 2);
        for (int paint = 0; paint < 4; ++paint)
        {
            // Resized while open too, as a user drags the window's corner.
            const bool large = (cycle + paint / 2) % 2 == 0;
            editor->setSize(large ? 1400 : 900, large ? 820 : 525);
            juce::Graphics g(frame);
            editor->paintEntireComponent(g, true);
            soak::pumpMessages(20); // the editor's and panels' timers run meanwhile
        }
        editor.reset();
        EXPECT_FALSE(processor.editorOpen.load());
        EXPECT_EQ(processor.getActiveEditor(), nullptr);
    }

    stop = true;
    audio.join();
    automation.join();
    EXPECT_GT(blocks.load(), 100);
    EXPECT_TRUE(finite.load());
    EXPECT_EQ(juce::roundToInt(mode->convertFrom0to1(mode->getValue())), GetParam());
}

INSTANTIATE_TEST_SUITE_P(EveryMode, ValidationEditor, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& mode) {
                             return std::string(mode.param == 0 ? "ZeroLatency" : mode.param == 1 ? "NaturalPhase" : "LinearPhase");
                         });
