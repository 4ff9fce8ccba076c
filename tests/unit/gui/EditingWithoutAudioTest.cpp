// With no audio running (no sound device, a DAW that stopped its engine or switched the plug-in off) the
// audio engine takes no settings, yet the graph must show and take every edit, draw what would be heard,
// and the audio must resume on the settings made meanwhile.
#include <gtest/gtest.h>

#include "EditorInputSupport.h"
#include "TestSignals.h"
#include "gui/graph/EQGraphComponent.h"

#include <thread>

using namespace editortest;

namespace
{
float value(const KelvoEQAudioProcessor& p, int band, const char* key)
{
    return const_cast<KelvoEQAudioProcessor&>(p).apvts.getRawParameterValue(KelvoEQAudioProcessor::bandID(band, key))->load();
}

void set(KelvoEQAudioProcessor& p, const juce::String& id, float plainValue)
{
    auto* parameter = p.apvts.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}

/** Settings a knob, a preset or the host could make: band types the graph draws differently. (No dynamic
    band: its ring breathes with the clock, so two pictures of it differ anyway.) */
void shape(KelvoEQAudioProcessor& p)
{
    const struct { int band, type; float freq, gain, q; } bands[] = {
        {0, 3, 40.0f, 0.0f, 0.7f}, {2, 1, 120.0f, 4.0f, 0.8f}, {5, 0, 1000.0f, -6.0f, 2.0f},
        {9, 2, 8000.0f, 3.0f, 0.7f}, {12, 5, 3000.0f, 0.0f, 4.0f}};
    for (const auto& b : bands)
    {
        set(p, KelvoEQAudioProcessor::bandID(b.band, "on"), 1.0f);
        set(p, KelvoEQAudioProcessor::bandID(b.band, "type"), (float)b.type);
        set(p, KelvoEQAudioProcessor::bandID(b.band, "freq"), b.freq);
        set(p, KelvoEQAudioProcessor::bandID(b.band, "gain"), b.gain);
        set(p, KelvoEQAudioProcessor::bandID(b.band, "q"), b.q);
    }
}
} // namespace

TEST(EditingWithoutAudio, TheGraphTakesAndShowsEveryEdit)
{
    auto processor = makeProcessor(allBandsOff()); // prepared; no block ever runs
    EQGraphComponent graph(*processor);
    graph.setSize(1024, 454);
    const auto& mapping = graph.getInteraction().getMapping();

    // A double click adds a band where it was made (a low cut this far down: its node sits at its -3 dB
    // point), and its node is there to be taken at once.
    doubleClick(graph, {(float)mapping.xForFrequency(1000.0), (float)mapping.yForLevel(6.0)});
    const int band = graph.selectedBand;
    ASSERT_GT(value(*processor, band, "on"), 0.5f);
    EXPECT_NEAR(value(*processor, band, "freq"), 1000.0f, 20.0f);
    EXPECT_NEAR(graph.nodeLevel(band), -3.01f, 0.05f);

    // The type knob makes it a bell at the gain the click chose.
    set(*processor, KelvoEQAudioProcessor::bandID(band, "type"), 0.0f);
    EXPECT_NEAR(graph.nodeLevel(band), value(*processor, band, "gain"), 0.01f);

    const juce::Point<float> node{(float)mapping.xForFrequency(value(*processor, band, "freq")),
                                  (float)mapping.yForLevel(graph.nodeLevel(band))};
    drag(graph, node, {(float)mapping.xForFrequency(2000.0), (float)mapping.yForLevel(-3.0)});
    EXPECT_NEAR(value(*processor, band, "freq"), 2000.0f, 30.0f);
    EXPECT_NEAR(graph.nodeLevel(band), -3.0f, 0.2f);

    // Undo puts the node back.
    ASSERT_TRUE(processor->undoManager.undo());
    EXPECT_NEAR(graph.nodeLevel(band), value(*processor, band, "gain"), 0.01f);
    EXPECT_NEAR(value(*processor, band, "freq"), 1000.0f, 20.0f);

    // Delete takes the band away, and the graph no longer hits its node.
    const juce::Point<float> back{(float)mapping.xForFrequency(value(*processor, band, "freq")),
                                  (float)mapping.yForLevel(graph.nodeLevel(band))};
    click(graph, back);
    ASSERT_TRUE(graph.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_LT(value(*processor, band, "on"), 0.5f);
    processor->undoManager.clearUndoHistory();
    drag(graph, back, back.translated(0.0f, 30.0f));
    EXPECT_LT(value(*processor, band, "on"), 0.5f);
    EXPECT_TRUE(undoSteps(processor->undoManager).isEmpty()) << "the deleted node was hit";

    // A knob (any parameter change) moves the node as it moves the parameter.
    set(*processor, KelvoEQAudioProcessor::bandID(7, "on"), 1.0f);
    set(*processor, KelvoEQAudioProcessor::bandID(7, "type"), 0.0f);
    set(*processor, KelvoEQAudioProcessor::bandID(7, "gain"), 9.0f);
    EXPECT_NEAR(graph.nodeLevel(7), 9.0f, 0.01f);
}

TEST(EditingWithoutAudio, TheGraphDrawsWhatAudioWouldHear)
{
    for (const double rate : {48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        auto quiet = makeProcessor(allBandsOff());
        quiet->prepareToPlay(rate, 512);
        auto heard = makeProcessor(allBandsOff());
        heard->prepareToPlay(rate, 512);
        EQGraphComponent quietGraph(*quiet), heardGraph(*heard);
        for (auto* graph : {&quietGraph, &heardGraph})
            graph->setSize(1024, 454);
        // Drawn once before the edits, as an open editor would be.
        snapshot(quietGraph);

        shape(*quiet);
        shape(*heard);
        juce::AudioBuffer<float> silence(2, 512);
        silence.clear();
        juce::MidiBuffer midi;
        for (int i = 0; i < 100; ++i) // well past the engine's glide
            heard->processBlock(silence, midi);

        const auto a = snapshot(quietGraph), b = snapshot(heardGraph);
        save(a, "graph-without-audio-" + juce::String((int)rate) + ".png");
        save(b, "graph-with-audio-" + juce::String((int)rate) + ".png");
        EXPECT_EQ(pixelsAbove(differenceHistogram(a, b), 2), 0);
    }
}

// The settings made while no audio ran are where the audio starts again: no glide from what was last
// heard, and in the linear-phase modes no kernel left over from it.
TEST(EditingWithoutAudio, AudioResumesOnTheSettingsMadeMeanwhile)
{
    for (const int mode : {0, 1, 2})
    {
        SCOPED_TRACE("mode " + std::to_string(mode));
        juce::StringPairArray settings = allBandsOff();
        settings.set("procMode", juce::String(mode));
        settings.set(KelvoEQAudioProcessor::bandID(5, "on"), "1");
        settings.set(KelvoEQAudioProcessor::bandID(5, "freq"), "1000");
        auto processor = makeProcessor(settings);
        juce::AudioBuffer<float> block(2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < 20; ++i)
        {
            block.clear();
            processor->processBlock(block, midi);
        }

        // The audio stops; the user turns the band up; the message thread runs as usual.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        set(*processor, KelvoEQAudioProcessor::bandID(5, "gain"), 12.0f);
        set(*processor, KelvoEQAudioProcessor::bandID(5, "q"), 3.0f);
        deliverPendingMessages();

        // A processor prepared on those settings is what the first block should sound like.
        settings.set(KelvoEQAudioProcessor::bandID(5, "gain"), "12");
        settings.set(KelvoEQAudioProcessor::bandID(5, "q"), "3");
        auto fresh = makeProcessor(settings);
        juce::AudioBuffer<float> input(2, 512);
        testsignals::fillNoise(input, 0.25f, 5);
        auto resumed = input, expected = input;
        processor->processBlock(resumed, midi);
        fresh->processBlock(expected, midi);
        EXPECT_LT(testsignals::maxAbsDifference(resumed, expected), 1.0e-5f);
    }
}
