/*
 * Checks that ControlEdit turns parameter writes into host gestures and undo steps: a knob drag
 * between dragStarted and dragEnded becomes one gesture and one undo step however many writes it
 * carries, while each write outside a drag is a gesture of its own. The fixture shares state, undo
 * and processor with ControlEdit, and a HostGestureCounter listens to the processor to count
 * gesture begins, ends and changes per parameter.
 */
#include <gtest/gtest.h>

#include "../plugin/EditTestSupport.h"
#include "gui/model/ControlEdit.h"
#include "gui/model/ValueFormats.h"

namespace
{
class ControlEditTest : public ::testing::Test, public EditFixtureState
{
protected:
    void SetUp() override { clearHistory(); }
    // Base classes are built before members, so the state and undo this takes from
    // EditFixtureState already exist here.
    ControlEdit controls{state, undo};
};
} // namespace

TEST_F(ControlEditTest, AKnobDragIsOneStepAndOneGestureFromGrabToRelease)
{
    HostGestureCounter host;
    processor.addListener(&host);
    controls.dragStarted("b6_gain");
    EXPECT_TRUE(controls.isDragging());
    // Thirty writes of 0.25 × step end on 30 × 0.25 = 7.5.
    for (int step = 1; step <= 30; ++step)
        controls.write("b6_gain", 0.25f * (float)step);
    controls.dragEnded();
    processor.removeListener(&host);

    EXPECT_FALSE(controls.isDragging());
    EXPECT_FLOAT_EQ(band(6, "gain"), 7.5f);
    EXPECT_EQ(host.begins[parameterIndex("b6_gain")], 1);
    EXPECT_EQ(host.ends[parameterIndex("b6_gain")], 1);
    EXPECT_EQ(host.changesOutsideGesture, 0);
    // Parameter index 6 is named "Band 7": the description counts bands from one.
    EXPECT_EQ(undo.getUndoDescriptions(), juce::StringArray{"Change Band 7 Gain"});
    ASSERT_TRUE(undo.undo());
    EXPECT_FLOAT_EQ(band(6, "gain"), 0.0f);
}

TEST_F(ControlEditTest, TypedValuesAndClicksAreStepsOfTheirOwn)
{
    HostGestureCounter host;
    processor.addListener(&host);
    const auto* hz = ValueFormats::forParameter("b2_freq");
    controls.write("b2_freq", (float)hz->parse("1.5k"));
    controls.write("b2_freq", (float)hz->parse("1500 Hz")); // the same value: gesture, no change, no step
    controls.write("b2_type", 3.0f);
    controls.write("b2_type", 3.0f);
    processor.removeListener(&host);

    EXPECT_FLOAT_EQ(band(2, "freq"), 1500.0f);
    EXPECT_FLOAT_EQ(band(2, "type"), 3.0f);
    // Both writes of type 3 open a gesture, but only the first changes the value.
    EXPECT_EQ(host.begins[parameterIndex("b2_type")], 2);
    EXPECT_EQ(host.changes[parameterIndex("b2_type")], 1);
    EXPECT_EQ(host.changesOutsideGesture, 0);
    // The newest step comes first, and b2 is named "Band 3".
    EXPECT_EQ(undo.getUndoDescriptions(), (juce::StringArray{"Change Band 3 Type", "Change Band 3 Freq"}));
}
