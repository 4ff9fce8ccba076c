/*
 * Builds the preset menu as a tree of entries and derives from it the order that previous and next
 * walk through. buildMenu fixes every id. presetCycle flattens the tree in display order, keeping
 * only preset ids below kResetId, and step moves within that flat list. Stepping follows what the
 * user sees only when the cycle comes from the same menu that is shown.
 */
#include "gui/model/PresetBrowserModel.h"
#include "presets/CurrentPreset.h"
#include "presets/FactoryPresetLibrary.h"

#include <algorithm>

namespace PresetBrowserModel
{
std::vector<Entry> buildMenu(const std::vector<FactoryPresetEntry>& factory,
                             const juce::StringArray& userNames)
{
    using Kind = Entry::Kind;
    // The init entry shares kResetId with "Reset to Default" at the end, so presetCycle leaves
    // both out of the cycle.
    std::vector<Entry> menu{{Kind::item, kResetId, CurrentPreset::initName, {}},
                            {Kind::separator, 0, {}, {}},
                            {Kind::heading, 0, "FACTORY", {}}};

    // One sub-menu per category, even where the library lists a category in more than one run.
    const size_t firstCategory = menu.size();
    for (size_t i = 0; i < factory.size(); ++i)
    {
        const auto& category = factory[i].category;
        // Searching from firstCategory compares only the sub-menus, so a category named "FACTORY"
        // does not match the heading.
        auto found = std::find_if(menu.begin() + (std::ptrdiff_t)firstCategory, menu.end(),
                                  [&category](const Entry& entry) { return entry.text == category; });
        if (found == menu.end())
            found = menu.insert(menu.end(), {Kind::subMenu, 0, category, {}});
        // The id is the library index plus one, whichever sub-menu the preset lands in: the third
        // library entry gets id 3.
        found->children.push_back({Kind::item, (int)i + 1, factory[i].name, {}});
    }

    if (!userNames.isEmpty())
    {
        menu.push_back({Kind::separator, 0, {}, {}});
        menu.push_back({Kind::heading, 0, "USER", {}});
        for (int j = 0; j < userNames.size(); ++j)
            menu.push_back({Kind::item, kFirstUserId + j, userNames[j], {}});
    }

    menu.push_back({Kind::separator, 0, {}, {}});
    menu.push_back({Kind::item, kResetId, "Reset to Default", {}});
    menu.push_back({Kind::item, kSaveId, "Save preset...", {}});
    menu.push_back({Kind::item, kLoadFileId, "Load preset file...", {}});
    if (!userNames.isEmpty())
        menu.push_back({Kind::item, kDeleteId, "Delete a user preset...", {}});
    return menu;
}

std::vector<int> presetCycle(const std::vector<Entry>& menu)
{
    std::vector<int> cycle;
    for (const auto& entry : menu)
    {
        if (entry.kind == Entry::Kind::subMenu)
        {
            // Recursing in place keeps the cycle in display order, so factory ids come out grouped
            // by category rather than in numeric order.
            const auto inside = presetCycle(entry.children);
            cycle.insert(cycle.end(), inside.begin(), inside.end());
        }
        else if (entry.kind == Entry::Kind::item && entry.id >= 1 && entry.id < kResetId)
            cycle.push_back(entry.id);
    }
    return cycle;
}

int step(int currentId, int delta, const std::vector<int>& cycle)
{
    if (cycle.empty())
        return 0;

    const int n = (int)cycle.size();
    const auto found = std::find(cycle.begin(), cycle.end(), currentId);
    if (found == cycle.end())
        return cycle[delta < 1 ? (size_t)(n - 1) : 0];

    const int position = (int)(found - cycle.begin());
    // Adding n before the second modulo keeps negative sums in range: with n = 5, position 0 and
    // delta -1 give (-1 % 5 + 5) % 5 = 4, the last preset.
    return cycle[(size_t)(((position + delta) % n + n) % n)];
}
} // namespace PresetBrowserModel
