#include <gtest/gtest.h>

#include "EditTestSupport.h"
#include "plugin/ParameterEdit.h"

#include <cmath>

namespace
{
class ParameterEditTest : public ::testing::Test, public EditFixtureState
{
protected:
    void SetUp() override { clearHistory(); }
};
} // namespace

TEST_F(ParameterEditTest, ManyWritesAreOneNamedStepInsideOneGesturePerParameter)
{
    const float startFreq = band(3, "freq"), startGain = band(3, "gain");
    HostGestureCounter host;
    processor.addListener(&host);
    {
        ParameterEdit edit(state, undo, "Move Band");
        for (int step = 1; step <= 20; ++step)
        {
            EXPECT_TRUE(edit.set(KelvoEQAudioProcessor::bandID(3, "freq"), 100.0f * (float)step));
            EXPECT_TRUE(edit.set(KelvoEQAudioProcessor::bandID(3, "gain"), 0.5f * (float)step));
            if (step == 10)
                state.copyState(); // the tree's own timer flushing in the middle of the drag
        }
    }
    processor.removeListener(&host);

    const int freq = parameterIndex("b3_freq"), gain = parameterIndex("b3_gain");
    EXPECT_EQ(host.begins[freq], 1);
    EXPECT_EQ(host.ends[freq], 1);
    EXPECT_EQ(host.begins[gain], 1);
    EXPECT_EQ(host.ends[gain], 1);
    EXPECT_EQ(host.changes[freq], 20);
    EXPECT_EQ(host.changesOutsideGesture, 0);
    EXPECT_EQ(host.totalBegins(), 2);

    EXPECT_EQ(undo.getUndoDescriptions(), juce::StringArray{"Move Band"});
    ASSERT_TRUE(undo.undo());
    EXPECT_FLOAT_EQ(band(3, "freq"), startFreq);
    EXPECT_FLOAT_EQ(band(3, "gain"), startGain);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(ParameterEditTest, UndoNeverRevertsAnEarlierOrLaterSeparateChange)
{
    hostSet("inGain", 3.0f); // automation not yet flushed into the tree when the edit starts
    ParameterEdit::setOnce(state, undo, "Output", "outGain", -6.0f);
    hostSet("anaSpeed", 0.9f); // automation after the edit
    state.copyState();

    EXPECT_EQ(undo.getUndoDescriptions().size(), 3);
    ASSERT_TRUE(undo.undo()); // the later automation
    EXPECT_FLOAT_EQ(value("outGain"), -6.0f);
    EXPECT_NEAR(value("anaSpeed"), 0.5f, 1e-6f);

    ASSERT_TRUE(undo.undo()); // the edit alone
    EXPECT_FLOAT_EQ(value("outGain"), 0.0f);
    EXPECT_FLOAT_EQ(value("inGain"), 3.0f);
}

TEST_F(ParameterEditTest, ConsecutiveEditsAreSeparateStepsAndRedoReappliesThem)
{
    ParameterEdit::setOnce(state, undo, "First", "b1_q", 2.0f);
    ParameterEdit::setOnce(state, undo, "Second", "b1_q", 5.0f);
    EXPECT_EQ(undo.getUndoDescriptions(), (juce::StringArray{"Second", "First"}));

    ASSERT_TRUE(undo.undo());
    state.copyState(); // a flush after the undo must not cut off the redo
    EXPECT_FLOAT_EQ(band(1, "q"), 2.0f);
    ASSERT_TRUE(undo.canRedo());
    ASSERT_TRUE(undo.redo());
    EXPECT_FLOAT_EQ(band(1, "q"), 5.0f);
}

TEST_F(ParameterEditTest, RefusesWhatItCannotWriteAndLimitsTheRest)
{
    HostGestureCounter host;
    processor.addListener(&host);
    {
        ParameterEdit edit(state, undo, "Odd values");
        EXPECT_FALSE(edit.set("noSuchParameter", 1.0f));
        EXPECT_FALSE(edit.set("b2_gain", std::nanf("")));
        EXPECT_FALSE(edit.set("b2_gain", INFINITY));
        EXPECT_TRUE(edit.set("b2_gain", 99.0f));
        EXPECT_TRUE(edit.setNormalised("b2_q", -4.0f));
        EXPECT_TRUE(edit.touch("b2_freq"));
        edit.end();
        EXPECT_FALSE(edit.set("b2_gain", 1.0f));
    }
    processor.removeListener(&host);

    EXPECT_FLOAT_EQ(band(2, "gain"), 30.0f);
    EXPECT_FLOAT_EQ(band(2, "q"), 0.1f);
    // A touched but unchanged parameter gets its gesture and no value change.
    EXPECT_EQ(host.begins[parameterIndex("b2_freq")], 1);
    EXPECT_EQ(host.changes[parameterIndex("b2_freq")], 0);
    EXPECT_EQ(host.gestureWithoutBegin, 0);
    EXPECT_EQ(host.openGestures, 0);
}

TEST_F(ParameterEditTest, AnEditThatChangesNothingLeavesNoStep)
{
    ParameterEdit::setOnce(state, undo, "Same", "b4_gain", band(4, "gain"));
    EXPECT_FALSE(undo.canUndo());
}
