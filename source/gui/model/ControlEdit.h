#pragma once

#include "plugin/ParameterEdit.h"

#include <memory>

/** The writes of the editor's panel controls as undo steps: a knob drag is one step from grab to release;
    a typed value, a wheel turn, a box choice, a reset to the default or a click outside a drag is a step
    of its own.
    Every write sits inside the parameter's change gesture. Message thread only. */
class ControlEdit
{
public:
    ControlEdit(juce::AudioProcessorValueTreeState& stateToEdit, juce::UndoManager& undo)
        : state(stateToEdit), undoManager(undo)
    {
    }

    /** A knob was grabbed: its gesture begins now, its step when it first moves. */
    void dragStarted(const juce::String& parameterID);
    /** Writes a plain value: into the open drag, or as a step of its own. */
    bool write(const juce::String& parameterID, float plainValue);
    /** Sets the parameter to its default as a step of its own ("Reset " and its name); ends any drag. */
    bool resetToDefault(const juce::String& parameterID);
    void dragEnded();

    /** While true the panel's sync leaves the knobs alone, so a dragged knob never jumps. */
    bool isDragging() const noexcept { return drag != nullptr; }

    /** "Change " and the parameter's name, e.g. "Change Band 3 Freq". */
    juce::String undoNameFor(const juce::String& parameterID) const;

private:
    juce::AudioProcessorValueTreeState& state;
    juce::UndoManager& undoManager;
    std::unique_ptr<ParameterEdit> drag;
};
