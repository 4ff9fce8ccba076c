#include "plugin/ParameterEdit.h"

#include <algorithm>
#include <cmath>

ParameterEdit::ParameterEdit(juce::AudioProcessorValueTreeState& stateToEdit, juce::UndoManager& undo,
                             const juce::String& undoName)
    : state(stateToEdit), undoManager(undo), name(undoName)
{
    // Whatever is still pending belongs to something earlier: give it its own step, not ours.
    undoManager.beginNewTransaction();
    flushPendingChanges(state);
    undoManager.beginNewTransaction(name);
}

ParameterEdit::~ParameterEdit()
{
    end();
}

void ParameterEdit::flushPendingChanges(juce::AudioProcessorValueTreeState& stateToFlush)
{
    // Copying the state is the tree's public way of flushing parameter values into it.
    stateToFlush.copyState();
}

juce::RangedAudioParameter* ParameterEdit::begin(const juce::String& parameterID)
{
    if (!open)
        return nullptr;

    auto* parameter = state.getParameter(parameterID);
    if (parameter == nullptr)
        return nullptr;

    if (std::find(touched.begin(), touched.end(), parameter) == touched.end())
    {
        touched.push_back(parameter);
        parameter->beginChangeGesture();
    }
    return parameter;
}

bool ParameterEdit::touch(const juce::String& parameterID)
{
    return begin(parameterID) != nullptr;
}

bool ParameterEdit::set(const juce::String& parameterID, float plainValue)
{
    if (!std::isfinite(plainValue))
        return false;
    auto* parameter = state.getParameter(parameterID);
    if (parameter == nullptr)
        return false;
    return setNormalised(parameterID, parameter->convertTo0to1(plainValue));
}

bool ParameterEdit::setNormalised(const juce::String& parameterID, float normalisedValue)
{
    if (!std::isfinite(normalisedValue))
        return false;

    auto* parameter = begin(parameterID);
    if (parameter == nullptr)
        return false;

    const float value = juce::jlimit(0.0f, 1.0f, normalisedValue);
    if (parameter->getValue() != value)
        parameter->setValueNotifyingHost(value);
    return true;
}

void ParameterEdit::end()
{
    if (!open)
        return;
    open = false;

    flushPendingChanges(state);
    for (auto* parameter : touched)
        parameter->endChangeGesture();
    touched.clear();

    // Whatever comes next starts a step of its own.
    undoManager.beginNewTransaction();
}

bool ParameterEdit::setOnce(juce::AudioProcessorValueTreeState& stateToEdit, juce::UndoManager& undo,
                            const juce::String& undoName, const juce::String& parameterID, float plainValue)
{
    ParameterEdit edit(stateToEdit, undo, undoName);
    return edit.set(parameterID, plainValue);
}
