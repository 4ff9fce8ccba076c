#include "gui/model/PresetBrowserModel.h"
#include "presets/FactoryPresetLibrary.h"

namespace PresetBrowserModel
{
std::vector<Entry> buildMenu(const std::vector<FactoryPresetEntry>& factory,
                             const juce::StringArray& userNames)
{
    using Kind = Entry::Kind;
    std::vector<Entry> menu{
        {Kind::item, kResetId, "Default (Init)"}, {Kind::separator, 0, {}}, {Kind::heading, 0, "FACTORY"}};

    // The library's order decides the grouping: a heading wherever the category changes.
    for (size_t i = 0; i < factory.size(); ++i)
    {
        if (i == 0 || factory[i].category != factory[i - 1].category)
            menu.push_back({Kind::heading, 0, factory[i].category});
        menu.push_back({Kind::item, (int)i + 1, factory[i].name});
    }

    if (!userNames.isEmpty())
    {
        menu.push_back({Kind::separator, 0, {}});
        menu.push_back({Kind::heading, 0, "USER"});
        for (int j = 0; j < userNames.size(); ++j)
            menu.push_back({Kind::item, kFirstUserId + j, userNames[j]});
    }

    menu.push_back({Kind::separator, 0, {}});
    menu.push_back({Kind::item, kResetId, "Reset to Default"});
    menu.push_back({Kind::item, kSaveId, "Save preset..."});
    menu.push_back({Kind::item, kLoadFileId, "Load preset file..."});
    if (!userNames.isEmpty())
        menu.push_back({Kind::item, kDeleteId, "Delete a user preset..."});
    return menu;
}

int step(int currentId, int delta, int factoryCount, int userCount)
{
    std::vector<int> cycle;
    for (int i = 1; i <= factoryCount; ++i)
        cycle.push_back(i);
    for (int j = 0; j < userCount; ++j)
        cycle.push_back(kFirstUserId + j);
    if (cycle.empty())
        return 0;

    const int n = (int)cycle.size();
    const auto found = std::find(cycle.begin(), cycle.end(), currentId);
    if (found == cycle.end())
        return cycle[delta < 1 ? (size_t)(n - 1) : 0];

    const int position = (int)(found - cycle.begin());
    return cycle[(size_t)(((position + delta) % n + n) % n)];
}

juce::uint64 stateFingerprint(juce::AudioProcessorValueTreeState& state)
{
    return (juce::uint64)state.copyState().toXmlString().hashCode64();
}

void DirtyMarker::presetLoaded(int id, juce::uint64 fingerprint)
{
    presetId = id;
    cleanFingerprint = fingerprint;
    shownDirty = false;
}

std::optional<bool> DirtyMarker::update(juce::uint64 fingerprint)
{
    if (presetId == 0)
        return std::nullopt;
    const bool dirty = fingerprint != cleanFingerprint;
    if (dirty == shownDirty)
        return std::nullopt;
    shownDirty = dirty;
    return dirty;
}

juce::String DirtyMarker::displayText(const juce::String& presetName, bool dirty)
{
    return dirty ? presetName + " " + juce::String::charToString((juce::juce_wchar)0x2022) : presetName;
}
} // namespace PresetBrowserModel
