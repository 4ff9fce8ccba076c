#pragma once

#include "presets/CurrentPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

/** Two complete parameter states to compare, A and B, one of them active.

    Switching stores the live parameters in the active slot and brings in the other one through the
    parameters themselves, as one undo step with change gestures, so the host records it and undo goes
    back to the slot (and the settings) that were active before. Replacing the whole state instead would
    wipe the undo history.

    Each slot keeps its own preset name and whether it was edited (CurrentPreset): a switch brings the
    incoming slot's name back with its settings, in the same undo step. Message thread only. */
class ABComparison
{
public:
    /** Both slots start as the current state, with A active. */
    ABComparison(juce::AudioProcessorValueTreeState& state, juce::UndoManager& undoManager,
                 CurrentPreset& currentPreset);
    ~ABComparison();

    bool isOnB() const noexcept { return onB; }
    /** "A" or "B", the text of the switch button. */
    juce::String activeSlotName() const { return onB ? "B" : "A"; }

    /** Stores the live state in the active slot and makes the other slot live and active ("A/B Switch"). */
    void switchSlot();

    /** Stores the live state (and its preset name) in both slots; the parameters do not change, so there
        is no undo step. */
    void copyToOther();

private:
    struct Slot
    {
        std::vector<float> values; // normalised, in the processor's parameter order
        CurrentPreset::Identity preset;
        bool edited = false;
    };
    class SwitchAction;

    Slot capture() const;

    juce::AudioProcessorValueTreeState& state;
    juce::UndoManager& undoManager;
    CurrentPreset& currentPreset;
    std::array<Slot, 2> slots;
    bool onB = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ABComparison)
    JUCE_DECLARE_NON_COPYABLE(ABComparison)
};
