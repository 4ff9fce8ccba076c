#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The entries of a band's context menu, built from the band's current settings, without any component:
    the graph turns them into a popup menu and hands the chosen id back to GraphInteraction. */
namespace BandMenuModel
{
enum Id
{
    kReset = 1,
    kToggleDynamic = 2,
    kToggleEnabled = 3,
    kDelete = 4,
    kToggleSolo = 5,
    kToggleTrigger = 6,
    kFirstType = 100,
    kFirstSlope = 200,
    kFirstChannel = 300
};

struct BandSettings
{
    int type = 0, slopeIndex = 1, channel = 0;
    bool dynamic = false, enabled = true, solo = false, externalTrigger = false;
};

struct Entry
{
    int id = 0; // 0: a separator
    juce::String text;
    juce::String submenu; // empty: the top level
    bool ticked = false;
    bool enabled = true;
};

std::vector<Entry> build(const BandSettings& band);

/** The undo step's name for choosing `id` on a band with these settings; empty for unknown ids. */
juce::String actionName(int id, const BandSettings& band);
} // namespace BandMenuModel
