// The meter panel, the problem bar and the master check card as components: drawn off-screen with the
// processor's real meters fed by generated programmes, checked at the places and in the colours their
// layout fixes, compared with reference pictures, and their edits checked as undo steps.

#include "EditorInputSupport.h"
#include "EditorTestSupport.h"
#include "TestSignals.h"
#include "gui/graph/GraphGeometry.h"
#include "gui/theme/KelvoColours.h"
#include "gui/theme/KelvoLookAndFeel.h"
#include "gui/model/SegmentedBarMeter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace editortest;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

/** How a programme fills one block: the block and its first sample's index. */
using Programme = std::function<void(juce::AudioBuffer<float>&, juce::int64)>;

/** Runs the processor for `seconds` of a programme and calls `tick` every 32 ms of audio (three blocks),
    about the period of the panels' own timers. */
void play(KelvoEQAudioProcessor& processor, double seconds, const Programme& programme,
          const std::function<void()>& tick)
{
    juce::AudioBuffer<float> block(2, kBlock);
    juce::MidiBuffer midi;
    const auto blocks = (juce::int64)(seconds * kRate / kBlock);
    for (juce::int64 n = 0; n < blocks; ++n)
    {
        programme(block, n * kBlock);
        processor.processBlock(block, midi);
        if (n % 3 == 2 && tick)
            tick();
    }
}

Programme loudNoise(float amplitude)
{
    return [amplitude](juce::AudioBuffer<float>& b, juce::int64 start) { testsignals::fillNoise(b, amplitude, start + 1); };
}

/** Pink noise, the same on both channels: a programme with a natural balance, which the mix-problem
    detector finds nothing wrong with. */
Programme pinkNoise(float amplitude)
{
    auto noise = std::make_shared<testsignals::PinkNoise>(amplitude, 1);
    return [noise](juce::AudioBuffer<float>& b, juce::int64) { noise->fill(b); };
}

/** The same noise on both channels, the right one inverted when `antiPhase`. */
Programme monoNoise(float amplitude, bool antiPhase)
{
    return [=](juce::AudioBuffer<float>& b, juce::int64 start) {
        testsignals::fillNoise(b, amplitude, start + 1);
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample(1, i, antiPhase ? -b.getSample(0, i) : b.getSample(0, i));
    };
}

/** Which of the candidate colours a pixel is closest to (RGB distance), as an index. */
size_t nearest(juce::Colour pixel, std::initializer_list<juce::Colour> candidates)
{
    size_t best = 0, i = 0;
    int bestDistance = INT_MAX;
    for (const auto& c : candidates)
    {
        const int dr = pixel.getRed() - c.getRed(), dg = pixel.getGreen() - c.getGreen(), db = pixel.getBlue() - c.getBlue();
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance)
            bestDistance = distance, best = i;
        ++i;
    }
    return best;
}

enum Tone : size_t
{
    good,
    amber,
    warm,
    dark
};

Tone toneOf(juce::Colour pixel)
{
    return (Tone)nearest(pixel, {KelvoColours::good, KelvoColours::amber, KelvoColours::warm, KelvoColours::panel});
}

int maxChannelDifference(juce::Colour a, juce::Colour b)
{
    return juce::jmax(std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                      std::abs(a.getBlue() - b.getBlue()));
}

juce::MouseEvent pressAt(juce::Component& c, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, &c, &c, now, position, now, 1, false);
}

/** A stand-alone meter panel at its design size on an analysing processor. */
struct PanelFixture
{
    std::unique_ptr<KelvoEQAudioProcessor> processor = makeProcessor();
    std::unique_ptr<MeterPanel> panel;
    MeterPanelLayout layout = MeterPanelLayout::forSize(MeterPanel::designWidth, MeterPanel::designHeight);

    KelvoLookAndFeel lookAndFeel;

    PanelFixture()
    {
        processor->editorOpen = true;
        panel = std::make_unique<MeterPanel>(*processor);
        panel->setLookAndFeel(&lookAndFeel);
        panel->setSize(MeterPanel::designWidth, MeterPanel::designHeight);
    }
    ~PanelFixture()
    {
        panel->setLookAndFeel(nullptr);
        processor->editorOpen = false;
    }

    void play(double seconds, const Programme& programme)
    {
        ::play(*processor, seconds, programme, [this] { panel->timerCallback(); });
    }

    /** Drawn at four device pixels per unit: the bars' segments are below a unit tall at the design size. */
    static constexpr float kScale = 4.0f;
    juce::Image snap() const { return panel->createComponentSnapshot(panel->getLocalBounds(), true, kScale); }
    static juce::Colour at(const juce::Image& image, juce::Point<float> p) { return pixel(image, kScale * p.x, kScale * p.y); }
    /** The pixel of an area closest to a colour (segments are thinner than a unit, so their edges blend). */
    static juce::Colour closestIn(const juce::Image& image, juce::Rectangle<float> area, juce::Colour wanted)
    {
        const auto pixels = (area * kScale).getSmallestIntegerContainer();
        juce::Colour best;
        int bestDifference = INT_MAX;
        for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
            for (int x = pixels.getX(); x < pixels.getRight(); ++x)
            {
                const auto c = image.getPixelAt(x, y);
                const int d = maxChannelDifference(c, wanted);
                if (d < bestDifference)
                    bestDifference = d, best = c;
            }
        return best;
    }

    juce::Rectangle<float> loudnessTrack() const { return SegmentedBarMeter::layout(layout.loudness, true).track; }
    juce::Rectangle<float> truePeakTrack() const { return SegmentedBarMeter::layout(layout.truePeakBar, false).track; }
    juce::Point<float> clipLight() const { return layout.clipLight.getCentre(); }
    juce::Point<float> phaseLight() const { return layout.phaseChangeLight.getCentre(); }
    juce::Rectangle<float> correlationTrack() const { return layout.correlationTrack; }
};

} // namespace

TEST(MeterPanel, AtRestShowsTheFloorWithAGoodPhaseLight)
{
    PanelFixture f;
    f.panel->timerCallback();
    const auto image = f.snap();
    save(image, "meter-panel-rest.png");

    // Only the bottom segment, in the hold colour; the one above it is dark.
    // (The segment is thinner than the track's outline, which is drawn over its lower half.)
    const auto holdColour = SegmentedBarMeter::segmentColour(0).brighter(0.5f);
    EXPECT_LE(maxChannelDifference(f.closestIn(image, SegmentedBarMeter::segment(f.loudnessTrack(), 0), holdColour), holdColour), 48);
    const auto second = SegmentedBarMeter::segment(f.loudnessTrack(), 3).getCentre();
    EXPECT_EQ(toneOf(f.at(image, second)), dark);

    EXPECT_EQ(f.panel->getBallistics().integratedText(), "-60.0");
    EXPECT_EQ(f.panel->getBallistics().correlationChangeText(), "+0.00");
    EXPECT_EQ(toneOf(f.at(image, f.phaseLight())), good);
    EXPECT_EQ(toneOf(f.at(image, f.clipLight())), dark); // warm at 12 % on the panel
}

TEST(MeterPanel, LoudProgrammeLightsTheBarsAndTheClipLight)
{
    PanelFixture f;
    f.play(3.0, loudNoise(1.0f));
    const auto& b = f.panel->getBallistics();
    ASSERT_GT(b.truePeak(), 0.0f);
    ASSERT_GT(b.integrated(), -10.0f);
    const auto image = f.snap();
    save(image, "meter-panel-loud.png");

    const auto clip = f.clipLight();
    EXPECT_EQ(toneOf(f.at(image, clip)), warm);
    // The ring: 3 units outside the 8-unit light, drawn 2 units thick.
    EXPECT_GT(f.at(image, clip + juce::Point<float>(7.0f, 0.0f)).getRed(),
              f.at(image, clip + juce::Point<float>(10.0f, 0.0f)).getRed() + 20);

    // A lit segment low in the bar is green and bright; the true-peak bar is lit to its top, in red.
    // (Its brightest pixel: the segment is under a unit tall, so its edges blend with the gaps.)
    const auto low = SegmentedBarMeter::segment(f.loudnessTrack(), 2);
    EXPECT_GT(f.closestIn(image, low, SegmentedBarMeter::segmentColour(2).brighter(0.45f)).getGreen(), 200);
    const auto top = SegmentedBarMeter::segment(f.truePeakTrack(), SegmentedBarMeter::kSegments - 1);
    const auto red = SegmentedBarMeter::segmentColour(SegmentedBarMeter::kSegments - 1);
    EXPECT_EQ(nearest(f.closestIn(image, top, red), {red, SegmentedBarMeter::segmentColour(21), KelvoColours::slot}), 0u);

    // Reset by a click on the bars: everything back to the floor; a click on the correlation does not.
    f.panel->mouseDown(pressAt(*f.panel, f.correlationTrack().getCentre()));
    EXPECT_GT(b.integrated(), -10.0f);
    f.panel->mouseDown(pressAt(*f.panel, {88.0f, 100.0f}));
    EXPECT_FLOAT_EQ(b.integrated(), -60.0f);
    EXPECT_FLOAT_EQ(b.truePeakHold(), -60.0f);
    EXPECT_LT(f.processor->loudnessMeter.integrated.load(), -60.0f);
}

TEST(MeterPanel, AntiPhaseProgrammeWarnsAndASuddenDropFlashes)
{
    PanelFixture f;
    f.play(1.0, monoNoise(0.3f, false));
    EXPECT_FALSE(f.panel->getBallistics().isDropFlashing());
    const auto beforeFlash = f.snap();

    // The first tick after the polarity flips sees the output correlation fall from +1.
    f.play(0.07, monoNoise(0.3f, true));
    ASSERT_TRUE(f.panel->getBallistics().isDropFlashing());
    auto image = f.snap();
    const auto light = f.phaseLight();
    EXPECT_EQ(toneOf(f.at(image, light)), warm);
    // The flash's larger glow reaches 5 units beyond the light's 5.5-unit radius, the usual one 3.
    const auto outside = light + juce::Point<float>(9.5f, 0.0f);
    EXPECT_GT(f.at(image, outside).getRed(), f.at(beforeFlash, outside).getRed() + 40);

    f.play(1.5, monoNoise(0.3f, true));
    ASSERT_TRUE(f.processor->antiPhase.phaseWarning.load());
    image = f.snap();
    save(image, "meter-panel-anti-phase.png");
    const auto track = f.correlationTrack();
    // The bar runs left from the centre, in warm; the right half stays dark.
    EXPECT_EQ(toneOf(f.at(image, {track.getX() + 0.25f * track.getWidth(), track.getCentreY()})), warm);
    EXPECT_EQ(toneOf(f.at(image, {track.getX() + 0.75f * track.getWidth(), track.getCentreY()})), dark);
    EXPECT_EQ(f.panel->getBallistics().correlationText(), "-1.00");
    // POL? lights in warm under its wash: count warm text pixels in its cell.
    const auto pol = f.layout.polarityWarning;
    int warmPixels = 0;
    for (float y = pol.getY(); y < pol.getBottom(); y += 0.25f)
        for (float x = pol.getX(); x < pol.getRight(); x += 0.25f)
            warmPixels += maxChannelDifference(f.at(image, {x, y}), KelvoColours::warm) < 60 ? 1 : 0;
    EXPECT_GT(warmPixels, 100);
}

TEST(MeterPanel, ControlsFollowAutomationAndWriteOneUndoStepEach)
{
    PanelFixture f;
    auto& p = *f.processor;
    auto* polarity = p.apvts.getParameter("polFlip");
    polarity->setValueNotifyingHost(polarity->convertTo0to1(2.0f));
    ParameterEdit::flushPendingChanges(p.apvts);
    p.undoManager.clearUndoHistory();

    f.panel->timerCallback();
    EXPECT_FALSE(f.panel->getPolarityButton(0).getToggleState());
    EXPECT_FALSE(f.panel->getPolarityButton(1).getToggleState());
    EXPECT_TRUE(f.panel->getPolarityButton(2).getToggleState());
    EXPECT_TRUE(f.panel->getModeButton(1).getToggleState()); // "BAL" by default
    ParameterEdit::flushPendingChanges(p.apvts);
    EXPECT_FALSE(p.undoManager.canUndo()) << "following the host wrote a parameter";

    f.panel->getModeButton(2).onClick();
    EXPECT_EQ((int)p.apvts.getRawParameterValue("pfMode")->load(), 2);
    EXPECT_TRUE(f.panel->getModeButton(2).getToggleState());
    EXPECT_EQ(p.undoManager.getUndoDescription(), "Change Phase Fix Mode");

    // Typing 75 (or 75%) into the amount box sets 0.75, shown as 75%.
    auto& amount = f.panel->getAmountSlider();
    amount.setValue(amount.getValueFromText("75"), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(p.apvts.getRawParameterValue("phaseFixAmt")->load(), 0.75f);
    EXPECT_EQ(amount.getTextFromValue(amount.getValue()), "75%");
    EXPECT_EQ(p.undoManager.getUndoDescription(), "Change Phase Fix Amount");

    f.panel->getPhaseFixButton().onClick();
    EXPECT_GT(p.apvts.getRawParameterValue("phaseFix")->load(), 0.5f);
    EXPECT_TRUE(f.panel->getPhaseFixButton().getToggleState());
    p.undoManager.undo();
    f.panel->timerCallback();
    EXPECT_LT(p.apvts.getRawParameterValue("phaseFix")->load(), 0.5f);
    EXPECT_FALSE(f.panel->getPhaseFixButton().getToggleState());
    p.undoManager.undo();
    EXPECT_FLOAT_EQ(p.apvts.getRawParameterValue("phaseFixAmt")->load(), 0.5f);
}

TEST(MeterPanel, PhaseFixAmountTakesAStepPerShortDragAndResetsToItsDefault)
{
    // The editor at its smallest, default, maximised-standalone and largest sizes: a unit of the panel is
    // anything from 0.75 to 2 pixels of the screen.
    for (const auto& size : {juce::Point<int>(900, 525), juce::Point<int>(1400, 820), juce::Point<int>(1600, 936),
                             juce::Point<int>(2400, 1400)})
    {
        auto processor = makeProcessor();
        KelvoEQAudioProcessorEditor editor(*processor);
        editor.setSize(size.x, size.y);
        auto& meters = editor.getMeterPanel();
        auto& amount = meters.getAmountSlider();
        const float unitsPerPixel = 1.0f / meters.getTransform().mat00;
        const auto amountNow = [&] { return processor->apvts.getRawParameterValue("phaseFixAmt")->load(); };
        ASSERT_FLOAT_EQ(amountNow(), 0.5f);
        processor->undoManager.clearUndoHistory();

        const struct
        {
            float pixelsUp; // on the screen; negative is down
            float expected;
        } drags[] = {{40.0f, 0.75f},  {40.0f, 1.0f},  {-40.0f, 0.75f}, {-10.0f, 0.75f}, {-40.0f, 0.5f},
                     {-40.0f, 0.25f}, {10.0f, 0.25f}, {-40.0f, 0.0f}};
        int moved = 0;
        for (const auto& d : drags)
        {
            const auto centre = amount.getLocalBounds().getCentre().toFloat();
            drag(amount, centre, centre.translated(0.0f, -d.pixelsUp * unitsPerPixel));
            EXPECT_FLOAT_EQ(amountNow(), d.expected) << size.x << " wide, " << d.pixelsUp << " px";
            meters.timerCallback();
            EXPECT_FLOAT_EQ((float)amount.getValue(), d.expected);
            moved += std::abs(d.pixelsUp) > 20.0f ? 1 : 0;
        }
        // Each drag that moved it is one step, and a short nudge is none.
        EXPECT_EQ(undoSteps(processor->undoManager).size(), moved) << size.x << " wide";

        doubleClick(amount, amount.getLocalBounds().getCentre().toFloat());
        EXPECT_FLOAT_EQ(amountNow(), 0.5f);
        EXPECT_EQ(processor->undoManager.getUndoDescription(), "Reset Phase Fix Amount");
    }
}

TEST(MasterCheckPanel, VerdictsInTheirColoursAtTheDefaultSize)
{
    struct Case
    {
        float integrated, truePeak;
        Tone truePeakTone;
        std::array<Tone, 4> rows; // Spotify, Apple Music, YouTube, Club / DJ
    };
    const Case cases[]{
        {-120.0f, -120.0f, good, {amber, amber, amber, amber}}, // before any audio
        {-14.6f, -1.2f, good, {good, amber, good, amber}},
        {-14.0f, -0.5f, warm, {amber, warm, amber, warm}},
        {-15.0f, -1.0f, good, {good, good, good, amber}}, // exactly 1 LU off and on the ceiling pass
    };
    for (const auto& c : cases)
    {
        auto processor = makeProcessor();
        MasterCheckPanel card(*processor);
        card.setSize(460, 340);
        processor->loudnessMeter.integrated.store(c.integrated);
        processor->truePeakMeter.hold.store(c.truePeak);
        card.timerCallback();
        const auto image = snapshot(card);
        const juce::String label = juce::String(c.integrated, 1) + " / " + juce::String(c.truePeak, 1);

        // The true-peak value's colour: sample the strongest pixel of its text.
        juce::Colour strongest;
        for (int y = 56; y < 82; ++y)
            for (int x = 230; x < 330; ++x)
                if (image.getPixelAt(x, y).getBrightness() > strongest.getBrightness())
                    strongest = image.getPixelAt(x, y);
        EXPECT_EQ(toneOf(strongest), c.truePeakTone) << label;

        for (size_t row = 0; row < 4; ++row)
        {
            // The status disc: 12 x 12 at x 199, 7 below the top of rows 26 high from y 108.
            EXPECT_EQ(toneOf(image.getPixelAt(205, 108 + 26 * (int)row + 13)), c.rows[row]) << label << " row " << row;
        }
        if (c.integrated == -14.6f)
            expectMatchesReference(image, "master-check-460x340.png");
    }
}

// The whole editor at its default size with everything live: a loud programme with a clip and a boost
// that flags MUD, the master check open with mixed verdicts; then a click on the flagged zone, and a
// second one, which selects the band the first placed.
TEST(EditorPanels, LiveEditorWithProblemBarAndMasterCheck)
{
    juce::StringPairArray mud;
    mud.set(KelvoEQAudioProcessor::bandID(0, "type"), "0");
    mud.set(KelvoEQAudioProcessor::bandID(0, "freq"), "290");
    mud.set(KelvoEQAudioProcessor::bandID(0, "gain"), "14");
    mud.set(KelvoEQAudioProcessor::bandID(0, "q"), "1.2");
    for (int b = 1; b < 24; ++b)
        mud.set(KelvoEQAudioProcessor::bandID(b, "on"), "0");
    auto processor = makeProcessor(mud);
    KelvoEQAudioProcessorEditor editor(*processor);
    editor.setSize(1400, 820);
    auto& graph = editor.getGraph();
    int ticks = 0;
    play(*processor, 3.0, pinkNoise(1.5f), [&] {
        editor.getMeterPanel().timerCallback();
        if (++ticks % 3 == 0)
            graph.analyseProblems();
    });
    graph.analyseProblems();
    const auto& zones = graph.getProblems().getZones();
    ASSERT_EQ(juce::String(zones[2].name), "MUD");
    ASSERT_EQ(zones[2].level, 2);
    ASSERT_EQ(zones[0].level, 0); // SUB
    ASSERT_TRUE(editor.getMeterPanel().getBallistics().isClipping());

    processor->loudnessMeter.integrated.store(-14.6f);
    processor->truePeakMeter.hold.store(-1.2f);
    editor.showMasterCheck(true);
    editor.getMasterCheck().timerCallback();

    const auto image = snapshot(editor);
    const GraphGeometry geo(graph.getWidth(), graph.getHeight());
    auto inEditor = [&](float x, float y) { return editor.getLocalPoint(&graph, juce::Point<float>(x, y)); };
    // The MUD dot (5.2 px, right of its white highlight) in warm; the SUB dot dim.
    const auto mudDot = inEditor(geo.xForFreq(300.0f) + 1.8f, geo.h - 32.0f + 1.0f);
    EXPECT_EQ(toneOf(pixel(image, mudDot.x, mudDot.y)), warm);
    const auto subDot = inEditor(geo.xForFreq(25.0f), geo.h - 32.0f);
    EXPECT_NE(toneOf(pixel(image, subDot.x, subDot.y)), warm);
    // The clip light in the scaled meter panel.
    auto& meters = editor.getMeterPanel();
    const auto clip = editor.getLocalPoint(&meters, MeterPanelLayout::forSize(176, 454).clipLight.getCentre());
    EXPECT_EQ(toneOf(pixel(image, clip.x, clip.y)), warm);
    // The card, over the graph: Spotify passes, Apple Music misses its target.
    const auto card = editor.getMasterCheck().getBoundsInParent(); // unscaled in the default window
    EXPECT_EQ(toneOf(image.getPixelAt(card.getX() + 205, card.getY() + 121)), good);
    EXPECT_EQ(toneOf(image.getPixelAt(card.getX() + 205, card.getY() + 147)), amber);
    expectMatchesReference(image, "editor-live-1400x820.png");

    // A click on the flagged zone adds the corrective Bell at the first free band as one undo step with a
    // gesture, and selects it; an unflagged zone ignores clicks.
    struct Gestures : juce::AudioProcessorListener
    {
        int begun = 0, ended = 0;
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begun; }
        void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ended; }
    } gestures;
    processor->addListener(&gestures);
    ParameterEdit::flushPendingChanges(processor->apvts);
    processor->undoManager.clearUndoHistory();

    EXPECT_FALSE(graph.clickProblemBar({geo.xForFreq(25.0f), geo.h - 32.0f}));
    EXPECT_FALSE(graph.clickProblemBar({geo.xForFreq(300.0f), geo.h - 50.0f})); // above the bar
    EXPECT_FALSE(processor->undoManager.canUndo());

    ASSERT_TRUE(graph.clickProblemBar({geo.xForFreq(300.0f) + 10.0f, geo.h - 30.0f}));
    auto value = [&](const char* key) { return processor->apvts.getRawParameterValue(KelvoEQAudioProcessor::bandID(1, key))->load(); };
    EXPECT_GT(value("on"), 0.5f);
    EXPECT_EQ((int)value("type"), 0);
    EXPECT_NEAR(value("freq"), 300.0f, 0.5f);
    EXPECT_FLOAT_EQ(value("gain"), -3.0f);
    EXPECT_NEAR(value("q"), 1.4f, 1.0e-3f);
    EXPECT_EQ(graph.selectedBand, 1);
    EXPECT_GT(gestures.begun, 0);
    EXPECT_EQ(gestures.begun, gestures.ended);
    processor->removeListener(&gestures);

    EXPECT_EQ(processor->undoManager.getUndoDescription(), "Add Band");

    // A second click, before the cut has cleared the flag, selects that band rather than stacking another.
    graph.setSelectedBand(0);
    ASSERT_TRUE(graph.clickProblemBar({geo.xForFreq(300.0f), geo.h - 32.0f}));
    EXPECT_EQ(graph.selectedBand, 1);
    EXPECT_LT(processor->apvts.getRawParameterValue(KelvoEQAudioProcessor::bandID(2, "on"))->load(), 0.5f);
    processor->undoManager.undo();
    EXPECT_LT(value("on"), 0.5f);
    EXPECT_FALSE(processor->undoManager.canUndo());
    deliverPendingMessages();
    EXPECT_EQ(editor.getBandPanel().getSelectedBand(), 1);
}

// An anti-phase programme in the whole editor: the correlation bar and POL? in warm, and the problem
// bar's message in warm on the right.
TEST(EditorPanels, AntiPhaseProgrammeInTheEditor)
{
    auto processor = makeProcessor(allBandsOff());
    KelvoEQAudioProcessorEditor editor(*processor);
    editor.setSize(1400, 820);
    auto& graph = editor.getGraph();
    play(*processor, 2.0, monoNoise(0.3f, true), [&] { editor.getMeterPanel().timerCallback(); });
    graph.analyseProblems();
    EXPECT_EQ(graph.getProblems().getWarningText(), "PHASE RISK -1.00");
    EXPECT_EQ(graph.getProblems().getWarningLevel(), 2);

    const auto image = snapshot(editor);
    const GraphGeometry geo(graph.getWidth(), graph.getHeight());
    int warmPixels = 0;
    for (float x = geo.right - 150.0f; x < geo.right - 2.0f; x += 1.0f)
        for (float y = geo.h - 40.0f; y < geo.h - 24.0f; y += 1.0f)
        {
            const auto at = editor.getLocalPoint(&graph, juce::Point<float>(x, y));
            warmPixels += maxChannelDifference(pixel(image, at.x, at.y), KelvoColours::warm) < 70 ? 1 : 0;
        }
    EXPECT_GT(warmPixels, 10);
    expectMatchesReference(image, "editor-anti-phase-1400x820.png");
}
