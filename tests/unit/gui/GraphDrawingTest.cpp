#include "EditorTestSupport.h"
#include "gui/paint/DrawnMarkCollector.h"
#include "gui/graph/EQGraphComponent.h"
#include "gui/graph/GraphGeometry.h"
#include "gui/theme/KelvoColours.h"
#include "gui/graph/AnalyserTraces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace editortest;

namespace
{
/** A graph at its design size on a processor with the given parameters (every band off by default). */
struct DesignSizeGraph
{
    explicit DesignSizeGraph(const juce::StringPairArray& parameters = allBandsOff()) : processor(makeProcessor(parameters))
    {
        graph.setBounds(0, 0, 1024, 454);
    }

    std::unique_ptr<KelvoEQAudioProcessor> processor;
    EQGraphComponent graph{*processor};
    const GraphGeometry geo{1024, 454};
};
} // namespace

TEST(GraphGeometry, PlotAndMappings)
{
    const GraphGeometry geo(1024, 454);
    EXPECT_FLOAT_EQ(geo.left, 40.0f);
    EXPECT_FLOAT_EQ(geo.right, 1012.0f);
    EXPECT_FLOAT_EQ(geo.top, 12.0f);
    EXPECT_FLOAT_EQ(geo.bottom, 392.0f);
    EXPECT_FLOAT_EQ(geo.cy, 202.0f);

    // Frequencies outside 20 Hz ... 20 kHz sit on the plot's edges.
    EXPECT_FLOAT_EQ(geo.xForFreq(10.0f), geo.left);
    EXPECT_FLOAT_EQ(geo.xForFreq(40000.0f), geo.right);
    EXPECT_NEAR(geo.xForFreq(632.456f), geo.cx, 0.01f); // the middle of three decades
    EXPECT_NEAR(geo.freqForX(geo.xForFreq(1000.0f)), 1000.0f, 0.1f);

    EXPECT_FLOAT_EQ(geo.yForDb(0.0f), geo.cy);
    EXPECT_FLOAT_EQ(geo.yForDb(45.0f), geo.top);
    EXPECT_FLOAT_EQ(geo.yForDb(-30.0f), geo.bottom);
    EXPECT_FLOAT_EQ(geo.yForDb(std::nanf("")), geo.cy);
    EXPECT_FLOAT_EQ(geo.dbForY(geo.top - 50.0f), 30.0f);

    // A composite magnitude of 0 is floored at -80 dB and drawn at the bottom edge; NaN counts as 0 dB.
    EXPECT_FLOAT_EQ(GraphGeometry::levelOfMagnitude(0.0), -80.0f);
    EXPECT_FLOAT_EQ(geo.yForDb(GraphGeometry::levelOfMagnitude(0.0)), geo.bottom);
    EXPECT_FLOAT_EQ(GraphGeometry::levelOfMagnitude(std::nan("")), 0.0f);
    EXPECT_NEAR(GraphGeometry::levelOf({0.0, 2.0}), 6.0206f, 1e-3f);

    // Degenerate sizes give an empty plot instead of negative margins.
    const GraphGeometry tiny(30, 50);
    EXPECT_FLOAT_EQ(tiny.pw, 0.0f);
    EXPECT_FLOAT_EQ(tiny.ph, 0.0f);
}

TEST(GraphText, PointerReadoutNamesFrequencyAndNote)
{
    const juce::String dot = juce::String::charToString((juce::juce_wchar)0x00b7);
    const std::pair<float, juce::String> cases[]{
        {440.0f, "440 Hz" + dot + " A4"},     {1000.0f, "1.00 kHz" + dot + " B5"}, {10000.0f, "10.0 kHz" + dot + " D#9"},
        {261.6f, "262 Hz" + dot + " C4"},     {20.0f, "20 Hz" + dot + " D#0"},     {99.6f, "100 Hz" + dot + " G2"},
        {1234.0f, "1.23 kHz" + dot + " D#6"}, {12345.0f, "12.3 kHz" + dot + " G9"}, {8.0f, "8 Hz" + dot + " C-1"}};
    for (const auto& [hz, text] : cases)
        EXPECT_EQ(EQGraphComponent::freqLabelString(hz), text) << hz;
}

TEST(SpectrumDisplay, TiltPivotsAtOneKilohertzAndSparesTheFloor)
{
    SpectrumAnalyzer pre, post;
    SpectrumDisplay display(pre, post);
    const juce::Rectangle<float> area(0.0f, 0.0f, 1000.0f, 102.0f); // 1 px per dB from -96 to +6

    SpectrumDisplay::Bins flat;
    flat.fill(-40.0f);
    // The trace's level at a frequency: the y of the flattened path's point nearest that column.
    const auto levelAt = [&](const juce::Path& path, float hz) {
        const float x = 1000.0f * std::log(hz / 20.0f) / std::log(1000.0f);
        juce::PathFlatteningIterator it(path);
        float best = 1e9f, yAtX = 0.0f;
        while (it.next())
            if (std::abs(it.x2 - x) < best)
            {
                best = std::abs(it.x2 - x);
                yAtX = it.y2;
            }
        return 6.0f - yAtX;
    };

    juce::Path untilted;
    display.buildPath(untilted, flat, 48000.0, area, false);
    EXPECT_NEAR(levelAt(untilted, 1000.0f), -40.0f, 0.1f);
    EXPECT_NEAR(levelAt(untilted, 4000.0f), -40.0f, 0.1f);

    display.tiltDbPerOct = 4.5f;
    juce::Path tilted;
    display.buildPath(tilted, flat, 48000.0, area, false);
    EXPECT_NEAR(levelAt(tilted, 1000.0f), -40.0f, 0.2f);
    EXPECT_NEAR(levelAt(tilted, 4000.0f), -31.0f, 0.2f);
    EXPECT_NEAR(levelAt(tilted, 250.0f), -49.0f, 0.2f);

    SpectrumDisplay::Bins floor;
    floor.fill(-120.0f);
    juce::Path atFloor;
    display.buildPath(atFloor, floor, 48000.0, area, false);
    EXPECT_NEAR(atFloor.getBounds().getY(), 102.0f, 0.01f);
    EXPECT_NEAR(atFloor.getBounds().getHeight(), 0.0f, 0.01f);

    // An analyser without a sample rate, or an area too narrow, draws nothing.
    juce::Path none;
    display.buildPath(none, flat, 0.0, area, true);
    display.buildPath(none, flat, 48000.0, area.withWidth(1.0f), true);
    EXPECT_TRUE(none.isEmpty());

    // Non-finite bins take no part; a spectrum of nothing but NaN reads as the floor.
    SpectrumDisplay::Bins broken;
    broken.fill(std::nanf(""));
    juce::Path nan;
    display.buildPath(nan, broken, 48000.0, area, true);
    EXPECT_TRUE(nan.getBounds().getY() >= 101.99f);
}

TEST(GraphDrawing, NodesSitAtTheirFrequencyAndLevel)
{
    auto values = allBandsOff();
    values.set("b4_on", "1");
    values.set("b4_type", "0");
    values.set("b4_freq", "1000");
    values.set("b4_gain", "6");
    values.set("b7_on", "1");
    values.set("b7_type", "3");
    values.set("b7_freq", "100");
    auto processor = makeProcessor(values);
    EQGraphComponent graph(*processor);
    graph.setBounds(0, 0, 1024, 454);

    // A bell sits at its gain; a low cut at its own response at its frequency (-3 dB for 12 dB/oct).
    EXPECT_FLOAT_EQ(graph.nodeLevel(4), 6.0f);
    EXPECT_NEAR(graph.nodeLevel(7), -3.01f, 0.05f);

    graph.selectedBand = -1;
    const auto image = snapshot(graph);
    save(image, "graph-nodes.png");

    const GraphGeometry geo(1024, 454);
    for (const auto& [band, hz, dB] : {std::tuple{4, 1000.0f, 6.0f}, std::tuple{7, 100.0f, graph.nodeLevel(7)}})
    {
        const float x = geo.xForFreq(hz), y = geo.yForDb(dB);
        const auto colour = graph.bandColour(band);
        // The body at the node's middle height, a few pixels to the side of the centre dot and number,
        // is the band's colour; 40 px above the node it is not.
        const auto body = pixel(image, x - 8.0f, y + 1.0f);
        EXPECT_LT(std::abs(body.getHue() - colour.getHue()), 0.05f) << "band " << band;
        EXPECT_GT(body.getSaturation(), 0.4f) << "band " << band;
        EXPECT_LT(pixel(image, x, y - 40.0f).getSaturation(), 0.4f) << "band " << band;
    }
}

TEST(GraphDrawing, ZeroDecibelLineAndScale)
{
    auto processor = makeProcessor(allBandsOff());
    EQGraphComponent graph(*processor);
    graph.setBounds(0, 0, 1024, 454);
    graph.lastMousePos = {-1.0f, -1.0f};
    const auto image = snapshot(graph);
    save(image, "graph-empty.png");

    const GraphGeometry geo(1024, 454);
    // Away from the grid lines and traces, the 0 dB row is lit warm yellow; the +6 dB row only faintly.
    const int x = (int)geo.xForFreq(1500.0f);
    const auto zeroRow = image.getPixelAt(x, (int)geo.yForDb(0.0f));
    const auto sixRow = image.getPixelAt(x, (int)geo.yForDb(6.0f));
    const auto between = image.getPixelAt(x, (int)geo.yForDb(3.0f));
    EXPECT_GT(zeroRow.getRed(), between.getRed() + 20);
    EXPECT_GT(zeroRow.getRed(), zeroRow.getBlue() + 10);
    EXPECT_GE(sixRow.getBlue(), between.getBlue());
    EXPECT_LT(sixRow.getRed(), zeroRow.getRed() - 15);
    // No bands: no nodes, no keyboard markers, no info box (band 0 is selected but off).
    const auto infoBox = image.getPixelAt((int)geo.left + 20, (int)geo.top + 57);
    EXPECT_LT(infoBox.getBrightness(), 0.2f);
}

TEST(GraphDrawing, LinkedInstancesBadgeCountsBandsThatAreOn)
{
    InstanceBus::InstanceSnapshot active, bypassed;
    for (int b = 0; b < 3; ++b)
        active.bands[(size_t)b] = {true, 0, 200.0f * (float)(b + 1), 3.0f, 1.0f, b == 1};
    bypassed.bypassed = true;
    for (int b = 0; b < 5; ++b)
        bypassed.bands[(size_t)b] = {true, b, 1000.0f * (float)(b + 1), -4.0f, 1.0f, false};
    bypassed.bands[4].frequency = 25000.0f; // on, counted, but off the axis: no marker
    const std::vector<InstanceBus::InstanceSnapshot> snapshots{active, bypassed};
    EXPECT_EQ(EQGraphComponent::linkedBadgeText(snapshots), "+2 LINKED  -  8 BANDS");

    auto processor = makeProcessor(allBandsOff());
    EQGraphComponent graph(*processor);
    graph.setBounds(0, 0, 1024, 454);
    const auto without = snapshot(graph);
    addSiblings(*processor, snapshots);
    ASSERT_EQ(processor->instanceBus.getOthersCount(), 2);
    const auto with = snapshot(graph);
    save(with, "graph-linked.png");

    const GraphGeometry geo(1024, 454);
    auto changedNear = [&](float x, float y) {
        int n = 0;
        for (int dy = -7; dy <= 7; ++dy)
            for (int dx = -7; dx <= 7; ++dx)
                n += without.getPixelAt((int)x + dx, (int)y + dy) != with.getPixelAt((int)x + dx, (int)y + dy) ? 1 : 0;
        return n;
    };
    EXPECT_GT(changedNear(geo.xForFreq(400.0f), geo.yForDb(3.0f)), 20);
    EXPECT_GT(changedNear(geo.xForFreq(4000.0f), geo.yForDb(-4.0f)), 20);
    EXPECT_EQ(changedNear(geo.right - 8.0f, geo.yForDb(-4.0f)), 0); // the 25 kHz band
    EXPECT_GT(changedNear(geo.left + 80.0f, geo.top + 40.0f), 50);  // the badge
    // The bypassed instance's markers are fainter than the active one's.
    auto markerStrength = [&](float hz, float dB) {
        const auto c = with.getPixelAt((int)geo.xForFreq(hz) + 5, (int)geo.yForDb(dB));
        return c.getBrightness() - without.getPixelAt((int)geo.xForFreq(hz) + 5, (int)geo.yForDb(dB)).getBrightness();
    };
    EXPECT_GT(markerStrength(200.0f, 3.0f), markerStrength(1000.0f, -4.0f));
}

TEST(GraphDrawing, PointerReadoutOnlyWithoutHoverOrDrag)
{
    auto processor = makeProcessor(allBandsOff());
    EQGraphComponent graph(*processor);
    graph.setBounds(0, 0, 1024, 454);
    const auto none = snapshot(graph);

    const GraphGeometry geo(1024, 454);
    graph.lastMousePos = {geo.xForFreq(440.0f), geo.yForDb(6.0f)};
    const auto pointing = snapshot(graph);
    save(pointing, "graph-pointer.png");
    // The crosshair column is lit from top to bottom of the plot.
    const int x = (int)graph.lastMousePos.x;
    EXPECT_NE(pointing.getPixelAt(x, (int)geo.bottom - 30), none.getPixelAt(x, (int)geo.bottom - 30));

    graph.hoverBand = 3;
    EXPECT_TRUE(identical(snapshot(graph), none));
    graph.hoverBand = -1;
    graph.dragBand = 3;
    EXPECT_TRUE(identical(snapshot(graph), none));
}

// A host may open the editor before preparing the processor; the graph must already show the bands as
// the parameters set them (bands 1 to 3 on, band 1 a low cut at 30 Hz), not the engine's own defaults.
TEST(GraphDrawing, EngineFollowsTheParametersBeforeTheFirstPreparation)
{
    KelvoEQAudioProcessor processor;
    const auto& eq = processor.eq;
    EXPECT_TRUE(eq.getBand(0).isEnabled());
    EXPECT_EQ(eq.getBand(0).getType(), (int)EQBand::lowCut);
    EXPECT_NEAR(eq.getBand(0).getTargetFrequency(), 30.0f, 0.01f);
    EXPECT_NEAR(eq.getBand(2).getTargetFrequency(), 51.79f, 0.01f);
    EXPECT_FALSE(eq.getBand(3).isEnabled());
    EXPECT_FALSE(eq.getBand(23).isEnabled());
    // The low cut's own response, and so its node, is already there.
    EXPECT_NEAR(GraphGeometry::levelOf(eq.getBand(0).getResponseAt(30.0)), -3.01f, 0.05f);
}

namespace
{
// Counts the graph's repaint requests and lets none through (nothing here paints).
struct RepaintCounter : juce::CachedComponentImage
{
    explicit RepaintCounter(int& counter) : count(counter) {}
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override { return ++count, false; }
    bool invalidate(const juce::Rectangle<int>&) override { return ++count, false; }
    void releaseResources() override {}
    int& count;
};
} // namespace

// An open editor with nothing moving leaves the message thread alone; anything the graph is drawn from
// that changes, or a picture that moves with the clock, brings the repaints back on every tick.
TEST(GraphRepaints, OnTicksOnlyWhenThePictureChanges)
{
    int repaints = 0; // outlives the editor, whose teardown still asks for repaints
    auto values = allBandsOff();
    values.set("b4_on", "1");
    auto processor = makeProcessor(values);
    KelvoEQAudioProcessorEditor editor(*processor); // opens the analysis taps
    auto& graph = editor.getGraph();
    graph.setCachedComponentImage(new RepaintCounter(repaints));
    auto repaintsOnTick = [&] {
        repaints = 0;
        graph.tick();
        return repaints > 0;
    };
    // Ticks until the detector (every sixth tick) has seen what changed.
    auto settle = [&] {
        for (int n = 0; n < 7; ++n)
            repaintsOnTick();
    };
    auto play = [&](int blocks, float level) {
        juce::AudioBuffer<float> block(2, 512);
        juce::MidiBuffer midi;
        juce::Random random(3);
        for (int n = 0; n < blocks; ++n)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    block.setSample(ch, i, level * (random.nextFloat() * 2.0f - 1.0f));
            processor->processBlock(block, midi);
        }
    };
    auto set = [&](const juce::String& id, float value) {
        auto* p = processor->apvts.getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(value));
    };

    EXPECT_TRUE(repaintsOnTick()) << "the first tick";
    settle();
    EXPECT_FALSE(repaintsOnTick()) << "idle";

    set("b4_gain", 4.0f);
    EXPECT_TRUE(repaintsOnTick()) << "a parameter moved";
    play(8, 0.3f);
    EXPECT_TRUE(repaintsOnTick()) << "audio moved the spectra";
    play(400, 0.0f); // until the spectra have fallen back and nothing is flagged
    settle();
    EXPECT_FALSE(repaintsOnTick()) << "the audio stopped";

    set("b4_dyn", 1.0f);
    play(1, 0.0f);
    EXPECT_TRUE(repaintsOnTick()) << "a dynamic band";
    EXPECT_TRUE(repaintsOnTick()) << "whose ring breathes";
    set("b4_dyn", 0.0f);
    play(1, 0.0f);
    settle();
    EXPECT_FALSE(repaintsOnTick()) << "idle again";
}

// The plot's vignette darkens towards the corners without an edge: along a row between the level lines,
// away from the frequency grid, neighbouring pixels differ by a level or two (a clear inner box once left
// a lighter rectangle in the middle of the plot), and a corner is darker than the middle.
TEST(GraphDrawing, PlotVignetteHasNoEdge)
{
    DesignSizeGraph bare;
    const auto image = snapshot(bare.graph);
    const auto& geo = bare.geo;

    std::vector<int> grid;
    for (float hz : {20.f, 30.f, 40.f, 50.f, 60.f, 70.f, 80.f, 90.f, 100.f, 200.f, 300.f, 400.f, 500.f, 600.f, 700.f, 800.f,
                     900.f, 1000.f, 2000.f, 3000.f, 4000.f, 5000.f, 6000.f, 7000.f, 8000.f, 9000.f, 10000.f, 15000.f, 20000.f})
        grid.push_back((int)geo.xForFreq(hz));
    auto nearGrid = [&](int x) {
        for (int line : grid)
            if (std::abs(x - line) <= 1)
                return true;
        return false;
    };

    for (float level : {3.0f, -15.0f})
    {
        const int y = (int)geo.yForDb(level);
        int steepest = 0;
        for (int x = (int)geo.left + 8; x + 1 < (int)geo.right - 8; ++x)
            if (!nearGrid(x) && !nearGrid(x + 1))
            {
                const auto a = image.getPixelAt(x, y), b = image.getPixelAt(x + 1, y);
                steepest = std::max({steepest, std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                                     std::abs(a.getBlue() - b.getBlue())});
            }
        EXPECT_LE(steepest, 2) << level << " dB row";
    }
    EXPECT_LT(pixel(image, geo.left + 6.0f, geo.bottom - 6.0f).getBrightness(),
              pixel(image, geo.cx + 5.0f, geo.yForDb(3.0f)).getBrightness());
}

// A dynamic band's threshold is a level of the signal in its band: its line and label sit where the
// spectrum's own scale puts that level, which the analyser's labels at the plot's right edge show,
// not on the gain scale (where -24 dB once sat on the +6 dB line).
TEST(GraphDrawing, ThresholdIsDrawnOnTheSpectrumScale)
{
    auto values = allBandsOff();
    for (const auto& [id, value] : {std::pair{"b6_on", "1"}, {"b6_freq", "1000"}, {"b6_gain", "4"}, {"b6_q", "0.5"},
                                    {"b6_dyn", "1"}, {"b6_dthr", "-24"}})
        values.set(id, value);
    DesignSizeGraph dynamic(values);
    auto& graph = dynamic.graph;
    const auto& geo = dynamic.geo;
    const float y = SpectrumDisplay::yForLevel(-24.0f, geo.plot());
    EXPECT_GT(std::abs(y - geo.yForDb(-24.0f)), 50.0f);

    const auto marks = collectDrawnMarks(graph);
    // The rightmost text of that name: the gain scale has a "-24" of its own at the left.
    auto textNamed = [&](const juce::String& name) {
        juce::Rectangle<float> found;
        for (const auto& mark : marks.all())
            if (mark.kind == DrawnMarks::Kind::text && mark.name == name && (found.isEmpty() || mark.bounds.getX() > found.getX()))
                found = mark.bounds;
        return found;
    };
    const auto scaleLabel = textNamed("-24"), label = textNamed("THR -24 dB");
    ASSERT_FALSE(label.isEmpty());
    EXPECT_GT(scaleLabel.getX(), geo.right - 30.0f);
    EXPECT_NEAR(scaleLabel.getCentreY(), y, 0.5f);
    // Just above or just below its line.
    EXPECT_LT(juce::jmin(std::abs(label.getBottom() - y), std::abs(label.getY() - y)), 3.0f);

    // The dashed line itself, in the band's colour, on that row of the zone.
    const auto image = snapshot(graph);
    const auto colour = graph.bandColour(6);
    int onLine = 0;
    for (float x = geo.xForFreq(700.0f); x < geo.xForFreq(1400.0f); x += 1.0f)
        onLine += std::abs(pixel(image, x, y).getHue() - colour.getHue()) < 0.05f && pixel(image, x, y).getSaturation() > 0.4f ? 1 : 0;
    EXPECT_GT(onLine, 20);
}
