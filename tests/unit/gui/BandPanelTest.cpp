// The band control panel: its layout, typed values, knob drags as host gestures and undo steps, and the
// 33 ms sync from the parameters that never fights a drag.
#include <gtest/gtest.h>

#include "../plugin/EditTestSupport.h"
#include "EditorInputSupport.h"
#include "gui/panels/BandControlPanel.h"
#include "gui/theme/KelvoColours.h"
#include "plugin/ParameterEdit.h"

using namespace editortest;

namespace
{
// Knob indices as passed to getKnob and getValueBox; the tests reach every knob only through these
// numbers, so their order has to follow the panel's own numbering.
enum
{
    freqKnob,
    gainKnob,
    qKnob,
    anaSpeedKnob,
    inGainKnob,
    outGainKnob,
    thresholdKnob
};

class BandPanelTest : public ::testing::Test
{
protected:
    // Sizes the panel to the 1200 by 190 that the layout test pins down, then clears the undo
    // history and opens a transaction, so each test's first edit starts a step of its own.
    BandPanelTest() : processor(makeProcessor()), panel(*processor)
    {
        panel.setSize(1200, 190);
        processor->apvts.copyState();
        processor->undoManager.clearUndoHistory();
        processor->undoManager.beginNewTransaction();
    }

    // Plain value as the engine reads it, e.g. a gain in dB or a frequency in Hz, not the 0..1
    // form.
    float value(const juce::String& id) const { return processor->apvts.getRawParameterValue(id)->load(); }
    // Writes as host automation does: the plain value goes through convertTo0to1 first, so
    // hostSet("b0_gain", -12) arrives as -12 dB.
    void hostSet(const juce::String& id, float plain)
    {
        auto* p = processor->apvts.getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(plain));
    }

    std::unique_ptr<KelvoEQAudioProcessor> processor;
    BandControlPanel panel;
};
} // namespace

// Absolute rectangles in panel coordinates at 1200 by 190; type segment 3 sits on the top row and
// segment 4 starts a second row below it, and the freq value box fills the bottom 14 pixels of its
// knob (100 + 14 = 32 + 82).
TEST_F(BandPanelTest, LaysOutTheDesignAtItsSize)
{
    EXPECT_EQ(panel.getKnob(freqKnob).getBounds(), juce::Rectangle<int>(24, 32, 159, 82));
    EXPECT_EQ(panel.getKnob(qKnob).getBounds(), juce::Rectangle<int>(329, 32, 110, 82));
    EXPECT_EQ(panel.getTypeSegment(3).getBounds(), juce::Rectangle<int>(672, 32, 61, 32));
    EXPECT_EQ(panel.getTypeSegment(4).getBounds(), juce::Rectangle<int>(465, 72, 61, 32));
    EXPECT_EQ(panel.getChannelBox().getBounds(), juce::Rectangle<int>(755, 82, 149, 28));
    EXPECT_EQ(panel.getBandOffButton().getBounds(), juce::Rectangle<int>(920, 68, 151, 30));
    EXPECT_EQ(panel.getDynamicButton().getBounds(), juce::Rectangle<int>(101, 138, 106, 28));
    EXPECT_EQ(panel.getKnob(thresholdKnob).getBounds(), juce::Rectangle<int>(219, 134, 77, 48));
    EXPECT_EQ(panel.getKnob(anaSpeedKnob).getBounds(), juce::Rectangle<int>(575, 134, 101, 48));
    EXPECT_EQ(panel.getFreezeButton().getBounds(), juce::Rectangle<int>(688, 124, 96, 27));
    EXPECT_EQ(panel.getTiltBox().getBounds(), juce::Rectangle<int>(688, 153, 96, 27));
    EXPECT_EQ(panel.getKnob(outGainKnob).getBounds(), juce::Rectangle<int>(909, 134, 101, 48));
    EXPECT_EQ(panel.getMatchButton().getBounds(), juce::Rectangle<int>(1022, 138, 78, 28));
    EXPECT_EQ(panel.getValueBox(freqKnob).getBounds(), juce::Rectangle<int>(24, 100, 159, 14));
}

// Values outside a parameter's range are clamped: "50k" gives 20000 Hz, "99" gives 30 dB, and "no
// number" ends at the bottom of the frequency range, 20 Hz.
TEST_F(BandPanelTest, TypedValuesAreReadWithTheKnobsFormatAndEachIsOneStep)
{
    panel.setSelectedBand(2);
    const struct
    {
        int knob;
        const char* text;
        const char* id;
        float expected;
    } cases[] = {
        {freqKnob, "1.5k", "b2_freq", 1500.0f},    {freqKnob, "1500 Hz", "b2_freq", 1500.0f},
        {freqKnob, "15 KHZ", "b2_freq", 15000.0f}, {freqKnob, "50k", "b2_freq", 20000.0f},
        {freqKnob, "no number", "b2_freq", 20.0f}, {gainKnob, "-3.5 dB", "b2_gain", -3.5f},
        {gainKnob, "99", "b2_gain", 30.0f},        {qKnob, "Q 2.00", "b2_q", 2.0f},
        {inGainKnob, "-6 dB", "inGain", -6.0f},    {anaSpeedKnob, "75%", "anaSpeed", 0.75f},
        {thresholdKnob, "-30", "b2_dthr", -30.0f},
    };
    // Tracks the history length, so each case checks only whether it added a step and, if so, what
    // that step is called.
    int steps = 0;
    for (const auto& c : cases)
    {
        // Through the box itself, as when the user presses return after typing.
        panel.getValueBox(c.knob).setText(c.text, juce::sendNotificationSync);
        // Tolerance is relative plus a small floor, so 15000 Hz may be off by about 1.5 and 0 by
        // 1e-4.
        EXPECT_NEAR(value(c.id), c.expected, std::abs(c.expected) * 1.0e-4f + 1.0e-4f) << c.text;
        const auto history = undoSteps(processor->undoManager);
        if (history.size() > steps)
        {
            EXPECT_TRUE(history[history.size() - 1].startsWith("Change ")) << history[history.size() - 1];
        }
        steps = history.size();
    }
    // Every typed value that changed something is a step of its own (1500 Hz twice changes nothing).
    EXPECT_EQ(steps, 10);
    // Step names count bands from 1, so selected band 2 appears as Band 3.
    EXPECT_EQ(undoSteps(processor->undoManager)[0], "Change Band 3 Freq");
    // The box shows the value in its own format again.
    EXPECT_EQ(panel.getValueBox(freqKnob).getText(), "20.0 Hz");

    // One click on a value opens it for typing, as in the framework's own slider boxes.
    for (int k = 0; k < BandControlPanel::numKnobs; ++k)
        EXPECT_TRUE(panel.getValueBox(k).isEditableOnSingleClick()) << k;
}

TEST_F(BandPanelTest, KnobDragIsOneGestureAndOneStepAndTheSyncLeavesItAlone)
{
    auto& knob = panel.getKnob(gainKnob);
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    HostGestureCounter host;
    processor->addListener(&host);

    // Ten moves of 4 px upward, each carrying the press point, as the framework reports a drag
    // from where the button went down.
    knob.mouseDown(mouseEvent(knob, centre));
    for (int i = 1; i <= 10; ++i)
        knob.mouseDrag(mouseEvent(knob, centre.translated(0.0f, -4.0f * (float)i),
                                  juce::ModifierKeys::leftButtonModifier, 1, centre));
    ASSERT_TRUE(panel.isKnobDragging());
    const float dragged = value("b0_gain");
    EXPECT_GT(dragged, 0.5f);

    // The graph (or the host) moves the gain while the knob is held: the knob stays under the pointer.
    const float held = (float)knob.getValue();
    // The parameter is moved from outside while the button is still held; the sync that follows
    // must leave the held knob where the pointer put it.
    hostSet("b0_gain", -12.0f);
    panel.timerCallback();
    EXPECT_FLOAT_EQ((float)knob.getValue(), held);

    knob.mouseUp(mouseEvent(knob, centre.translated(0.0f, -40.0f), {}, 1, centre));
    processor->removeListener(&host);
    EXPECT_FALSE(panel.isKnobDragging());
    const int gainIndex = processor->apvts.getParameter("b0_gain")->getParameterIndex();
    // The whole drag is exactly one begin and one end for this parameter with at least five
    // changes between, and no gesture left open or ended without a start.
    EXPECT_EQ(host.begins[gainIndex], 1);
    EXPECT_EQ(host.ends[gainIndex], 1);
    EXPECT_GE(host.changes[gainIndex], 5);
    EXPECT_EQ(host.openGestures, 0);
    EXPECT_EQ(host.gestureWithoutBegin, 0);

    // Released, the knob follows the parameter again.
    panel.timerCallback();
    EXPECT_FLOAT_EQ((float)knob.getValue(), -12.0f);
    EXPECT_TRUE(undoSteps(processor->undoManager).contains("Change Band 1 Gain"));
}

TEST_F(BandPanelTest, HostAutomationShowsWithinTheSyncPeriod)
{
    hostSet("b0_q", 4.0f);
    hostSet("b0_dyn", 1.0f);
    EXPECT_FALSE(panel.getKnob(thresholdKnob).isVisible());
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Polls the message loop every 2 ms for up to a second rather than calling the timer directly,
    // so the real sync period is what gets measured.
    while (std::abs(panel.getKnob(qKnob).getValue() - 4.0) > 1.0e-4 &&
           juce::Time::getMillisecondCounterHiRes() - start < 1000.0)
    {
        deliverPendingMessages();
        juce::Thread::sleep(2);
    }
    // The 200 ms bound leaves room around the 33 ms sync period for a busy test machine.
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 200.0);
    EXPECT_NEAR(panel.getKnob(qKnob).getValue(), 4.0, 1.0e-4);
    EXPECT_EQ(panel.getValueBox(qKnob).getText(), "Q 4.00");
    // The dynamic row appears for a dynamic band and goes with it.
    EXPECT_TRUE(panel.getKnob(thresholdKnob).isVisible());
    EXPECT_TRUE(panel.getDynamicButton().getToggleState());
    // Switching dynamics off must hide the threshold knob and its value box together on the next
    // sync.
    hostSet("b0_dyn", 0.0f);
    panel.timerCallback();
    EXPECT_FALSE(panel.getKnob(thresholdKnob).isVisible());
    EXPECT_FALSE(panel.getValueBox(thresholdKnob).isVisible());
}

TEST_F(BandPanelTest, SelectingABandShowsItAtOnce)
{
    hostSet("b6_freq", 4321.0f);
    hostSet("b6_type", 3.0f);
    panel.setSelectedBand(6);
    // Headers count from 1 as well: index 6 shows BAND 7.
    EXPECT_EQ(panel.getHeader().getText(), "BAND 7");
    EXPECT_EQ(panel.getHeader().findColour(juce::Label::textColourId), KelvoColours::band(6));
    // The knob's colour is kept as an int64 property holding the ARGB value, so it is cast back to
    // 32 bits to compare.
    EXPECT_EQ((juce::uint32)(juce::int64)panel.getKnob(qKnob).getProperties()["bandColour"],
              KelvoColours::band(6).getARGB());
    EXPECT_NEAR(panel.getKnob(freqKnob).getValue(), 4321.0, 0.1);
    // Type 3 set by the host lights segment 3 at once, without waiting for the timer.
    EXPECT_TRUE(panel.getTypeSegment(3).getToggleState());
    EXPECT_FALSE(panel.getTypeSegment(0).getToggleState());
}

TEST_F(BandPanelTest, SegmentsTogglesAndBoxesWriteOneStepEach)
{
    panel.getTypeSegment(5).onClick();
    EXPECT_FLOAT_EQ(value("b0_type"), 5.0f);
    EXPECT_TRUE(panel.getTypeSegment(5).getToggleState());
    EXPECT_FALSE(panel.getTypeSegment(3).getToggleState());
    // Clicking the type already set must add no step; the joined history below shows it did not.
    panel.getTypeSegment(5).onClick(); // the same type again changes nothing
    hostSet("b0_on", 0.0f);
    panel.timerCallback();
    // The button is lit while the band is off, so after the host turned the band off, setting it
    // unlit turns the band back on and is the "On" step.
    panel.getBandOffButton().setToggleState(false, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(value("b0_on"), 1.0f);
    panel.getSlopeBox().setSelectedItemIndex(6, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(value("b0_slope"), 6.0f);
    panel.getMatchButton().setToggleState(true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(value("autoGain"), 1.0f);

    auto history = undoSteps(processor->undoManager);
    // Unnamed entries are dropped before comparing, so only the named steps the panel wrote are
    // checked.
    history.removeEmptyStrings();
    EXPECT_EQ(history.joinIntoString("|"),
              "Change Band 1 Type|Change Band 1 On|Change Band 1 Slope|Change Auto Gain");

    panel.getFreezeButton().setToggleState(true, juce::sendNotificationSync);
    // Freeze is checked on both analyzers at once.
    EXPECT_TRUE(processor->preAnalyzer.isFrozen() && processor->postAnalyzer.isFrozen());
    panel.getFreezeButton().setToggleState(false, juce::sendNotificationSync);
    EXPECT_FALSE(processor->preAnalyzer.isFrozen() || processor->postAnalyzer.isFrozen());
}

TEST_F(BandPanelTest, BandOffIsLitExactlyWhileTheBandIsOff)
{
    auto& bandOff = panel.getBandOffButton();
    ASSERT_EQ(bandOff.getButtonText(), "BAND OFF");
    const struct
    {
        int band;
        float on;
    } cases[] = {{0, 1.0f}, {0, 0.0f}, {7, 0.0f}, {7, 1.0f}};
    // Both states on two bands, so selecting a band must refresh the light at once, not at the
    // next sync.
    for (const auto& c : cases)
    {
        const auto id = KelvoEQAudioProcessor::bandID(c.band, "on");
        hostSet(id, c.on);
        panel.setSelectedBand(c.band);
        EXPECT_EQ(bandOff.getToggleState(), c.on < 0.5f) << id << " from the host";

        // A click turns the band over, and the light follows it.
        bandOff.triggerClick();
        deliverPendingMessages();
        EXPECT_EQ(value(id), 1.0f - c.on) << id << " clicked";
        // The light follows the click itself, and the sync afterwards must not flip it back.
        EXPECT_EQ(bandOff.getToggleState(), c.on > 0.5f) << id << " clicked";
        panel.timerCallback();
        EXPECT_EQ(bandOff.getToggleState(), c.on > 0.5f) << id << " after the sync";
        EXPECT_EQ(processor->undoManager.getUndoDescription(), "Change Band " + juce::String(c.band + 1) + " On");
    }
}

TEST_F(BandPanelTest, ShiftDragTurnsAKnobTenTimesFinerWithoutAJump)
{
    auto& knob = panel.getKnob(gainKnob);
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    const auto gainAfter = [&](std::initializer_list<std::pair<float, bool>> moves)
    {
        // Each run starts from 0 dB, set from outside and synced into the knob, so the runs can be
        // compared by their results alone.
        hostSet("b0_gain", 0.0f);
        panel.timerCallback();
        // Moves up by each distance in turn, with or without Shift.
        auto at = centre;
        knob.mouseDown(mouseEvent(knob, at));
        for (const auto& [distance, shift] : moves)
        {
            at = at.translated(0.0f, -distance);
            const auto mods = shift ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier |
                                                         juce::ModifierKeys::shiftModifier)
                                    : juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
            knob.mouseDrag(mouseEvent(knob, at, mods, 1, centre));
        }
        knob.mouseUp(mouseEvent(knob, at, {}, 1, centre));
        return value("b0_gain");
    };

    const float plain = gainAfter({{50.0f, false}});
    const float fine = gainAfter({{50.0f, true}});
    // Without Shift, 50 px covers 50 / fullRangePixels of the knob's 60 dB span.
    EXPECT_NEAR(plain, 60.0f * 50.0f / RotaryKnob::fullRangePixels, 0.02f);
    EXPECT_GT(fine, 0.0f);
    EXPECT_NEAR(fine, plain * RotaryKnob::fineFactor, 0.02f);
    // Shift pressed and let go in the middle of a drag changes the rate from there on, not the value.
    EXPECT_NEAR(gainAfter({{25.0f, false}, {50.0f, true}, {25.0f, false}}), plain + fine, 0.03f);
    EXPECT_NEAR(gainAfter({{50.0f, true}, {50.0f, false}}), fine + plain, 0.03f);
}

TEST_F(BandPanelTest, DoubleClickOrCtrlOrAltClickResetsAKnobAsOneStep)
{
    enum Gesture
    {
        doubleClickIt,
        ctrlClick,
        altClick
    };
    panel.setSelectedBand(5);
    const struct
    {
        int knob;
        const char* id;
        float moved;
        Gesture gesture;
        const char* step;
    } cases[] = {
        {gainKnob, "b5_gain", 9.0f, doubleClickIt, "Reset Band 6 Gain"},
        {freqKnob, "b5_freq", 5000.0f, ctrlClick, "Reset Band 6 Freq"},
        {qKnob, "b5_q", 8.0f, altClick, "Reset Band 6 Q"},
        {inGainKnob, "inGain", -6.0f, doubleClickIt, "Reset Input Gain"},
        {anaSpeedKnob, "anaSpeed", 0.9f, ctrlClick, "Reset Analyzer Speed"},
    };
    for (const auto& c : cases)
    {
        auto* parameter = processor->apvts.getParameter(c.id);
        // getDefaultValue is normalised, so it is turned into plain units before comparing.
        const float byDefault = parameter->convertFrom0to1(parameter->getDefaultValue());
        ASSERT_NE(c.moved, byDefault) << c.id;
        // The move is an undo step of its own, so the one undo after the reset must bring back the
        // moved value, not the default.
        ParameterEdit::setOnce(processor->apvts, processor->undoManager, "Move", c.id, c.moved);
        panel.timerCallback();

        auto& knob = panel.getKnob(c.knob);
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        HostGestureCounter host;
        processor->addListener(&host);
        if (c.gesture == doubleClickIt)
        {
            // As the framework delivers one: two presses and releases, then the double click.
            click(knob, centre);
            knob.mouseDown(mouseEvent(knob, centre, juce::ModifierKeys::leftButtonModifier, 2));
            knob.mouseUp(mouseEvent(knob, centre, {}, 2));
            doubleClick(knob, centre);
        }
        else
        {
            click(knob, centre, c.gesture == ctrlClick ? juce::ModifierKeys::ctrlModifier
                                                       : juce::ModifierKeys::altModifier);
        }
        processor->removeListener(&host);

        EXPECT_NEAR(value(c.id), byDefault, std::abs(byDefault) * 1.0e-5f + 1.0e-6f) << c.id;
        EXPECT_NEAR(knob.getValue(), byDefault, std::abs(byDefault) * 1.0e-5f + 1.0e-6f) << c.id;
        // The reset has to sit inside a host gesture, with nothing left open, the same as a drag.
        EXPECT_EQ(host.changesOutsideGesture, 0) << c.id;
        EXPECT_EQ(host.openGestures, 0) << c.id;
        EXPECT_EQ(processor->undoManager.getUndoDescription(), c.step);
        processor->undoManager.undo();
        EXPECT_FLOAT_EQ(value(c.id), c.moved) << c.id << ": one undo brings the value back";
    }
}
