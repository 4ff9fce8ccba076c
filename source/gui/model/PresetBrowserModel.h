#pragma once

#include <juce_core/juce_core.h>

#include <vector>

struct FactoryPresetEntry;

/** The preset menu's entries and ids, and previous/next over them, without the combo box. Factory presets
    are ids 1 ... factoryCount in library order, user presets 7000 + their index in the user list. */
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
        separator,
        subMenu
    };
    Kind kind = Kind::item;
    int id = 0;
    juce::String text;
    std::vector<Entry> children; // the items of a sub-menu
};

/** "Default (Init)"; the factory presets in one sub-menu per category, the categories in the order they
    first appear in the library and each holding its presets in library order, wherever in the library they
    stand; the user presets; then the actions ("Delete a user preset..." only when there are user presets).
 */
std::vector<Entry> buildMenu(const std::vector<FactoryPresetEntry>& factory,
                             const juce::StringArray& userNames);

/** The preset ids of a menu in the order it shows them (sub-menus in place): what previous and next step
    through. The resets and actions are not part of it. */
std::vector<int> presetCycle(const std::vector<Entry>& menu);

/** The id `delta` steps from `currentId` in the cycle, wrapping at both ends. From an id outside the
    cycle (none loaded yet, a reset, a file from elsewhere), forward starts at the first preset and back at
    the last. 0 when the cycle is empty. */
int step(int currentId, int delta, const std::vector<int>& cycle);
} // namespace PresetBrowserModel
