// kelvo-editor-window [--programme] [--default-state] STATE_FILE
// kelvo-editor-window --plugin VST3_PATH_OR_LV2_URI STATE_FILE
//
// The editor in a real desktop window, for tests that drive it with real X input events or look at it. A
// background thread plays blocks through the processor in real time as a host's audio thread would (so the
// engine, and with it the graph, follows the parameters), and every 100 ms the program writes STATE_FILE
// as JSON: the editor's place on the screen and, for the processor linked into this program, every band's
// on, freq, gain and q and where its node is on the screen, the undo history (newest first), and the screen
// positions a driver needs (the graph's plot and its mapping to the screen, the band panel's frequency
// value box, the UNDO button, the meter panel and its two bars' tracks, and each problem zone's marker with
// its current finding). It runs until its window is closed.
//
// The linked processor starts with every band off (with --default-state, as a new instance starts); the
// blocks are silent, or with --programme a loud, swelling stereo pink noise that clips, through band 1 set
// as a strong low-mid Bell, so the meters move and the problem bar flags MUD. With --plugin a built VST3 or
// LV2 is loaded through the framework's hosting as a DAW loads it, in its default state, and shows its own
// editor, fed silence.
#include "GraphPlotDescription.h"
#include "gui/editor/PluginEditor.h"
#include "gui/model/MeterPanelLayout.h"
#include "gui/model/SegmentedBarMeter.h"
#include "hosting/PluginLoader.h"
#include "TestSignals.h"
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <cmath>
#include <iostream>
#include <utility>

namespace
{
/** Blocks of 10 ms at 48 kHz in real time, from a thread of its own: silence, or the loud programme. */
class HostAudio : private juce::HighResolutionTimer
{
public:
    HostAudio(juce::AudioProcessor& p, int channels, bool loud) : processor(p), programme(loud), buffer(channels, 480)
    {
        startTimer(10);
    }
    ~HostAudio() override { stopTimer(); }

private:
    void hiResTimerCallback() override
    {
        buffer.clear();
        if (programme)
            fillProgramme();
        processor.processBlock(buffer, midi);
    }

    /** Pink noise whose level swells by 6 dB over 1.7 s, so the meters keep moving; the Bell's boost
        drives it past full scale. */
    void fillProgramme()
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
        {
            const double t = (double)position / 48000.0;
            const auto amplitude = (float)(0.35 + 0.35 * (0.5 + 0.5 * std::sin(juce::MathConstants<double>::twoPi * t / 1.7)));
            // A mix's natural balance, mostly shared between the channels as in a mix, so only the tonal
            // problem is flagged.
            const float shared = sharedNoise.next();
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample(ch, i, amplitude * (0.8f * shared + 0.2f * ownNoise[(size_t)ch].next()));
        }
    }

    juce::AudioProcessor& processor;
    const bool programme;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    testsignals::PinkNoise sharedNoise{2.0f, 17};
    std::array<testsignals::PinkNoise, 2> ownNoise{{{2.0f, 18}, {2.0f, 19}}};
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

/** The editor at its own size in the window's top left corner: the window manager may make the window
    any size (matchbox fills the screen), while a picture of the editor should not depend on that. */
class Window : public juce::DocumentWindow
{
public:
    explicit Window(juce::AudioProcessorEditor* editorIn)
        : juce::DocumentWindow("KELVO EQ editor test", juce::Colours::black,
                               juce::DocumentWindow::closeButton),
          editor(editorIn)
    {
        setUsingNativeTitleBar(true);
        holder.addAndMakeVisible(*editor);
        holder.setSize(editor->getWidth(), editor->getHeight());
        setContentNonOwned(&holder, true);
        setResizable(true, false);
        setTopLeftPosition(0, 0); // where matchbox puts it anyway, so the editor is where it is reported
        setVisible(true);
    }
    ~Window() override
    {
        clearContentComponent();
        editor.reset();
    }
    void closeButtonPressed() override { juce::JUCEApplication::quit(); }

private:
    juce::Component holder;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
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
        const bool defaults = args.contains("--default-state");
        // Prepared but never processing, as a DAW that stopped its engine or switched the plug-in off.
        const bool noAudio = args.contains("--no-audio");
        juce::String plugin;
        if (const int at = args.indexOf("--plugin"); at >= 0 && at + 1 < args.size())
        {
            plugin = args[at + 1].unquoted();
            args.removeRange(at, 2);
        }
        args.removeString("--programme");
        args.removeString("--default-state");
        args.removeString("--no-audio");
        if (args.size() != 1 || (plugin.isNotEmpty() && loud) || (noAudio && loud))
        {
            std::cerr << "usage: kelvo-editor-window [--programme | --no-audio] [--default-state] STATE_FILE\n"
                         "       kelvo-editor-window --plugin VST3_PATH_OR_LV2_URI STATE_FILE\n";
            setApplicationReturnValue(2);
            quit();
            return;
        }
        stateFile = juce::File::getCurrentWorkingDirectory().getChildFile(args[0].unquoted());
        if (plugin.isNotEmpty())
        {
            // A built plug-in loaded as a host loads it, in its default state, with its own editor.
            auto loaded = loadProcessor(plugin, 48000.0, 480);
            if (loaded.processor == nullptr)
            {
                std::cerr << "kelvo-editor-window: " << loaded.error << "\n";
                setApplicationReturnValue(1);
                quit();
                return;
            }
            processor = std::move(loaded.processor);
            // Stereo in and out with the sidechain off, as the render tool sets it up.
            juce::String error;
            if (!applyLayout(*processor, 2, 0, error))
            {
                std::cerr << "kelvo-editor-window: " << error << "\n";
                setApplicationReturnValue(1);
                quit();
                return;
            }
            processor->setRateAndBufferSizeDetails(48000.0, 480);
            processor->prepareToPlay(48000.0, 480);
            audio = std::make_unique<HostAudio>(*processor, hostBufferChannels(*processor), false);
            editor = processor->createEditorIfNeeded();
        }
        else
        {
            auto linked = std::make_unique<KelvoEQAudioProcessor>();
            kelvo = linked.get();
            processor = std::move(linked);
            prepareLinked(loud, defaults);
            if (!noAudio)
                audio = std::make_unique<HostAudio>(*processor, 2, loud);
            kelvoEditor = new KelvoEQAudioProcessorEditor(*kelvo);
            editor = kelvoEditor;
        }
        if (editor == nullptr)
        {
            std::cerr << "kelvo-editor-window: the plug-in has no editor\n";
            setApplicationReturnValue(1);
            quit();
            return;
        }
        window = std::make_unique<Window>(editor);
        startTimer(100);
    }

    /** Every band off (or the default state), band 1 the low-mid boost for the loud programme. */
    void prepareLinked(bool loud, bool defaults)
    {
        if (!defaults)
            for (int b = 0; b < 24; ++b)
                if (auto* on = kelvo->apvts.getParameter(KelvoEQAudioProcessor::bandID(b, "on")))
                    on->setValueNotifyingHost(0.0f);
        if (loud)
            for (const auto& [key, value] : {std::pair<const char*, float>{"on", 1.0f}, {"type", 0.0f},
                                             {"freq", 290.0f}, {"gain", 14.0f}, {"q", 1.2f}})
            {
                auto* p = kelvo->apvts.getParameter(KelvoEQAudioProcessor::bandID(0, key));
                p->setValueNotifyingHost(p->convertTo0to1(value));
            }
        kelvo->setRateAndBufferSizeDetails(48000.0, 480);
        kelvo->prepareToPlay(48000.0, 480);
        kelvo->apvts.copyState();
        kelvo->undoManager.clearUndoHistory();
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
        if (kelvo == nullptr)
            growStuckEmbedding();
        auto* state = new juce::DynamicObject();
        state->setProperty("editor", rectangle(editor->getScreenBounds()));
        if (kelvo != nullptr)
            describeLinked(*state);
        stateFile.replaceWithText(juce::JSON::toString(juce::var(state)));
    }

    /** JUCE 7.0.5's LV2 hosting embeds the plug-in's window through a desktop-level XEmbedComponent that
        takes its size from the plug-in window's ConfigureNotify. The plug-in's X connection may resize its
        window before the host has asked to hear about it, and the embedding then stays 1x1: the editor
        is running but shows as a black window, in about one open in three. A host built on that version
        has the same race; here it is mended as soon as it shows, so the picture is of the editor. */
    void growStuckEmbedding()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* embedding = dynamic_cast<juce::XEmbedComponent*>(desktop.getComponent(i)))
                if (embedding->getWidth() < editor->getWidth() || embedding->getHeight() < editor->getHeight())
                    embedding->setSize(editor->getWidth(), editor->getHeight());
    }

    void describeLinked(juce::DynamicObject& state)
    {
        juce::Array<juce::var> bands;
        for (int b = 0; b < 24; ++b)
        {
            auto* band = new juce::DynamicObject();
            for (const char* key : {"on", "freq", "gain", "q"})
                band->setProperty(
                    key,
                    kelvo->apvts.getRawParameterValue(KelvoEQAudioProcessor::bandID(b, key))->load());
            // Where its node is drawn, on the screen: at its frequency parameter, audio or not.
            const float frequency = kelvo->apvts.getRawParameterValue(KelvoEQAudioProcessor::bandID(b, "freq"))->load();
            const GraphGeometry geometry(kelvoEditor->getGraph().getWidth(), kelvoEditor->getGraph().getHeight());
            band->setProperty("node",
                              point(kelvoEditor->getGraph(), {geometry.xForFreq(frequency),
                                                         geometry.yForDb(kelvoEditor->getGraph().nodeLevel(b))}));
            bands.add(juce::var(band));
        }
        state.setProperty("bands", bands);
        juce::Array<juce::var> undo;
        for (const auto& name : kelvo->undoManager.getUndoDescriptions())
            undo.add(name);
        state.setProperty("undo", undo);

        auto& graph = kelvoEditor->getGraph();
        const GraphGeometry geometry(graph.getWidth(), graph.getHeight());
        state.setProperty("graph", describeGraphPlot(graph, [&graph](juce::Point<float> p) { return point(graph, p); }));
        auto& box = kelvoEditor->getBandPanel().getValueBox(0);
        state.setProperty("freqBox", point(box, box.getLocalBounds().getCentre().toFloat()));
        auto& undoButton = kelvoEditor->getTopBar().getUndoButton();
        state.setProperty("undoButton",
                           point(undoButton, undoButton.getLocalBounds().getCentre().toFloat()));
        auto& meters = kelvoEditor->getMeterPanel();
        const auto meterArea = meters.getScreenBounds();
        state.setProperty("meters", rectangle(meterArea));
        // The loudness and true-peak bars' tracks, where their segments light up.
        const auto meterLayout = MeterPanelLayout::forSize(meters.getWidth(), meters.getHeight());
        juce::Array<juce::var> tracks;
        for (const auto& [area, subText] : {std::pair{meterLayout.loudness, true}, {meterLayout.truePeakBar, false}})
            tracks.add(rectangle(meters.localAreaToGlobal(SegmentedBarMeter::layout(area, subText).track).toNearestInt()));
        state.setProperty("meterTracks", tracks);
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
        state.setProperty("zones", zones);
        state.setProperty("selectedBand", graph.selectedBand);
        state.setProperty("panelBand", kelvoEditor->getBandPanel().getSelectedBand());
    }

    juce::File stateFile;
    std::unique_ptr<juce::AudioProcessor> processor;
    KelvoEQAudioProcessor* kelvo = nullptr; // the linked processor; null for a loaded plug-in
    std::unique_ptr<HostAudio> audio;
    juce::AudioProcessorEditor* editor = nullptr; // owned by the window
    KelvoEQAudioProcessorEditor* kelvoEditor = nullptr;
    std::unique_ptr<Window> window;
};
} // namespace

// The plug-in's shared code forbids START_JUCE_APPLICATION; this is what it would expand to.
int main(int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return new Host(); };
    return juce::JUCEApplicationBase::main(argc, (const char**)argv);
}
