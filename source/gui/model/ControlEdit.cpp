#include "gui/model/ControlEdit.h"

juce::String ControlEdit::undoNameFor(const juce::String& parameterID) const
{
    if (auto* parameter = state.getParameter(parameterID))
        return "Change " + parameter->getName(64);
    return "Change " + parameterID;
}

void ControlEdit::dragStarted(const juce::String& parameterID)
{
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

void ControlEdit::dragEnded()
{
    drag.reset();
}
