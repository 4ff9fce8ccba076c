#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

struct FactoryPresetEntry;

/** The preset menu's entries and ids, previous/next over them, and the unsaved-changes marker, without
    the combo box. Factory presets are ids 1 ... factoryCount in library order, user presets 7000 + their
    index in the user list. */
namespace PresetBrowserModel
{
inline constexpr int kFirstUserId = 7000;
inline constexpr int kResetId = 8000;
inline constexpr int kLoadFileId = 9001;
inline constexpr int kSaveId = 9002;
inline constexpr int kDeleteId = 9003;

struct Entry
{
    enum class Kind
    {
        item,
        heading,
        separator
    };
    Kind kind = Kind::item;
    int id = 0;
    juce::String text;
};

/** "Default (Init)", the factory presets under their category headings, the user presets, then the actions
    ("Delete a user preset..." only when there are user presets). */
std::vector<Entry> buildMenu(const std::vector<FactoryPresetEntry>& factory,
                             const juce::StringArray& userNames);

/** The id `delta` steps from `currentId` in the cycle of factory then user presets, wrapping at both ends.
    From an id outside the cycle (none loaded yet, a reset), forward starts at the first preset and back at
    the last. 0 when there are no presets. */
int step(int currentId, int delta, int factoryCount, int userCount);

/** A fingerprint of every parameter value, to tell whether anything changed since a preset was loaded. */
juce::uint64 stateFingerprint(juce::AudioProcessorValueTreeState& state);

/** Whether the state has moved away from the preset loaded last, and the combo text that shows it. */
class DirtyMarker
{
public:
    /** A preset was just loaded from the menu; its state is the clean one. */
    void presetLoaded(int id, juce::uint64 fingerprint);

    int currentPresetId() const noexcept { return presetId; }
    bool isShownDirty() const noexcept { return shownDirty; }

    /** The new dirty state when it differs from what is shown; nothing when no preset is loaded or the
        display is up to date. */
    std::optional<bool> update(juce::uint64 fingerprint);

    /** The preset's name, followed by " •" when dirty. */
    static juce::String displayText(const juce::String& presetName, bool dirty);

private:
    int presetId = 0;
    juce::uint64 cleanFingerprint = 0;
    bool shownDirty = false;
};
} // namespace PresetBrowserModel
