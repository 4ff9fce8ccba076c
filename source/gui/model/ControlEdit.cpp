/*
 * Turns the panel's parameter writes into named undo steps: dragStarted opens one ParameterEdit
 * that every write goes into until dragEnded drops it; otherwise write goes through
 * ParameterEdit::setOnce, and a reset uses a short-lived edit of its own.
 */
#include "gui/model/ControlEdit.h"

juce::String ControlEdit::undoNameFor(const juce::String& parameterID) const
{
    if (auto* parameter = state.getParameter(parameterID))
        return "Change " + parameter->getName(64);
    return "Change " + parameterID;
}

void ControlEdit::dragStarted(const juce::String& parameterID)
{
    // Drops any drag still open first, so a new grab never adds to the previous knob's step.
    dragEnded();
    drag = std::make_unique<ParameterEdit>(state, undoManager, undoNameFor(parameterID));
    drag->touch(parameterID);
}

bool ControlEdit::write(const juce::String& parameterID, float plainValue)
{
    if (drag != nullptr)
        return drag->set(parameterID, plainValue);
    return ParameterEdit::setOnce(state, undoManager, undoNameFor(parameterID), parameterID, plainValue);
}

bool ControlEdit::resetToDefault(const juce::String& parameterID)
{
    dragEnded();
    auto* parameter = state.getParameter(parameterID);
    if (parameter == nullptr)
        return false;
    ParameterEdit edit(state, undoManager, "Reset " + parameter->getName(64));
    return edit.setNormalised(parameterID, parameter->getDefaultValue());
}

void ControlEdit::dragEnded()
{
    drag.reset();
}
