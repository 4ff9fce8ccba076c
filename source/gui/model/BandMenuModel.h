#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The entries of a band's context menu, built from the band's current settings, without any component:
    the graph turns them into a popup menu and hands the chosen id back to GraphInteraction.

    A band is on or off ("on"); off is what a band no one uses is, so an off band has no node to open the
    menu on. Switching a band off from the menu is therefore one entry, "Delete (disable)": a separate
    "bypass" would do the same and could never be undone from the menu. Stored states keep their meaning;
    the band panel's switch and undo bring a band back. */
namespace BandMenuModel
{
enum Id
{
    kReset = 1,
    kToggleDynamic = 2,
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
    bool dynamic = false, solo = false, externalTrigger = false;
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
