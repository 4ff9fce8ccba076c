#include <gtest/gtest.h>

#include "EditTestSupport.h"
#include "plugin/ABComparison.h"
#include "plugin/ParameterEdit.h"

namespace
{
class ABComparisonTest : public ::testing::Test, public EditFixtureState
{
protected:
    void SetUp() override
    {
        hostSetBand(4, "gain", 2.0f);
        clearHistory();
    }
};
} // namespace

TEST_F(ABComparisonTest, SwitchingTwiceReturnsExactlyAndEachSwitchIsOneStep)
{
    const auto a = snapshot();
    ABComparison ab(state, undo, processor.currentPreset);

    ab.switchSlot(); // B starts as a copy of A
    EXPECT_EQ(ab.activeSlotName(), "B");
    EXPECT_EQ(snapshot(), a);
    ParameterEdit::setOnce(state, undo, "Gain", "b4_gain", -6.0f);
    ParameterEdit::setOnce(state, undo, "Q", "b4_q", 5.0f);
    const auto b = snapshot();

    HostGestureCounter host;
    processor.addListener(&host);
    ab.switchSlot();
    processor.removeListener(&host);
    EXPECT_EQ(ab.activeSlotName(), "A");
    EXPECT_EQ(snapshot(), a);
    EXPECT_EQ(host.changesOutsideGesture, 0);
    EXPECT_EQ(host.totalBegins(), 2); // only what differs is written

    ab.switchSlot();
    EXPECT_EQ(snapshot(), b);
    ab.switchSlot();
    EXPECT_EQ(snapshot(), a);
    EXPECT_EQ(undo.getUndoDescription(), "A/B Switch");
}

TEST_F(ABComparisonTest, UndoOfASwitchBringsBackTheSlotAndItsSettings)
{
    ABComparison ab(state, undo, processor.currentPreset);
    ab.switchSlot();
    ParameterEdit::setOnce(state, undo, "Gain", "b4_gain", -6.0f);
    const auto b = snapshot();
    ab.switchSlot(); // back on A, B holds -6 dB

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(ab.activeSlotName(), "B");
    EXPECT_TRUE(sameValues(snapshot(), b));

    // B's settings were not lost by the undo: a switch away and back brings them again.
    ab.switchSlot();
    EXPECT_FLOAT_EQ(band(4, "gain"), 2.0f);
    ab.switchSlot();
    EXPECT_FLOAT_EQ(band(4, "gain"), -6.0f);

    ASSERT_TRUE(undo.undo());
    ASSERT_TRUE(undo.undo());
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(ab.activeSlotName(), "A");
    EXPECT_FLOAT_EQ(band(4, "gain"), 2.0f);
}

TEST_F(ABComparisonTest, CopyFillsBothSlotsWithoutAStepAndUndoSurvivesTheComparison)
{
    auto ab = std::make_unique<ABComparison>(state, undo, processor.currentPreset);
    ParameterEdit::setOnce(state, undo, "Gain", "b4_gain", 9.0f);
    ab->copyToOther();
    EXPECT_EQ(undo.getUndoDescriptions().size(), 1);
    ab->switchSlot();
    EXPECT_FLOAT_EQ(band(4, "gain"), 9.0f);

    // The editor (and its comparison) can close while the switch is still in the processor's history.
    ab->switchSlot();
    ParameterEdit::setOnce(state, undo, "Gain", "b4_gain", 1.0f);
    ab->switchSlot();
    ab.reset();
    ASSERT_TRUE(undo.undo());
    EXPECT_FLOAT_EQ(band(4, "gain"), 1.0f);
    ASSERT_TRUE(undo.redo());
}

TEST_F(ABComparisonTest, EachSlotKeepsItsOwnPresetNameAndWhetherItWasEdited)
{
    auto& current = processor.currentPreset;
    const auto edited = [](const char* name) { return CurrentPreset::displayText(name, true); };
    current.set(current.standingNow({"Vocal Clarity", 0, {}}), false);
    ABComparison ab(state, undo, current);

    ab.switchSlot(); // B starts as a copy of A, name and all
    EXPECT_EQ(current.displayText(), "Vocal Clarity");
    {
        ParameterEdit load(state, undo, "Load Factory Preset");
        load.set("b4_gain", 6.0f);
        current.set(current.standingNow({"Pop Sheen", 54, {}}), true);
    }
    ParameterEdit::setOnce(state, undo, "Gain", "b4_q", 3.0f);
    EXPECT_EQ(current.displayText(), edited("Pop Sheen"));

    ab.switchSlot();
    EXPECT_EQ(current.displayText(), "Vocal Clarity");
    ab.switchSlot();
    EXPECT_EQ(current.displayText(), edited("Pop Sheen"));
    EXPECT_EQ(current.get().factoryIndex, 54);

    // Undoing the switch brings back the slot that was left, with its name.
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(current.displayText(), "Vocal Clarity");
    // Undoing the edit in B makes it the preset again.
    ASSERT_TRUE(undo.undo());
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(current.displayText(), "Pop Sheen");
}
