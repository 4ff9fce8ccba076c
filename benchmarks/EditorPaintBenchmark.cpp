#include "gui/editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// 24 bands spread over the spectrum, every fourth one dynamic, set through the parameters.
void shapeAllBands(KelvoEQAudioProcessor& processor)
{
    auto set = [&](int band, const char* key, float value) {
        auto* p = processor.apvts.getParameter(KelvoEQAudioProcessor::bandID(band, key));
        p->setValueNotifyingHost(p->convertTo0to1(value));
    };
    for (int b = 0; b < 24; ++b)
    {
        set(b, "on", 1.0f);
        set(b, "type", (float)(b % 8));
        set(b, "gain", (float)((b * 7) % 13 - 6));
        set(b, "q", 0.7f + 0.1f * (float)(b % 5));
        set(b, "dyn", b % 4 == 1 ? 1.0f : 0.0f);
        set(b, "dthr", -40.0f);
    }
}

// Another instance's snapshot file in the bus folder, as a sibling with an open editor writes it.
void writeSibling(const InstanceBus& bus, juce::Random& random, float offset)
{
    InstanceBus::InstanceSnapshot s;
    s.uuid = InstanceBus::makeInstanceId(random);
    s.name = InstanceBus::nameForId(s.uuid);
    for (int b = 0; b < 24; ++b)
        s.bands[(size_t)b] = {b % 2 == 0, b % 8, 30.0f * std::pow(1.3f, (float)b) * offset, (float)(b % 7 - 3), 1.0f, b % 6 == 0};
    bus.getBusDir().getChildFile(s.uuid + ".json").replaceWithText(s.toJson());
}

// The benchmark's own home folder, so the instance bus stays out of the user's.
struct ScratchHome
{
    juce::File dir = juce::File::getSpecialLocation(juce::File::tempDirectory)
                         .getNonexistentChildFile("kelvo-paint-benchmark", "", false);
    juce::String previous = juce::SystemStats::getEnvironmentVariable("HOME", {});
    ScratchHome()
    {
        dir.createDirectory();
        ::setenv("HOME", dir.getFullPathName().toRawUTF8(), 1);
    }
    ~ScratchHome()
    {
        ::setenv("HOME", previous.toRawUTF8(), 1);
        dir.deleteRecursively();
    }
};

// Paints the whole editor at 1400 x 820 with the framework's software renderer, as a host window's
// repaint does: 24 enabled bands (6 of them dynamic and moving), both spectra live, two sibling
// instances on the bus, the meters and the problem bar following the audio, the master check open.
void BM_EditorPaint1400x820(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const ScratchHome home;
    KelvoEQAudioProcessor processor;
    shapeAllBands(processor);
    processor.setRateAndBufferSizeDetails(kRate, kBlock);
    processor.prepareToPlay(kRate, kBlock);
    juce::Random ids(2);
    writeSibling(processor.instanceBus, ids, 1.0f);
    writeSibling(processor.instanceBus, ids, 1.7f);
    processor.instanceBus.scanOthers();
    if (processor.instanceBus.getOthersCount() != 2)
        state.SkipWithError("the siblings' snapshots were not found");

    KelvoEQAudioProcessorEditor editor(processor);
    editor.setSize(1400, 820);
    editor.showMasterCheck(true);

    // Loud noise for a second so the spectra fill and the dynamic bands pull their gains down.
    juce::AudioBuffer<float> block(2, kBlock);
    juce::MidiBuffer midi;
    juce::Random random(7);
    auto feed = [&](int blocks) {
        for (int n = 0; n < blocks; ++n)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < kBlock; ++i)
                    block.setSample(ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
            processor.processBlock(block, midi);
        }
    };
    feed((int)(kRate / kBlock));

    juce::Image frame(juce::Image::ARGB, 1400, 820, true, juce::SoftwareImageType());
    // A few frames first, as an open window has painted before: what is loaded once per session (the knob
    // strips, the glyphs, the layers of what stands still) is not a frame's work.
    for (int n = 0; n < 3; ++n)
    {
        juce::Graphics g(frame);
        editor.paintEntireComponent(g, true);
    }
    for (auto _ : state)
    {
        // The audio moves on between frames, as it does in a session; that is the audio thread's work,
        // not the frame's, so it is left out of the time.
        state.PauseTiming();
        feed(1);
        state.ResumeTiming();
        // The panels' own timers, which no message loop runs here: the meters every frame, the detector
        // and the card as often as they would be.
        editor.getMeterPanel().timerCallback();
        editor.getGraph().analyseProblems();
        editor.getMasterCheck().timerCallback();
        juce::Graphics g(frame);
        editor.paintEntireComponent(g, true);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(BM_EditorPaint1400x820)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
