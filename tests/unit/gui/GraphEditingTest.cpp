// The response graph component driven by synthesised mouse and key events, checked through the parameters
// it wrote and the undo history it left.
#include <gtest/gtest.h>

#include "../plugin/EditTestSupport.h"
#include "EditorInputSupport.h"
#include "gui/graph/EQGraphComponent.h"

using namespace editortest;

namespace
{
class GraphEditingTest : public ::testing::Test
{
protected:
    GraphEditingTest() : processor(makeProcessor(allBandsOff())), graph(*processor)
    {
        graph.setSize(1024, 454); // its design size
        graph.onBandSelected = [this](int band) { reported.push_back(band); };
    }

    void place(int band, float frequency, float gain, float q = 1.0f, int type = 0)
    {
        for (const auto& [key, value] : {std::pair<const char*, float>{"on", 1.0f},
                                         {"type", (float)type},
                                         {"freq", frequency},
                                         {"gain", gain},
                                         {"q", q}})
        {
            auto* p = processor->apvts.getParameter(KelvoEQAudioProcessor::bandID(band, key));
            p->setValueNotifyingHost(p->convertTo0to1(value));
        }
    }

    /** Engine on the parameters, history empty: the state a user finds when they start editing. */
    void ready()
    {
        settle(*processor);
        processor->apvts.copyState();
        processor->undoManager.clearUndoHistory();
        processor->undoManager.beginNewTransaction();
    }

    float value(int band, const char* key) const
    {
        return processor->apvts.getRawParameterValue(KelvoEQAudioProcessor::bandID(band, key))->load();
    }

    juce::Point<float> node(int band) const
    {
        const auto& mapping = const_cast<EQGraphComponent&>(graph).getInteraction().getMapping();
        return {mapping.xForFrequency(value(band, "freq")), mapping.yForLevel(graph.nodeLevel(band))};
    }

    float xFor(double hz) { return graph.getInteraction().getMapping().xForFrequency(hz); }

    std::unique_ptr<KelvoEQAudioProcessor> processor;
    EQGraphComponent graph;
    std::vector<int> reported;
};
} // namespace

TEST_F(GraphEditingTest, ANodeIsHitInsideSeventeenPixelsOnly)
{
    place(4, 1000.0f, 6.0f);
    ready();
    const auto centre = node(4);

    // 17 px to the left: empty space, so the press starts a rubber band and the drag moves nothing.
    drag(graph, centre.translated(-17.0f, 0.0f), centre.translated(-17.0f, 40.0f));
    EXPECT_FLOAT_EQ(value(4, "gain"), 6.0f);
    EXPECT_TRUE(undoSteps(processor->undoManager).isEmpty());

    // 16.9 px away the node is taken and goes to the pointer, here 38 px down (6 dB at 380 px per 60 dB).
    drag(graph, centre.translated(-16.9f, 0.0f), centre.translated(-16.9f, 38.0f));
    EXPECT_NEAR(value(4, "gain"), 0.0f, 0.01f);
    EXPECT_NEAR(value(4, "freq"), graph.getInteraction().getMapping().frequencyForX(centre.x - 16.9f), 0.5f);
    EXPECT_EQ(undoSteps(processor->undoManager), juce::StringArray{"Move Band"});
    EXPECT_EQ(graph.selectedBand, 4);

    // The panel hears of the selection once the event is over.
    EXPECT_TRUE(reported.empty());
    deliverPendingMessages();
    EXPECT_EQ(reported, std::vector<int>{4});

    // Undo puts the node back where it was before the drag.
    ASSERT_TRUE(processor->undoManager.undo());
    EXPECT_FLOAT_EQ(value(4, "gain"), 6.0f);
}

TEST_F(GraphEditingTest, GroupDragKeepsOctaveSpacingAndStopsAtTwentyKilohertz)
{
    place(0, 100.0f, 0.0f);
    place(1, 1000.0f, 3.0f);
    place(2, 15000.0f, -3.0f);
    ready();
    click(graph, node(0));
    click(graph, node(1), juce::ModifierKeys::shiftModifier);
    click(graph, node(2), juce::ModifierKeys::shiftModifier);
    ASSERT_TRUE(graph.multiSelected[0] && graph.multiSelected[1] && graph.multiSelected[2]);

    HostGestureCounter host;
    processor->addListener(&host);
    const auto from = node(0);
    drag(graph, from, {xFor(200.0), from.y}, {}, {{xFor(150.0), from.y + 30.0f}});
    processor->removeListener(&host);

    EXPECT_NEAR(value(0, "freq"), 200.0f, 0.5f);
    EXPECT_NEAR(value(1, "freq"), 2000.0f, 2.0f);
    EXPECT_FLOAT_EQ(value(2, "freq"), 20000.0f);
    EXPECT_NEAR(value(1, "gain"), 3.0f, 0.01f); // back on the start row: no gain change left
    // The host saw the whole drag inside gestures, one per parameter touched.
    EXPECT_EQ(host.changesOutsideGesture, 0);
    EXPECT_EQ(host.openGestures, 0);
    EXPECT_EQ(host.totalBegins(), 6);

    EXPECT_EQ(undoSteps(processor->undoManager), juce::StringArray{"Move Bands"});
    ASSERT_TRUE(processor->undoManager.undo());
    EXPECT_FLOAT_EQ(value(0, "freq"), 100.0f);
    EXPECT_FLOAT_EQ(value(1, "freq"), 1000.0f);
    EXPECT_FLOAT_EQ(value(2, "freq"), 15000.0f);
}

TEST_F(GraphEditingTest, RubberBandOnlyAddsToTheSelection)
{
    place(0, 200.0f, 0.0f);
    place(1, 400.0f, 0.0f);
    place(2, 800.0f, 0.0f);
    ready();
    const float y = node(0).y;
    const juce::Point<float> start(xFor(150.0), y - 30.0f);
    // Across all three, then back over the first only.
    drag(graph, start, {xFor(250.0), y + 30.0f}, {}, {{xFor(1000.0), y + 30.0f}});
    EXPECT_TRUE(graph.multiSelected[0] && graph.multiSelected[1] && graph.multiSelected[2]);
    EXPECT_FALSE(graph.lassoActive);
    EXPECT_TRUE(undoSteps(processor->undoManager).isEmpty()); // selecting is not an edit
}

TEST_F(GraphEditingTest, TwoQuickDoubleClicksAddOneBand)
{
    ready();
    const juce::Point<float> at(xFor(500.0), 100.0f);
    doubleClick(graph, at);
    doubleClick(graph, at.translated(60.0f, 0.0f));
    int enabled = 0;
    for (int b = 0; b < 24; ++b)
        enabled += value(b, "on") > 0.5f ? 1 : 0;
    EXPECT_EQ(enabled, 1);
    EXPECT_NEAR(value(0, "freq"), 500.0f, 3.0f);
    EXPECT_EQ(undoSteps(processor->undoManager), juce::StringArray{"Add Band"});
    EXPECT_EQ(graph.selectedBand, 0);
}

TEST_F(GraphEditingTest, WheelStepsQWithinItsLimitsAsOneStep)
{
    place(3, 1000.0f, 0.0f, 1.0f);
    ready();
    const auto at = node(3);
    wheel(graph, at, 0.1f);
    EXPECT_NEAR(value(3, "q"), 1.15f, 1.0e-4f);
    for (int i = 0; i < 40; ++i)
        wheel(graph, at, 0.5f);
    EXPECT_FLOAT_EQ(value(3, "q"), 30.0f);
    // The turn ends when the wheel has rested for a moment (the graph's timer tells it).
    graph.getInteraction().tick(juce::Time::getMillisecondCounterHiRes() + 1000.0);
    // One turn of the wheel, however many events, is one undo step.
    EXPECT_EQ(undoSteps(processor->undoManager), juce::StringArray{"Change Q"});

    // Away from any node the wheel shapes the selected band; downwards it stops at 0.1.
    graph.setSelectedBand(3);
    for (int i = 0; i < 40; ++i)
        wheel(graph, {xFor(30.0), 30.0f}, -0.5f);
    EXPECT_FLOAT_EQ(value(3, "q"), 0.1f);
}

TEST_F(GraphEditingTest, DeleteWithNothingSelectedIsPassedOn)
{
    place(5, 2000.0f, 4.0f);
    ready();
    const juce::KeyPress del(juce::KeyPress::deleteKey);
    EXPECT_FALSE(graph.keyPressed(del));

    click(graph, node(5));
    EXPECT_FALSE(
        graph.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_GT(value(5, "on"), 0.5f);
    EXPECT_TRUE(graph.keyPressed(del));
    EXPECT_LT(value(5, "on"), 0.5f);
    EXPECT_EQ(undoSteps(processor->undoManager), juce::StringArray{"Delete Band"});

    click(graph, node(5).translated(0.0f, 100.0f)); // empty space clears the selection
    EXPECT_TRUE(graph.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
}

TEST_F(GraphEditingTest, BandMenuGreysOutSlopeExceptForCuts)
{
    place(1, 500.0f, 0.0f, 1.0f, 0);
    place(2, 80.0f, 0.0f, 1.0f, 3);
    ready();
    const auto submenuEnabled = [](const juce::PopupMenu& menu, const juce::String& name)
    {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().text == name)
                return it.getItem().isEnabled;
        ADD_FAILURE() << "no " << name;
        return false;
    };
    EXPECT_FALSE(submenuEnabled(graph.createBandMenu(1), "Slope"));
    EXPECT_TRUE(submenuEnabled(graph.createBandMenu(1), "Type"));
    EXPECT_TRUE(submenuEnabled(graph.createBandMenu(2), "Slope"));

    juce::StringArray texts;
    const auto cutMenu = graph.createBandMenu(2);
    for (juce::PopupMenu::MenuItemIterator it(cutMenu); it.next();)
        texts.add(it.getItem().isSeparator ? "--" : it.getItem().text);
    EXPECT_EQ(texts.joinIntoString("|"), "Type|Slope|Channel|--|Reset band|Enable dynamic|"
                                         "Trigger: External sidechain input|"
                                         "Solo: audition this band's effect|--|Delete (disable)");
}


namespace
{
// Whether the pointer read-out is drawn around x: the box at the top of the plot, compared with the same
// graph once the pointer has left it (nothing else is drawn up there here).
bool readoutAround(const juce::Image& shown, const juce::Image& pointerGone, float x)
{
    const GraphGeometry geo(shown.getWidth(), shown.getHeight());
    const auto area = juce::Rectangle<float>(x - 40.0f, geo.top + 6.0f, 80.0f, 12.0f).toNearestInt();
    return !identical(shown.getClippedImage(area), pointerGone.getClippedImage(area));
}
} // namespace

// The read-out and the preview bump show where the pointer is over empty plot only: they give way to a
// node that appears or arrives under the pointer, and neither stay behind where a drag or a rubber band
// started nor show while a rubber band is drawn.
TEST_F(GraphEditingTest, PointerReadoutFollowsThePointerAndGivesWayToNodes)
{
    place(0, 30.0f, 0.0f, 1.0f, 3);
    place(2, 150.0f, -6.0f);
    ready();
    const GraphGeometry geo(graph.getWidth(), graph.getHeight());
    const auto move = [this](juce::Point<float> p) { graph.mouseMove(mouseEvent(graph, p, {})); };
    const auto leave = [this] { graph.mouseExit(mouseEvent(graph, {-10.0f, -10.0f}, {})); };
    // The engine takes the new settings and the graph's timer looks at the nodes again.
    const auto followEngine = [this] { settle(*processor); graph.tick(); };

    // A double click adds a Bell (the first free band) under the resting pointer, which then points at its node.
    const juce::Point<float> added(xFor(2000.0), geo.yForDb(6.0f));
    move(added);
    doubleClick(graph, added);
    followEngine();
    ASSERT_GT(value(1, "on"), 0.5f);
    const auto afterAdd = snapshot(graph);

    // Dragged straight away, without the pointer moving first: the node goes with the pointer and
    // nothing is left at the place it came from.
    const juce::Point<float> moved(xFor(6000.0), geo.yForDb(-3.0f));
    drag(graph, added, moved);
    followEngine();
    const auto afterDrag = snapshot(graph);
    leave();
    const auto gone = snapshot(graph);
    EXPECT_FALSE(readoutAround(afterAdd, gone, added.x)) << "over the added node";
    EXPECT_FALSE(readoutAround(afterDrag, gone, added.x)) << "where the drag started";
    EXPECT_FALSE(readoutAround(afterDrag, gone, moved.x)) << "over the dragged node";

    // A rubber band: nothing while it is drawn; afterwards at the pointer, not where it started.
    const juce::Point<float> from(xFor(300.0), geo.yForDb(20.0f)), to(xFor(900.0), geo.yForDb(10.0f));
    move(from);
    const auto pointing = snapshot(graph);
    const auto mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    graph.mouseDown(mouseEvent(graph, from, mods));
    graph.mouseDrag(mouseEvent(graph, to, mods, 1, from));
    const auto during = snapshot(graph);
    graph.mouseUp(mouseEvent(graph, to, {}, 1, from));
    const auto after = snapshot(graph);
    leave();
    const auto gone2 = snapshot(graph);
    EXPECT_TRUE(readoutAround(pointing, gone2, from.x)); // the check sees a read-out that is there
    EXPECT_FALSE(readoutAround(during, gone2, from.x)) << "during the rubber band, at its start";
    EXPECT_FALSE(readoutAround(during, gone2, to.x)) << "during the rubber band, at the pointer";
    EXPECT_FALSE(readoutAround(after, gone2, from.x)) << "after the rubber band, at its start";
    EXPECT_TRUE(readoutAround(after, gone2, to.x)) << "after the rubber band, at the pointer";
}
