// The name the preset box shows: edited while the parameters differ from the preset, brought back by undo
// with the settings of its step, and forgotten when the host restores a state.
#include <gtest/gtest.h>

#include "../plugin/EditTestSupport.h"
#include "plugin/ParameterEdit.h"
#include "presets/CurrentPreset.h"

namespace
{
class CurrentPresetTest : public ::testing::Test, public EditFixtureState
{
protected:
    void SetUp() override { clearHistory(); }
    CurrentPreset& current = processor.currentPreset;
    const juce::String dot = juce::String(juce::CharPointer_UTF8(" \xe2\x80\xa2"));
};
} // namespace

TEST_F(CurrentPresetTest, EditedWhileTheParametersDifferFromThePreset)
{
    EXPECT_EQ(current.displayText(), ""); // nothing named: the box shows its prompt
    EXPECT_FALSE(current.isEdited());

    current.set(current.standingNow({"Vocal Clarity", 0, {}}), false);
    EXPECT_EQ(current.displayText(), "Vocal Clarity");
    EXPECT_FALSE(undo.canUndo()); // naming without undo leaves no step
    const float gain = band(2, "gain");
    hostSetBand(2, "gain", 4.5f);
    EXPECT_EQ(current.displayText(), "Vocal Clarity" + dot);
    hostSetBand(2, "gain", gain);
    EXPECT_EQ(current.displayText(), "Vocal Clarity");
}

TEST_F(CurrentPresetTest, UndoOfAStepBringsBackTheNameItReplaced)
{
    current.set(current.standingNow({"First", 0, {}}), false);
    {
        ParameterEdit edit(state, undo, "Load Factory Preset");
        edit.set("b1_gain", -6.0f);
        current.set(current.standingNow({"Second", 1, {}}), true);
    }
    EXPECT_EQ(undo.getUndoDescriptions(), juce::StringArray{"Load Factory Preset"});
    EXPECT_EQ(current.displayText(), "Second");

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(current.get().name, "First");
    EXPECT_EQ(current.displayText(), "First"); // the settings came back with it
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(current.displayText(), "Second");
}

TEST_F(CurrentPresetTest, ARestoredStateIsNamedNothing)
{
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    current.set(current.standingNow({"Vocal Clarity", 0, {}}), false);

    processor.setStateInformation(blob.getData(), (int)blob.getSize());
    EXPECT_EQ(current.get().name, "");
    EXPECT_EQ(current.displayText(), "");

    // Named again afterwards, as the render tool does for a screenshot.
    current.set(current.standingNow({"Pop Sheen", 54, {}}), false);
    EXPECT_EQ(current.displayText(), "Pop Sheen");
}
