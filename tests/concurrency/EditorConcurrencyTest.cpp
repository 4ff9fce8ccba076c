// Built with -fsanitize=thread, the editor included: the editor paints the graph (band responses,
// composite, spectra, dynamic gains) and reads the meters on the message thread while the audio thread
// processes loud noise through dynamic bands and writes them. ThreadSanitizer must find no race.

#include "gui/editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(EditorConcurrency, EditorPaintsWhileTheAudioThreadWrites)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    KelvoEQAudioProcessor processor;
    for (int b = 0; b < 8; ++b)
    {
        auto set = [&](const char* key, float value) {
            auto* p = processor.apvts.getParameter(KelvoEQAudioProcessor::bandID(b, key));
            p->setValueNotifyingHost(p->convertTo0to1(value));
        };
        set("on", 1.0f);
        set("gain", (float)(b - 4));
        set("dyn", b % 2 == 0 ? 1.0f : 0.0f);
        set("dthr", -40.0f);
    }
    processor.setRateAndBufferSizeDetails(48000.0, 256);
    processor.prepareToPlay(48000.0, 256);

    auto editor = std::make_unique<KelvoEQAudioProcessorEditor>(processor);
    editor->setSize(900, 525);

    std::atomic<bool> done{false};
    std::thread audio([&] {
        juce::AudioBuffer<float> block(2, 256);
        juce::MidiBuffer midi;
        juce::Random random(3);
        for (int n = 0; n < 300; ++n)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    block.setSample(ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
            processor.processBlock(block, midi);
        }
        done = true;
    });

    int frames = 0;
    juce::Image frame(juce::Image::ARGB, 900, 525, true);
    while (!done)
    {
        juce::Graphics g(frame);
        editor->paintEntireComponent(g, true);
        // The graph moves a band while audio runs, as a drag does.
        auto* gain = processor.apvts.getParameter("b1_gain");
        gain->setValueNotifyingHost((float)(frames % 10) / 10.0f);
        ++frames;
    }
    audio.join();
    editor.reset();
    EXPECT_GT(frames, 0);
    EXPECT_FALSE(processor.editorOpen.load());
}
