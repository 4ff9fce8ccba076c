#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The preset the parameters stand on, as the preset box names it: the preset last loaded, saved, reset
    to or brought back by an A/B switch, and whether the parameters have moved away from it since.

    The processor keeps one beside its undo history rather than the editor, because undo outlives the
    editor: a load, a reset and an A/B switch change the name inside their own undo step, so undoing one
    brings the earlier name back with the earlier settings, whenever the editor is open. Saving renames
    without a step, since it changes no setting. A tool that loads a preset without the editor (the
    render tool's screenshot) can name it too.

    The name is not part of the saved state, and a state restored by the host (a project, a host's own
    preset) may hold anything, so it forgets the name. Message thread only, except stateRestored(). */
class CurrentPreset
{
public:
    /** What "Default (Init)" and "Reset to Default" leave the box showing. */
    static constexpr const char* initName = "Default (Init)";

    struct Identity
    {
        juce::String name;     // empty: nothing named
        int factoryIndex = -1; // the library index of a factory preset
        juce::File file;       // the file of a user preset or of a preset loaded from a file
        // The parameters as the preset left them (fingerprint()): the preset is edited while they differ.
        juce::uint64 cleanFingerprint = 0;

        bool operator==(const Identity& other) const;
        bool operator!=(const Identity& other) const { return !(*this == other); }
    };

    CurrentPreset(juce::AudioProcessorValueTreeState& state, juce::UndoManager& undoManager);
    ~CurrentPreset();

    /** A fingerprint of every parameter value (and anything else in the tree). */
    static juce::uint64 fingerprint(juce::AudioProcessorValueTreeState& state);

    /** `identity` as the name of the parameters as they stand now, so not edited. */
    Identity standingNow(Identity identity) const;

    /** Makes `identity` the current one; with recordUndo, as part of the undo step being recorded (the
        caller's ParameterEdit), otherwise outside the history. */
    void set(const Identity& identity, bool recordUndo);

    /** The current identity; an empty one after a restored state. */
    const Identity& get() const noexcept;

    /** Whether the parameters differ from the named preset's; false when nothing is named. */
    bool isEdited() const;

    /** The name, followed by " •" when edited; empty when nothing is named. */
    juce::String displayText() const;
    static juce::String displayText(const juce::String& name, bool edited);

    /** The host restored a state: forget the name. Any thread. */
    void stateRestored() noexcept { ++restoredStates; }

private:
    class Change;
    void apply(const Identity& identity);

    juce::AudioProcessorValueTreeState& state;
    juce::UndoManager& undoManager;
    Identity current;
    std::atomic<int> restoredStates{0};
    int restoredStatesWhenSet = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE(CurrentPreset)
    JUCE_DECLARE_NON_COPYABLE(CurrentPreset)
};
