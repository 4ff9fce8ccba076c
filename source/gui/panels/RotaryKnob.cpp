#include "gui/panels/RotaryKnob.h"

#include <cmath>
#include <utility>

RotaryKnob::RotaryKnob()
{
    setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    // Ctrl and Alt ask for the default here, so they must not also switch the drag to the framework's
    // velocity mode.
    setVelocityModeParameters(1.0, 1, 0.0, false);
}

juce::String RotaryKnob::withGestureHint(const juce::String& tooltip)
{
    const juce::String hint("Drag to turn, Shift-drag for fine steps; double-click or Ctrl/Alt-click for the "
                            "default; click the value to type one.");
    return tooltip.isEmpty() ? hint : tooltip + "\n" + hint;
}

int RotaryKnob::dragDistanceForRange() const
{
    const double interval = getInterval();
    if (!(interval > 0.0))
        return fullRangePixels;
    const double steps = std::round((getMaximum() - getMinimum()) / interval);
    if (steps < 1.0)
        return fullRangePixels;
    // A step is a distance on the screen, whatever the size the editor is drawn at; the framework
    // measures the drag in the knob's own units.
    const double scale = juce::jmax(0.01f, juce::Component::getApproximateScaleFactorForComponent(this));
    const double perStep = pixelsPerStep / scale;
    if (steps * perStep >= fullRangePixels)
        return fullRangePixels;
    return juce::jmax(1, juce::roundToInt(steps * perStep));
}

bool RotaryKnob::asksForDefault(const juce::MouseEvent& e)
{
    const auto mods = e.mods;
    return mods.isLeftButtonDown() && !mods.isPopupMenu() &&
           (mods.isCtrlDown() || mods.isCommandDown() || mods.isAltDown());
}

void RotaryKnob::resetToDefault()
{
    if (isEnabled() && onResetToDefault)
        onResetToDefault();
}

void RotaryKnob::mouseDown(const juce::MouseEvent& e)
{
    // A reset click is not the start of a drag: the framework never sees it, nor the moves and release
    // that follow it.
    resetClick = asksForDefault(e);
    if (resetClick)
    {
        resetToDefault();
        return;
    }
    setMouseDragSensitivity(dragDistanceForRange());
    pressPosition = lastPosition = e.position;
    travel = 0.0f;
    juce::Slider::mouseDown(e);
}

void RotaryKnob::mouseDrag(const juce::MouseEvent& e)
{
    if (resetClick)
        return;
    // The framework turns the knob by how far the pointer is from where it was pressed. It is shown a
    // pointer that has moved right by the travel so far, each move counted finer while Shift is held, so
    // pressing or letting go of Shift changes the rate from there on rather than the position.
    const auto move = e.position - lastPosition;
    lastPosition = e.position;
    travel += (move.x - move.y) * (e.mods.isShiftDown() ? fineFactor : 1.0f);
    juce::Slider::mouseDrag(e.withNewPosition(pressPosition.translated(travel, 0.0f)));
}

void RotaryKnob::mouseUp(const juce::MouseEvent& e)
{
    if (std::exchange(resetClick, false))
        return;
    juce::Slider::mouseUp(e);
}

void RotaryKnob::mouseDoubleClick(const juce::MouseEvent&)
{
    resetToDefault();
}
