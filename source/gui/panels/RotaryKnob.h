#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A rotary knob with the editor's mouse gestures on top of the framework's slider.

    A drag up or to the right turns it up. Shift held while dragging turns it ten times finer, and can be
    pressed or let go in the middle of a drag without the knob jumping. A double click, or a click with
    Ctrl or Alt held, asks for the default through onResetToDefault (the owner knows which parameter the
    knob stands for and makes the reset an undo step of its own). A knob with only a few steps moves one
    step per `pixelsPerStep` screen pixels of drag at any editor size, so a short drag reaches the next
    step instead of the steps being spread over the framework's whole drag distance. The wheel and typed
    values are the framework's. */
class RotaryKnob : public juce::Slider
{
public:
    /** How much of a plain drag a Shift-drag moves. */
    static constexpr float fineFactor = 0.1f;
    /** Drag distance for the whole range of a continuous knob (the framework's own default). */
    static constexpr int fullRangePixels = 250;
    /** Drag distance per step of a knob with few steps, in screen pixels: a step is reached after half
        of it, the next after one and a half. */
    static constexpr int pixelsPerStep = 30;

    RotaryKnob();

    /** A double click or a Ctrl- or Alt-click: the owner sets the knob's parameter to its default. */
    std::function<void()> onResetToDefault;

    /** A knob's tooltip followed by a line that tells how to use the gestures above and how to type a
        value (by clicking the value under the knob). */
    static juce::String withGestureHint(const juce::String& tooltip);

    /** The drag distance for the whole range in the knob's own units: fullRangePixels, or less for a
        knob whose steps would each take more than pixelsPerStep on the screen. */
    int dragDistanceForRange() const;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;

private:
    static bool asksForDefault(const juce::MouseEvent&);
    void resetToDefault();

    juce::Point<float> pressPosition, lastPosition;
    float travel = 0.0f;
    bool resetClick = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RotaryKnob)
};
