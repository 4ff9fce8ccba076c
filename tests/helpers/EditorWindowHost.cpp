// kelvo-editor-window [--programme] STATE_FILE: the editor in a real desktop window, for tests that drive it
// with real X input events. A background thread plays blocks through the processor in real time as a host's
// audio thread would (so the engine, and with it the graph, follows the parameters), and every 100 ms the
// program writes STATE_FILE as JSON: every band's on, freq, gain and q and where its node is on the screen,
// the undo history (newest first), and the screen positions a driver needs (the graph's plot and its mapping
// to the screen, the band panel's frequency value box, the UNDO button, the meter panel and its two bars' tracks, and each problem
// zone's marker with its current finding). It starts with every band off and runs until its window is
// closed.
//
// The blocks are silent, or with --programme a loud, swelling stereo noise that clips, through band 1 set
// as a strong low-mid Bell, so the meters move and the problem bar flags MUD.
#include "gui/PluginEditor.h"
#include "gui/model/MeterPanelLayout.h"
#include "gui/model/SegmentedBarMeter.h"
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>
#include <utility>

namespace
{
/** Blocks of 10 ms at 48 kHz in real time, from a thread of its own: silence, or the loud programme. */
class HostAudio : private juce::HighResolutionTimer
{
public:
    HostAudio(KelvoEQAudioProcessor& p, bool loud) : processor(p), programme(loud) { startTimer(10); }
    ~HostAudio() override { stopTimer(); }

private:
    void hiResTimerCallback() override
    {
        buffer.clear();
        if (programme)
            fillProgramme();
        processor.processBlock(buffer, midi);
    }

    /** Noise whose level swells between about -16 and -6 dBFS over 1.7 s, so
        the meters keep moving; the Bell's boost drives it past full scale. */
    void fillProgramme()
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
        {
            const double t = (double)position / 48000.0;
            const auto amplitude = (float)(0.35 + 0.35 * (0.5 + 0.5 * std::sin(juce::MathConstants<double>::twoPi * t / 1.7)));
            // Mostly shared between the channels, as in a mix, so only the tonal problem is flagged.
            const float shared = random.nextFloat() * 2.0f - 1.0f;
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample(ch, i, amplitude * (0.8f * shared + 0.2f * (random.nextFloat() * 2.0f - 1.0f)));
        }
    }

    KelvoEQAudioProcessor& processor;
    const bool programme;
    juce::AudioBuffer<float> buffer{2, 480};
    juce::MidiBuffer midi;
    juce::Random random{17};
    juce::int64 position = 0;
};

juce::var point(juce::Component& c, juce::Point<float> local)
{
    const auto p = c.localPointToGlobal(local);
    return juce::Array<juce::var>{p.x, p.y};
}

juce::var rectangle(juce::Rectangle<int> r)
{
    return juce::Array<juce::var>{r.getX(), r.getY(), r.getWidth(), r.getHeight()};
}

class Window : public juce::DocumentWindow
{
public:
    explicit Window(juce::AudioProcessorEditor* editor)
        : juce::DocumentWindow("KELVO EQ editor test", juce::Colours::black,
                               juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar(true);
        setContentOwned(editor, true);
        setResizable(true, false);
        centreWithSize(getWidth(), getHeight());
        setVisible(true);
    }
    void closeButtonPressed() override { juce::JUCEApplication::quit(); }
};

class Host : public juce::JUCEApplication, private juce::Timer
{
public:
    const juce::String getApplicationName() override { return "kelvo-editor-window"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String& commandLine) override
    {
        auto args = juce::StringArray::fromTokens(commandLine, true);
        const bool loud = args.contains("--programme");
        args.removeString("--programme");
        if (args.size() != 1)
        {
            std::cerr << "usage: kelvo-editor-window [--programme] STATE_FILE\n";
            setApplicationReturnValue(2);
            quit();
            return;
        }
        stateFile = juce::File::getCurrentWorkingDirectory().getChildFile(args[0].unquoted());
        processor = std::make_unique<KelvoEQAudioProcessor>();
        for (int b = 0; b < 24; ++b)
            if (auto* on = processor->apvts.getParameter(KelvoEQAudioProcessor::bandID(b, "on")))
                on->setValueNotifyingHost(0.0f);
        if (loud)
            for (const auto& [key, value] : {std::pair<const char*, float>{"on", 1.0f}, {"type", 0.0f},
                                             {"freq", 290.0f}, {"gain", 14.0f}, {"q", 1.2f}})
            {
                auto* p = processor->apvts.getParameter(KelvoEQAudioProcessor::bandID(0, key));
                p->setValueNotifyingHost(p->convertTo0to1(value));
            }
        processor->setRateAndBufferSizeDetails(48000.0, 480);
        processor->prepareToPlay(48000.0, 480);
        processor->apvts.copyState();
        processor->undoManager.clearUndoHistory();
        audio = std::make_unique<HostAudio>(*processor, loud);

        editor = new KelvoEQAudioProcessorEditor(*processor);
        window = std::make_unique<Window>(editor);
        startTimer(100);
    }

    void shutdown() override
    {
        stopTimer();
        window.reset();
        audio.reset();
        processor.reset();
    }

    void systemRequestedQuit() override { quit(); }
    void anotherInstanceStarted(const juce::String&) override {}

private:
    void timerCallback() override
    {
        auto* state = new juce::DynamicObject();
        juce::Array<juce::var> bands;
        for (int b = 0; b < 24; ++b)
        {
            auto* band = new juce::DynamicObject();
            for (const char* key : {"on", "freq", "gain", "q"})
                band->setProperty(
                    key,
                    processor->apvts.getRawParameterValue(KelvoEQAudioProcessor::bandID(b, key))->load());
            // Where its node is drawn, on the screen.
            const auto& engineBand = processor->eq.getBand(b);
            const GraphGeometry geometry(editor->getGraph().getWidth(), editor->getGraph().getHeight());
            band->setProperty("node",
                              point(editor->getGraph(), {geometry.xForFreq(engineBand.getTargetFrequency()),
                                                         geometry.yForDb(editor->getGraph().nodeLevel(b))}));
            bands.add(juce::var(band));
        }
        state->setProperty("bands", bands);
        juce::Array<juce::var> undo;
        for (const auto& name : processor->undoManager.getUndoDescriptions())
            undo.add(name);
        state->setProperty("undo", undo);

        auto& graph = editor->getGraph();
        const GraphGeometry geometry(graph.getWidth(), graph.getHeight());
        auto* plot = new juce::DynamicObject();
        plot->setProperty("left", geometry.left);
        plot->setProperty("top", geometry.top);
        plot->setProperty("width", geometry.pw);
        plot->setProperty("height", geometry.ph);
        plot->setProperty("origin", point(graph, {0.0f, 0.0f}));
        plot->setProperty("unit", point(graph, {1000.0f, 1000.0f})); // with origin: the scale to the screen
        state->setProperty("graph", juce::var(plot));
        auto& box = editor->getBandPanel().getValueBox(0);
        state->setProperty("freqBox", point(box, box.getLocalBounds().getCentre().toFloat()));
        auto& undoButton = editor->getTopBar().getUndoButton();
        state->setProperty("undoButton",
                           point(undoButton, undoButton.getLocalBounds().getCentre().toFloat()));
        auto& meters = editor->getMeterPanel();
        const auto meterArea = meters.getScreenBounds();
        state->setProperty("meters", rectangle(meterArea));
        // The loudness and true-peak bars' tracks, where their segments light up.
        const auto meterLayout = MeterPanelLayout::forSize(meters.getWidth(), meters.getHeight());
        juce::Array<juce::var> tracks;
        for (const auto& [area, subText] : {std::pair{meterLayout.loudness, true}, {meterLayout.truePeakBar, false}})
            tracks.add(rectangle(meters.localAreaToGlobal(SegmentedBarMeter::layout(area, subText).track).toNearestInt()));
        state->setProperty("meterTracks", tracks);
        // Each zone's marker in the problem bar, where a click on a flagged zone lands.
        juce::Array<juce::var> zones;
        for (const auto& z : graph.getProblems().getZones())
        {
            auto* zone = new juce::DynamicObject();
            zone->setProperty("name", juce::String(z.name));
            zone->setProperty("level", z.level);
            zone->setProperty("marker", point(graph, {geometry.xForFreq(z.centreHz), geometry.h - 32.0f}));
            zones.add(juce::var(zone));
        }
        state->setProperty("zones", zones);
        state->setProperty("selectedBand", graph.selectedBand);
        state->setProperty("panelBand", editor->getBandPanel().getSelectedBand());

        stateFile.replaceWithText(juce::JSON::toString(juce::var(state)));
    }

    juce::File stateFile;
    std::unique_ptr<KelvoEQAudioProcessor> processor;
    std::unique_ptr<HostAudio> audio;
    KelvoEQAudioProcessorEditor* editor = nullptr; // owned by the window
    std::unique_ptr<Window> window;
};
} // namespace

// The plug-in's shared code forbids START_JUCE_APPLICATION; this is what it would expand to.
int main(int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return new Host(); };
    return juce::JUCEApplicationBase::main(argc, (const char**)argv);
}
