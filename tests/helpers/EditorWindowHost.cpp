// kelvo-editor-window STATE_FILE: the editor in a real desktop window, for tests that drive it with real X
// input events. A background thread plays silent blocks through the processor as a host's audio thread
// would (so the engine, and with it the graph, follows the parameters), and every 100 ms the program
// writes STATE_FILE as JSON: every band's on, freq, gain and q and where its node is on the screen, the undo
// history (newest first), and the screen positions a driver needs (the graph's plot and its mapping to the
// screen, the band panel's frequency value box and the UNDO button). It starts with every band off and runs
// until its window is closed.
#include "gui/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
/** Silent blocks at 48 kHz in real time, from a thread of its own. */
class SilentAudio : private juce::HighResolutionTimer
{
public:
    explicit SilentAudio(KelvoEQAudioProcessor& p) : processor(p) { startTimer(10); }
    ~SilentAudio() override { stopTimer(); }

private:
    void hiResTimerCallback() override
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
    }

    KelvoEQAudioProcessor& processor;
    juce::AudioBuffer<float> buffer{2, 480};
    juce::MidiBuffer midi;
};

juce::var point(juce::Component& c, juce::Point<float> local)
{
    const auto p = c.localPointToGlobal(local);
    return juce::Array<juce::var>{p.x, p.y};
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
        stateFile = juce::File::getCurrentWorkingDirectory().getChildFile(commandLine.unquoted().trim());
        if (commandLine.trim().isEmpty())
        {
            std::cerr << "usage: kelvo-editor-window STATE_FILE\n";
            setApplicationReturnValue(2);
            quit();
            return;
        }
        processor = std::make_unique<KelvoEQAudioProcessor>();
        for (int b = 0; b < 24; ++b)
            if (auto* on = processor->apvts.getParameter(KelvoEQAudioProcessor::bandID(b, "on")))
                on->setValueNotifyingHost(0.0f);
        processor->setRateAndBufferSizeDetails(48000.0, 480);
        processor->prepareToPlay(48000.0, 480);
        processor->apvts.copyState();
        processor->undoManager.clearUndoHistory();
        audio = std::make_unique<SilentAudio>(*processor);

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
        state->setProperty("selectedBand", graph.selectedBand);
        state->setProperty("panelBand", editor->getBandPanel().getSelectedBand());

        stateFile.replaceWithText(juce::JSON::toString(juce::var(state)));
    }

    juce::File stateFile;
    std::unique_ptr<KelvoEQAudioProcessor> processor;
    std::unique_ptr<SilentAudio> audio;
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
