#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

/** Two complete parameter states to compare, A and B, one of them active.

    Switching stores the live parameters in the active slot and brings in the other one through the
    parameters themselves, as one undo step with change gestures, so the host records it and undo goes
    back to the slot (and the settings) that were active before. Replacing the whole state instead would
    wipe the undo history. Message thread only. */
class ABComparison
{
public:
    /** Both slots start as the current state, with A active. */
    ABComparison(juce::AudioProcessorValueTreeState& state, juce::UndoManager& undoManager);
    ~ABComparison();

    bool isOnB() const noexcept { return onB; }
    /** "A" or "B", the text of the switch button. */
    juce::String activeSlotName() const { return onB ? "B" : "A"; }

    /** Stores the live state in the active slot and makes the other slot live and active ("A/B Switch"). */
    void switchSlot();

    /** Stores the live state in both slots; the parameters do not change, so there is no undo step. */
    void copyToOther();

private:
    using Values = std::vector<float>; // normalised, in the processor's parameter order
    class SwitchAction;

    Values capture() const;

    juce::AudioProcessorValueTreeState& state;
    juce::UndoManager& undoManager;
    std::array<Values, 2> slots;
    bool onB = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ABComparison)
    JUCE_DECLARE_NON_COPYABLE(ABComparison)
};
