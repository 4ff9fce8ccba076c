/*
 * Drives GraphInteraction with the pointer, double-click, wheel, key and menu calls an editor
 * would make, against the edit fixture's parameters and undo manager, then checks the parameters,
 * selection, hover state and undo history that result. The fixture builds the graph with a node
 * provider that rereads the parameters on every call, a fixed pixel mapping and a callback that
 * records each reported band. SetUp switches every band off and clears history, and placeBand
 * clears it again, so undo checks see only the interaction under test. Explicit time arguments let
 * tests step across throttles, guard intervals and the end of a wheel movement without waiting.
 */
#include <gtest/gtest.h>

#include "../plugin/EditTestSupport.h"
#include "gui/model/GraphInteraction.h"

#include <cmath>

namespace
{
// A plot 1000 px wide from x = 40 and 600 px high from y = 12, so 0 dB is at y = 312 and 1 dB is 10 px.
constexpr int kWidth = 1052, kHeight = 674;
// Height at which nodesFromParameters draws every band whose type is not 0, 1, 2 or 7, whatever
// its gain parameter holds; a type-3 band with gain -20 dB therefore sits at -3 dB, 30 px below
// the 0 dB line.
constexpr float kCutNodeLevel = -3.0f;

class GraphInteractionTest : public ::testing::Test, public EditFixtureState
{
protected:
    // Base classes are constructed before members, so state and undo from EditFixtureState exist
    // when graph is built; the lambda captures this, so each call sees the parameters as they are
    // at that moment, including after an undo or a host write.
    GraphInteractionTest() : graph(state, undo, [this] { return nodesFromParameters(); })
    {
        // Every pixel expectation below, such as the 17 px hit radius or 20 px for 2 dB, assumes
        // this mapping is in place before the first pointer call.
        graph.setMapping(GraphMapping(kWidth, kHeight));
        // Bands are appended in the order they are announced, so a test can check both which band
        // was reported and that it was reported only once.
        graph.onBandSelected = [this](int band) { reported.push_back(band); };
    }

    void SetUp() override
    {
        // With every band off, no node can be hit and every band is free, so the add tests know
        // which index they will get.
        for (int b = 0; b < kNumBands; ++b)
            hostSetBand(b, "on", 0.0f);
        clearHistory();
    }

    // Nodes as the graph would draw them once the engine has caught up with the parameters.
    GraphInteraction::Nodes nodesFromParameters() const
    {
        GraphInteraction::Nodes nodes;
        for (int b = 0; b < kNumBands; ++b)
        {
            const int type = (int)band(b, "type");
            // Types 0, 1, 2 and 7 are drawn at their gain; the cut types used below, 3 and 4, fall
            // to kCutNodeLevel.
            const bool gainType = type == 0 || type == 1 || type == 2 || type == 7;
            nodes[(size_t)b] = {band(b, "on") > 0.5f, band(b, "freq"),
                                gainType ? band(b, "gain") : kCutNodeLevel};
        }
        return nodes;
    }

    // Writes through the host path and then clears history, so setting up bands never appears as
    // an undo step.
    void placeBand(int index, float frequency, float gain, int type = 0)
    {
        hostSetBand(index, "on", 1.0f);
        hostSetBand(index, "type", (float)type);
        hostSetBand(index, "freq", frequency);
        hostSetBand(index, "gain", gain);
        clearHistory();
    }

    // Pixel centre of the band's node under the current mapping, which is where a pointer must
    // land to grab it; band 6 at 20 Hz and 0 dB gives (40, 312).
    juce::Point<float> nodeOf(int index) const
    {
        const auto node = nodesFromParameters()[(size_t)index];
        return {mapping().xForFrequency(node.frequency), mapping().yForLevel(node.level)};
    }

    const GraphMapping& mapping() const { return graph.getMapping(); }

    // Sends one move halfway at time 0 and the final one at time 20 before releasing; keys reach
    // only pointerDown, the one call here that takes modifiers.
    void drag(juce::Point<float> from, juce::Point<float> to, GraphInteraction::Keys keys = {})
    {
        graph.pointerDown(from, keys);
        graph.pointerDrag(from + (to - from) * 0.5f, 0.0);
        graph.pointerDrag(to, 20.0);
        graph.pointerUp();
    }

    GraphInteraction graph;
    std::vector<int> reported;
};

// Key sets with a single modifier: in the tests below, shift adds a clicked node to the group and
// command takes a member out of it.
GraphInteraction::Keys shift()
{
    GraphInteraction::Keys keys;
    keys.shift = true;
    return keys;
}

GraphInteraction::Keys command()
{
    GraphInteraction::Keys keys;
    keys.command = true;
    return keys;
}
} // namespace

// The hit radius is strictly below 17 px on both axes: 16.9 px from band 6 hits it and 17 px
// misses. Bands 4 and 9 sit 10 px above and below y 312, so the midpoint is a tie that goes to
// band 4, while 12 px up is 2 px from band 4 and 12 px down is 2 px from band 9. Band 12 is
// switched off, so its spot hits nothing.
TEST_F(GraphInteractionTest, HitsTheNearestEnabledNodeStrictlyInsideTheRadius)
{
    placeBand(6, 20.0f, 0.0f);   // node at (40, 312)
    placeBand(4, 2000.0f, 1.0f); // equal distance around (x(2 kHz), 312) with band 9
    placeBand(9, 2000.0f, -1.0f);
    placeBand(12, 200.0f, 0.0f);
    hostSetBand(12, "on", 0.0f);

    const float x2k = mapping().xForFrequency(2000.0);
    const struct
    {
        juce::Point<float> point;
        int band;
    } cases[] = {
        {{40.0f, 312.0f - 16.9f}, 6}, {{40.0f, 312.0f - 17.0f}, -1},
        {{40.0f + 16.9f, 312.0f}, 6}, {{40.0f, 312.0f + 17.0f}, -1},
        {{x2k, 312.0f}, 4},           {{x2k, 312.0f - 12.0f}, 4},
        {{x2k, 312.0f + 12.0f}, 9},   {{mapping().xForFrequency(200.0), 312.0f}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(graph.bandAtPoint(c.point), c.band) << c.point.toString();
}

TEST_F(GraphInteractionTest, DragMovesOneBandAsOneUndoStepWithGestures)
{
    placeBand(2, 1000.0f, 0.0f);
    // Counts host gesture begins, ends and changes made outside any gesture; it is removed before
    // undo runs, so only the drag is counted.
    HostGestureCounter host;
    processor.addListener(&host);
    const juce::Point<float> target(mapping().xForFrequency(4000.0), mapping().yForLevel(6.0));
    drag(nodeOf(2), target);
    processor.removeListener(&host);

    EXPECT_NEAR(band(2, "freq"), 4000.0f, 1.0f);
    EXPECT_NEAR(band(2, "gain"), 6.0f, 0.01f);
    // A single begin and end for the frequency parameter across both moves shows that the whole
    // drag is one gesture rather than one per move.
    EXPECT_EQ(host.changesOutsideGesture, 0);
    EXPECT_EQ(host.begins[parameterIndex("b2_freq")], 1);
    EXPECT_EQ(host.ends[parameterIndex("b2_freq")], 1);
    EXPECT_EQ(host.openGestures, 0);
    EXPECT_EQ(undo.getUndoDescriptions(), juce::StringArray{"Move Band"});

    ASSERT_TRUE(undo.undo());
    EXPECT_FLOAT_EQ(band(2, "freq"), 1000.0f);
    EXPECT_FLOAT_EQ(band(2, "gain"), 0.0f);
}

// Band 0 is type 3 and drawn at the cut level: a 150 px vertical drag (15 dB) changes neither its
// frequency nor its gain, while a horizontal drag moves its frequency.
TEST_F(GraphInteractionTest, ACutMovesOnlySidewaysAndAClickWithoutMovementLeavesNoStep)
{
    placeBand(0, 100.0f, 0.0f, 3);
    const auto node = nodeOf(0);
    drag(node, node + juce::Point<float>(0.0f, -150.0f));
    EXPECT_NEAR(band(0, "freq"), 100.0f, 0.01f);
    EXPECT_FLOAT_EQ(band(0, "gain"), 0.0f);

    drag(node, {mapping().xForFrequency(400.0), node.y});
    EXPECT_NEAR(band(0, "freq"), 400.0f, 0.1f);

    // The drags above left steps behind; clearing them lets canUndo show that a click without
    // movement records nothing.
    clearHistory();
    graph.pointerDown(nodeOf(0), {});
    graph.pointerUp();
    EXPECT_FALSE(undo.canUndo());
}

// Band 1 leads from 100 to 200 Hz and from 0 to +2 dB, so every member doubles in frequency and
// rises 2 dB. Band 2 goes to 2 kHz and +5 dB; band 3 would reach 30 kHz but stops at 20 kHz while
// its gain still goes from -2 to 0; the type-3 band 5 goes to 40 Hz with its gain unchanged.
TEST_F(GraphInteractionTest, GroupDragKeepsSpacingAndStopsEachBandAtTheEdge)
{
    placeBand(1, 100.0f, 0.0f);
    placeBand(2, 1000.0f, 3.0f);
    placeBand(3, 15000.0f, -2.0f);
    placeBand(5, 20.0f, 0.0f, 3); // a cut in the group moves sideways only
    for (int b : {1, 2, 3, 5})
    {
        graph.pointerDown(nodeOf(b), shift());
        graph.pointerUp();
    }

    drag(nodeOf(1), {mapping().xForFrequency(200.0), mapping().yForLevel(2.0)});

    EXPECT_NEAR(band(1, "freq"), 200.0f, 0.05f);
    EXPECT_NEAR(band(2, "freq"), 2000.0f, 0.5f);
    EXPECT_FLOAT_EQ(band(3, "freq"), 20000.0f);
    EXPECT_NEAR(band(5, "freq"), 40.0f, 0.01f);
    EXPECT_NEAR(band(1, "gain"), 2.0f, 0.01f);
    EXPECT_NEAR(band(2, "gain"), 5.0f, 0.01f);
    EXPECT_NEAR(band(3, "gain"), 0.0f, 0.01f);
    EXPECT_FLOAT_EQ(band(5, "gain"), 0.0f);
    EXPECT_EQ(undo.getUndoDescriptions(), juce::StringArray{"Move Bands"});

    ASSERT_TRUE(undo.undo());
    EXPECT_FLOAT_EQ(band(1, "freq"), 100.0f);
    EXPECT_FLOAT_EQ(band(2, "freq"), 1000.0f);
    EXPECT_FLOAT_EQ(band(3, "freq"), 15000.0f);
    EXPECT_FLOAT_EQ(band(2, "gain"), 3.0f);
}

// The lead's node sits at kCutNodeLevel rather than at its -20 dB gain, so the group offset is the
// 2 dB (20 px) the node moved, and band 1 goes from 6 to 8 dB.
TEST_F(GraphInteractionTest, AGroupLedByACutDoesNotJumpByTheCutsUnusedGain)
{
    placeBand(0, 100.0f, -20.0f, 3); // a former bell: its gain parameter says -20 dB, its node sits at -3 dB
    placeBand(1, 1000.0f, 6.0f);
    graph.pointerDown(nodeOf(0), shift());
    graph.pointerDown(nodeOf(1), shift());
    graph.pointerUp();

    const auto node = nodeOf(0);
    drag(node, node + juce::Point<float>(0.0f, -20.0f)); // 2 dB up
    EXPECT_NEAR(band(1, "gain"), 8.0f, 0.01f);
}

TEST_F(GraphInteractionTest, CommandClickTakesAMemberOutAndDragsItAlone)
{
    placeBand(1, 100.0f, 0.0f);
    placeBand(2, 1000.0f, 0.0f);
    graph.pointerDown(nodeOf(1), shift());
    graph.pointerDown(nodeOf(2), shift());
    graph.pointerUp();
    ASSERT_TRUE(graph.isMultiSelected(1) && graph.isMultiSelected(2));

    // Command on pointerDown takes band 2 out of the group before the drag, so only band 2 moves
    // while band 1 stays grouped at 100 Hz.
    drag(nodeOf(2), {mapping().xForFrequency(2000.0), nodeOf(2).y}, command());
    EXPECT_FALSE(graph.isMultiSelected(2));
    EXPECT_TRUE(graph.isMultiSelected(1));
    EXPECT_NEAR(band(2, "freq"), 2000.0f, 0.5f);
    EXPECT_FLOAT_EQ(band(1, "freq"), 100.0f);
}

// A press on empty space starts a lasso from 50 Hz at y 250 to 2 kHz at y 400, which covers bands
// 1 to 3 at y 312. Pulling it back to 150 Hz still leaves bands 2 and 3 selected, so the lasso
// only adds; band 4 at 10 kHz is never covered.
TEST_F(GraphInteractionTest, RubberBandOnlyAddsAndAPlainClickOnEmptySpaceClears)
{
    placeBand(1, 100.0f, 0.0f);
    placeBand(2, 300.0f, 0.0f);
    placeBand(3, 1000.0f, 0.0f);
    placeBand(4, 10000.0f, 0.0f);

    const juce::Point<float> start(mapping().xForFrequency(50.0), 250.0f);
    graph.pointerDown(start, {});
    EXPECT_TRUE(graph.isLassoActive());
    // The move at time 100 asks for a repaint; the next one, 10 later, is throttled and returns
    // false even though the lasso changed.
    EXPECT_TRUE(graph.pointerDrag({mapping().xForFrequency(2000.0), 400.0f}, 100.0));
    EXPECT_FALSE(graph.pointerDrag({mapping().xForFrequency(150.0), 400.0f}, 110.0)); // throttled repaint
    graph.pointerUp();
    for (int b : {1, 2, 3})
        EXPECT_TRUE(graph.isMultiSelected(b)) << b;
    EXPECT_FALSE(graph.isMultiSelected(4));
    EXPECT_FALSE(graph.isLassoActive());

    graph.pointerDown({mapping().xForFrequency(5000.0), 100.0f}, shift()); // keeps the selection
    graph.pointerUp();
    EXPECT_TRUE(graph.isMultiSelected(2));
    graph.pointerDown({mapping().xForFrequency(5000.0), 100.0f}, {});
    graph.pointerUp();
    for (int b = 0; b < kNumBands; ++b)
        EXPECT_FALSE(graph.isMultiSelected(b)) << b;
    EXPECT_FALSE(undo.canUndo());
}

// Band 0 is on, so the first free band is 1: the double click at 10000 puts it at 1 kHz and +6 dB,
// selects it and reports it once, as one Add Band step. A second double click 200 later is refused
// and band 2 stays off.
TEST_F(GraphInteractionTest, DoubleClickAddsOneBandPerGuardInterval)
{
    placeBand(0, 100.0f, 0.0f, 3);
    const juce::Point<float> empty(mapping().xForFrequency(1000.0), mapping().yForLevel(6.0));

    EXPECT_EQ(graph.doubleClick(empty, 10000.0), 1);
    EXPECT_EQ(graph.doubleClick(empty + juce::Point<float>(60.0f, 0.0f), 10200.0), -1);
    EXPECT_FLOAT_EQ(band(2, "on"), 0.0f);
    EXPECT_NEAR(band(1, "freq"), 1000.0f, 0.5f);
    EXPECT_NEAR(band(1, "gain"), 6.0f, 0.01f);
    EXPECT_EQ(graph.getSelectedBand(), 1);
    EXPECT_EQ(reported, std::vector<int>{1});
    EXPECT_EQ(undo.getUndoDescriptions(), juce::StringArray{"Add Band"});

    // A double click on a node adds nothing but restarts the guard: the one 200 after it is
    // refused again, and the one at 11200 adds band 2.
    EXPECT_EQ(graph.doubleClick(nodeOf(1), 10600.0), -1); // on a node: nothing, but it counts
    EXPECT_EQ(graph.doubleClick(empty + juce::Point<float>(60.0f, 0.0f), 10800.0), -1);
    EXPECT_EQ(graph.doubleClick(empty + juce::Point<float>(60.0f, 0.0f), 11200.0), 2);

    // With every band on there is no free band, so a double click returns -1 and leaves both the
    // parameters and the history untouched.
    for (int b = 0; b < kNumBands; ++b)
        hostSetBand(b, "on", 1.0f);
    clearHistory();
    const auto before = snapshot();
    EXPECT_EQ(graph.doubleClick({45.0f, 20.0f}, 20000.0), -1);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(undo.canUndo());
}

// A wheel delta of 0.1 multiplies Q by 1.15 and 0.2 by 1.3; a delta of -1 stops at the 0.1 floor
// and forty steps of 0.5 stop at 30. Wheel events that come close together form a single step,
// which is recorded only by a later tick once the movement has ended.
TEST_F(GraphInteractionTest, WheelStepsQWithinLimitsAsOneStepPerMovement)
{
    placeBand(3, 1000.0f, 0.0f);
    hostSetBand(3, "q", 1.0f);
    clearHistory();
    const auto node = nodeOf(3);

    EXPECT_TRUE(graph.wheel(node, 0.1f, 1000.0));
    EXPECT_NEAR(band(3, "q"), 1.15f, 1e-5f);
    EXPECT_TRUE(graph.wheel(node, 0.1f, 1100.0));
    EXPECT_TRUE(graph.wheel(node, 0.1f, 1200.0));
    graph.tick(1400.0); // still the same movement: nothing recorded yet
    EXPECT_FALSE(undo.canUndo());
    // At 1600, 400 after the last wheel event, the movement has ended and this tick records it as
    // one Change Q step.
    graph.tick(1600.0);
    EXPECT_EQ(undo.getUndoDescriptions(), juce::StringArray{"Change Q"});
    EXPECT_TRUE(graph.wheel(node, -1.0f, 1700.0));
    EXPECT_FLOAT_EQ(band(3, "q"), 0.1f);
    graph.tick(5000.0);
    EXPECT_EQ(undo.getUndoDescriptions().size(), 2);

    for (int step = 0; step < 40; ++step)
        graph.wheel(node, 0.5f, 6000.0 + step);
    EXPECT_FLOAT_EQ(band(3, "q"), 30.0f);

    // Over empty space the wheel works on the selected band, even a disabled one.
    graph.setSelectedBand(7);
    // The point is away from every node, so the wheel acts on the selected band 7, switched off by
    // SetUp, starting from a Q of 0.707.
    graph.wheel({mapping().xForFrequency(20000.0), 30.0f}, 0.2f, 9000.0);
    EXPECT_NEAR(band(7, "q"), 0.707f * 1.3f, 1e-4f);

    graph.tick(10000.0);
    // Undo reverts only band 7, so the 40 steps on band 3 were recorded as a separate step before
    // it.
    ASSERT_TRUE(undo.undo());
    EXPECT_NEAR(band(7, "q"), 0.707f, 1e-6f);
    EXPECT_FLOAT_EQ(band(3, "q"), 30.0f);
}

// Remove does nothing with no selection or with shift held, and other keys are ignored. A plain
// remove switches off every grouped band as one Delete Bands step and clears the group; escape
// clears the group but keeps the selected band.
TEST_F(GraphInteractionTest, DeleteAndEscapeActOnTheSelectionOnly)
{
    placeBand(1, 100.0f, 0.0f);
    placeBand(2, 1000.0f, 0.0f);
    using Key = GraphInteraction::Key;

    EXPECT_FALSE(graph.keyPressed(Key::remove, {}));
    graph.pointerDown(nodeOf(1), shift());
    graph.pointerDown(nodeOf(2), shift());
    graph.pointerUp();
    EXPECT_FALSE(graph.keyPressed(Key::remove, shift()));
    EXPECT_FALSE(graph.keyPressed(Key::other, {}));

    EXPECT_TRUE(graph.keyPressed(Key::remove, {}));
    EXPECT_FLOAT_EQ(band(1, "on"), 0.0f);
    EXPECT_FLOAT_EQ(band(2, "on"), 0.0f);
    EXPECT_FALSE(graph.isMultiSelected(1));
    EXPECT_EQ(undo.getUndoDescriptions(), juce::StringArray{"Delete Bands"});
    ASSERT_TRUE(undo.undo());
    EXPECT_FLOAT_EQ(band(1, "on"), 1.0f);
    EXPECT_FLOAT_EQ(band(2, "on"), 1.0f);

    graph.setSelectedBand(1);
    EXPECT_TRUE(graph.keyPressed(Key::escape, {}));
    EXPECT_FALSE(graph.isMultiSelected(1));
    EXPECT_EQ(graph.getSelectedBand(), 1);
}

// Menu ids encode their group as 100 plus the type, 200 plus the slope index and 300 plus the
// channel, so type 4, slope 6 and channel 3 tick 104, 206 and 303. Seven slope entries are enabled
// for types 3 and 4, and none for any other type.
TEST_F(GraphInteractionTest, MenuOffersSlopeOnlyForCutsAndTicksTheCurrentSettings)
{
    const auto enabledSlopes = [](const BandMenuModel::BandSettings& settings)
    {
        int enabled = 0;
        for (const auto& entry : BandMenuModel::build(settings))
            if (entry.submenu == "Slope" && entry.enabled)
                ++enabled;
        return enabled;
    };
    for (int type = 0; type < 8; ++type)
    {
        BandMenuModel::BandSettings settings;
        settings.type = type;
        EXPECT_EQ(enabledSlopes(settings), type == 3 || type == 4 ? 7 : 0) << type;
    }

    BandMenuModel::BandSettings settings;
    settings.type = 4;
    settings.slopeIndex = 6;
    settings.channel = 3;
    settings.solo = true;
    int ticked = 0;
    for (const auto& entry : BandMenuModel::build(settings))
    {
        if (entry.ticked)
        {
            ++ticked;
            EXPECT_TRUE(entry.id == 104 || entry.id == 206 || entry.id == 303) << entry.id;
        }
        if (entry.id == BandMenuModel::kToggleTrigger)
        {
            EXPECT_FALSE(entry.enabled);
        }
        if (entry.id == BandMenuModel::kToggleSolo)
        {
            EXPECT_EQ(entry.text, "Un-solo (band audition)");
        }
        if (entry.id == 206)
        {
            EXPECT_EQ(entry.text, "Brickwall (120 dB/oct)");
        }
    }
    EXPECT_EQ(ticked, 3);
}

// Each choice applied to band 8 is one undo step with its own name; id 2 applied twice first
// enables and then disables dynamics. Ids 0, 3 and 999, and band -1, change nothing.
TEST_F(GraphInteractionTest, EveryMenuChoiceIsOneNamedStep)
{
    const struct
    {
        int id;
        const char* key;
        float expected;
        const char* step;
    } cases[] = {
        {102, "type", 2.0f, "Band Type: High Shelf"},
        {204, "slope", 4.0f, "Band Slope: 48 dB/oct"},
        {304, "chan", 4.0f, "Band Channel: Side"},
        {2, "dyn", 1.0f, "Enable Dynamic"},
        {2, "dyn", 0.0f, "Disable Dynamic"},
        {6, "extsc", 1.0f, "Trigger: External Sidechain"},
        {5, "solo", 1.0f, "Solo Band"},
        {4, "on", 0.0f, "Delete Band"},
    };
    placeBand(8, 500.0f, 4.0f);
    for (const auto& c : cases)
    {
        graph.applyMenuChoice(8, c.id);
        EXPECT_FLOAT_EQ(band(8, c.key), c.expected) << c.step;
        EXPECT_EQ(undo.getUndoDescription(), juce::String(c.step));
    }
    EXPECT_EQ(undo.getUndoDescriptions().size(), (int)std::size(cases));

    const auto before = snapshot();
    graph.applyMenuChoice(8, 0);
    graph.applyMenuChoice(8, 3); // a bypass entry that was the same as deleting; gone from the menu
    graph.applyMenuChoice(8, 999);
    graph.applyMenuChoice(-1, 1);
    EXPECT_EQ(snapshot(), before);
}

// A popup press on a node outside the selection selects and reports that band alone and starts no
// drag, so the following move leaves it at 1 kHz. On a member of a group, the group stays and the
// clicked band becomes the selected one; on empty space no menu opens and nothing changes.
TEST_F(GraphInteractionTest, ARightClickSelectsTheBandItsMenuWillEdit)
{
    placeBand(1, 100.0f, 0.0f);
    placeBand(2, 1000.0f, 0.0f);
    placeBand(3, 5000.0f, 0.0f);
    GraphInteraction::Keys popup;
    popup.popup = true;

    graph.pointerDown(nodeOf(1), {});
    graph.pointerUp();
    reported.clear();

    // On a node outside the selection: that band alone, reported before the menu opens; nothing is dragged.
    const auto down = graph.pointerDown(nodeOf(2), popup);
    EXPECT_TRUE(down.openMenu);
    EXPECT_EQ(down.band, 2);
    EXPECT_EQ(graph.getSelectedBand(), 2);
    EXPECT_EQ(reported, std::vector<int>{2});
    EXPECT_FALSE(graph.isMultiSelected(1));
    EXPECT_EQ(graph.getDragBand(), -1);
    graph.pointerDrag(nodeOf(2) + juce::Point<float>(80.0f, -40.0f), 0.0);
    graph.pointerUp();
    EXPECT_FLOAT_EQ(band(2, "freq"), 1000.0f);

    // On a member of a group: the group stays, and the band clicked is the one shown.
    graph.pointerDown(nodeOf(1), shift());
    graph.pointerUp();
    graph.pointerDown(nodeOf(3), shift());
    graph.pointerUp();
    graph.pointerDown(nodeOf(1), popup);
    graph.pointerUp();
    EXPECT_EQ(graph.getSelectedBand(), 1);
    for (int b : {1, 2, 3})
        EXPECT_TRUE(graph.isMultiSelected(b)) << b;

    // On empty space: no menu, and the selection stays.
    EXPECT_FALSE(graph.pointerDown({mapping().xForFrequency(300.0), 100.0f}, popup).openMenu);
    EXPECT_EQ(graph.getSelectedBand(), 1);
    EXPECT_TRUE(graph.isMultiSelected(3));
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(GraphInteractionTest, TheNodeUnderThePointerFollowsNodesThatMoveToOrFromIt)
{
    // Band 0 is on, so the double click below fills band 1.
    placeBand(0, 30.0f, 0.0f, 3);
    const juce::Point<float> empty(mapping().xForFrequency(1000.0), mapping().yForLevel(6.0));
    graph.pointerMove(empty);
    ASSERT_EQ(graph.getHoverBand(), -1);

    // A double click puts a node under the resting pointer.
    ASSERT_EQ(graph.doubleClick(empty, 1000.0), 1);
    EXPECT_EQ(graph.getHoverBand(), 1);

    // Dragged away, the node takes the pointer along: the pointer is over it where it was let go.
    const juce::Point<float> moved(mapping().xForFrequency(4000.0), mapping().yForLevel(-6.0));
    graph.pointerDown(empty, {});
    graph.pointerDrag(moved, 100.0);
    EXPECT_EQ(graph.getLastPointer(), moved);
    graph.pointerUp();
    EXPECT_EQ(graph.getHoverBand(), 1);
    EXPECT_EQ(graph.getLastPointer(), moved);

    // Undo puts the node back where it came from, away from the resting pointer; the next tick sees it,
    // and a tick with nothing changed reports nothing.
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(graph.tick(2000.0));
    EXPECT_EQ(graph.getHoverBand(), -1);
    EXPECT_FALSE(graph.tick(2016.0));

    // A rubber band carries the pointer with it, and is over nothing when let go.
    const juce::Point<float> from(mapping().xForFrequency(200.0), 60.0f), to(mapping().xForFrequency(600.0), 120.0f);
    graph.pointerMove(from);
    graph.pointerDown(from, {});
    graph.pointerDrag(to, 3000.0);
    EXPECT_EQ(graph.getLastPointer(), to);
    graph.pointerUp();
    EXPECT_EQ(graph.getLastPointer(), to);
    EXPECT_EQ(graph.getHoverBand(), -1);
}

// Reset sets type, frequency, gain, Q, slope, channel and dynamics to 0, 1000 Hz, 0 dB,
// 0.70710677, 1, 0 and off, while on, solo, dthr and extsc keep their values, all in one Reset
// Band step.
TEST_F(GraphInteractionTest, ResetBandRestoresTheShapeAndKeepsSwitchesAndDynamics)
{
    placeBand(5, 3000.0f, -7.0f, 4);
    for (const auto& [key, value] : {std::pair{"q", 4.0f},
                                     {"slope", 5.0f},
                                     {"chan", 2.0f},
                                     {"dyn", 1.0f},
                                     {"solo", 1.0f},
                                     {"dthr", -40.0f},
                                     {"extsc", 1.0f}})
        hostSetBand(5, key, value);
    clearHistory();

    graph.applyMenuChoice(5, BandMenuModel::kReset);
    const std::pair<const char*, float> expected[] = {{"type", 0.0f},     {"freq", 1000.0f}, {"gain", 0.0f},
                                                      {"q", 0.70710677f}, {"slope", 1.0f},   {"chan", 0.0f},
                                                      {"dyn", 0.0f},      {"on", 1.0f},      {"solo", 1.0f},
                                                      {"dthr", -40.0f},   {"extsc", 1.0f}};
    for (const auto& [key, value] : expected)
        EXPECT_NEAR(band(5, key), value, 1e-4f) << key;
    EXPECT_EQ(undo.getUndoDescriptions(), juce::StringArray{"Reset Band"});
}

// Band 0 is on, so addBellAt fills band 1 with a type 0 band at the given frequency, gain and Q,
// selects it and records one Add Band step.
TEST_F(GraphInteractionTest, ProblemZoneAddsASelectedBellInTheFirstFreeBand)
{
    placeBand(0, 30.0f, 0.0f, 3);
    const int added =
        graph.addBellAt({mapping().xForFrequency(300.0), mapping().yForLevel(-3.0)}, 300.0, -3.0, 1.4);
    EXPECT_EQ(added, 1);
    EXPECT_FLOAT_EQ(band(1, "type"), 0.0f);
    EXPECT_NEAR(band(1, "freq"), 300.0f, 1e-3f);
    EXPECT_FLOAT_EQ(band(1, "gain"), -3.0f);
    EXPECT_NEAR(band(1, "q"), 1.4f, 1e-5f);
    EXPECT_EQ(graph.getSelectedBand(), 1);
    EXPECT_EQ(undo.getUndoDescriptions(), juce::StringArray{"Add Band"});
}

// A further click on a zone whose Bell is already in place selects that band and writes nothing, so two
// clicks never stack two corrections. A band that is no longer exactly that Bell (reshaped by hand, of
// another type, or switched off, as undoing the add does) is not the zone's: the click adds a fresh one.
TEST_F(GraphInteractionTest, ProblemZoneSelectsTheBellItAlreadyPlaced)
{
    const juce::Point<float> marker{mapping().xForFrequency(300.0), mapping().yForLevel(-3.0)};
    auto click = [&] { return graph.selectOrAddBellAt(marker, 300.0, -3.0, 1.4); };
    // All bands are off, so the first click adds the bell in band 0.
    ASSERT_EQ(click(), 0);
    ASSERT_EQ(undo.getUndoDescriptions(), juce::StringArray{"Add Band"});
    // With the selection moved elsewhere, the next click has to bring it back to band 0.
    graph.setSelectedBand(7);
    const auto before = snapshot();

    EXPECT_EQ(click(), 0);
    EXPECT_EQ(graph.getSelectedBand(), 0);
    EXPECT_TRUE(sameValues(snapshot(), before));
    EXPECT_EQ(undo.getUndoDescriptions(), juce::StringArray{"Add Band"});

    // Another zone's Bell goes beside it.
    EXPECT_EQ(graph.selectOrAddBellAt(marker, 500.0, -3.0, 1.6), 1);

    // Band 0's gain no longer matches, so the click adds a fresh bell in band 2.
    hostSetBand(0, "gain", -4.5f);
    EXPECT_EQ(click(), 2);
    hostSetBand(2, "type", 5.0f); // a Notch now
    EXPECT_EQ(click(), 3);
    // Undo switches band 3 off; the next click reuses band 3 as the first free band, and the click
    // after that finds the bell in place and only selects it.
    ASSERT_TRUE(undo.undo());
    ASSERT_LT(band(3, "on"), 0.5f);
    EXPECT_EQ(click(), 3);
    EXPECT_GT(band(3, "on"), 0.5f);
    EXPECT_EQ(click(), 3);
}
