#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** One user action on the parameters: a single named undo step, and a change gesture around every
    parameter it writes, so a host in touch or latch mode records the action like a knob movement.

    The parameter tree records a parameter change in the undo history only when it copies the new value
    into its value tree (on its timer, or when the state is copied). The edit therefore flushes pending
    changes into an unnamed step of their own before it starts, and flushes its own changes before it
    ends, so its step holds exactly its own writes; it then opens a fresh step, so later changes (host
    automation, another action) never join it.

    Live from the first write to end() or destruction; message thread only. */
class ParameterEdit
{
public:
    ParameterEdit(juce::AudioProcessorValueTreeState& state, juce::UndoManager& undoManager,
                  const juce::String& undoName);
    ~ParameterEdit();

    /** Writes a plain value (Hz, dB, choice index, 0/1), limited to the parameter's range. Begins the
        parameter's gesture on its first touch; writes nothing when the value would not change. False when
        the parameter does not exist or the value is not a number. */
    bool set(const juce::String& parameterID, float plainValue);

    /** The same with a normalised value, limited to [0, 1]. */
    bool setNormalised(const juce::String& parameterID, float normalisedValue);

    /** Begins the parameter's gesture without writing (a knob grabbed but not yet moved). */
    bool touch(const juce::String& parameterID);

    /** Ends every gesture and closes the undo step. Further writes are ignored. */
    void end();

    bool isOpen() const noexcept { return open; }
    const juce::String& getName() const noexcept { return name; }

    /** One write as a complete action. */
    static bool setOnce(juce::AudioProcessorValueTreeState& state, juce::UndoManager& undoManager,
                        const juce::String& undoName, const juce::String& parameterID, float plainValue);

    /** Records every parameter change not yet in the value tree into the undo history. */
    static void flushPendingChanges(juce::AudioProcessorValueTreeState& state);

private:
    juce::RangedAudioParameter* begin(const juce::String& parameterID);

    juce::AudioProcessorValueTreeState& state;
    juce::UndoManager& undoManager;
    juce::String name;
    std::vector<juce::RangedAudioParameter*> touched;
    bool open = true;

    JUCE_DECLARE_NON_COPYABLE(ParameterEdit)
};
