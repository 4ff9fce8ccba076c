/*
 * Checks the preset browser and latency read-out models that the top bar draws from, with no
 * component involved. The describe helper flattens a built menu into one string, so a whole menu
 * tree can be compared in a single expectation. step is tested on hand-made cycles and on the
 * cycle presetCycle reads from a built menu, so previous and next follow menu order rather than id
 * order. The factory library test builds the real menu and checks category order, the preset total
 * and sub-menu length. LatencyReadout::describe is checked for its text and warm flag over every
 * mode and oversampling factor.
 */
#include <gtest/gtest.h>

#include "gui/model/LatencyReadout.h"
#include "gui/model/PresetBrowserModel.h"
#include "presets/FactoryPresetLibrary.h"

using namespace PresetBrowserModel;

namespace
{
/** A menu as one line: "--" a separator, "[x]" a heading, "x{...}" a sub-menu, "id text" an item. */
juce::String describe(const std::vector<Entry>& menu)
{
    // Each entry becomes one piece and the pieces are joined with "|". A sub-menu recurses into
    // its children, so nesting shows as braces, for example Vocals{1 One|2 Two|4 Four}.
    juce::StringArray lines;
    for (const auto& entry : menu)
        lines.add(entry.kind == Entry::Kind::separator ? juce::String("--")
                  : entry.kind == Entry::Kind::heading ? "[" + entry.text + "]"
                  : entry.kind == Entry::Kind::subMenu ? entry.text + "{" + describe(entry.children) + "}"
                                                       : juce::String(entry.id) + " " + entry.text);
    return lines.joinIntoString("|");
}
} // namespace

TEST(PresetBrowserModel, StepsWrapOverTheCycle)
{
    // withUser is not sorted, so the cases show that step follows cycle order, not id order: going
    // forward from 3 gives 2.
    const std::vector<int> factoryOnly{1, 2, 3, 4}, withUser{1, 3, 2, 7000, 7001}, none{}, userOnly{7000};
    // An id that is not in the cycle (0, 8000, 7005) steps to the first entry going forward and to
    // the last going back. An empty cycle returns the current id, and a one-entry cycle returns
    // that entry. Large deltas wrap: 3 sits at index 2 of factoryOnly, 2 + 125 = 127 and 127 mod 4
    // = 3, giving 4; 2 - 125 = -123, which wraps to index 1, giving 2.
    const struct
    {
        int current, delta;
        const std::vector<int>& cycle;
        int expected;
    } cases[] = {
        {1, -1, factoryOnly, 4},   {4, 1, factoryOnly, 1},  {0, 1, factoryOnly, 1},  {0, -1, factoryOnly, 4},
        {3, 1, withUser, 2},       {2, 1, withUser, 7000},  {7001, 1, withUser, 1},  {1, -1, withUser, 7001},
        {8000, 1, withUser, 1},    {7005, -1, withUser, 7001}, {3, 0, factoryOnly, 3}, {0, 1, none, 0},
        {0, 1, userOnly, 7000},    {7000, 1, userOnly, 7000}, {3, 125, factoryOnly, 4}, {3, -125, factoryOnly, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(step(c.current, c.delta, c.cycle), c.expected) << c.current << " " << c.delta;
}

TEST(PresetBrowserModel, MenuGroupsEachCategoryInOneSubMenuAndListsUserPresets)
{
    const std::vector<FactoryPresetEntry> factory{
        {"One", "Vocals", {}}, {"Two", "Vocals", {}}, {"Three", "Drums", {}}, {"Four", "Vocals", {}}};

    // Factory ids are the list index plus one, so Four keeps id 4 although it is grouped after
    // Two. Categories appear in the order they are first seen, and user presets take ids from 7000
    // in the order given. Default (Init) and Reset to Default both carry 8000.
    const auto menu = buildMenu(factory, {"Mine", "Yours"});
    EXPECT_EQ(describe(menu),
              "8000 Default (Init)|--|[FACTORY]|Vocals{1 One|2 Two|4 Four}|Drums{3 Three}|--|[USER]|"
              "7000 Mine|7001 Yours|--|8000 Reset to Default|9002 Save preset...|9001 Load preset file...|"
              "9003 Delete a user preset...");
    // Previous and next go through the presets as the menu shows them.
    EXPECT_EQ(presetCycle(menu), (std::vector<int>{1, 2, 4, 3, 7000, 7001}));
    // With no user presets, both the USER heading and the delete item are left out.
    EXPECT_EQ(describe(buildMenu({}, {})), "8000 Default (Init)|--|[FACTORY]|--|8000 Reset to Default|9002 "
                                           "Save preset...|9001 Load preset file...");
}

TEST(PresetBrowserModel, TheFactoryLibraryNeedsNoScrolling)
{
    // The real factory library is used, so adding or recategorising a factory preset changes the
    // expected category list, the total and the Genre contents below.
    const FactoryPresetLibrary library;
    std::vector<FactoryPresetEntry> factory;
    for (int i = 0; i < library.size(); ++i)
        factory.push_back(library.entry(i));
    const auto menu = buildMenu(factory, {});

    juce::StringArray categories;
    size_t presets = 0, longest = 0;
    const Entry* genre = nullptr;
    for (const auto& entry : menu)
        if (entry.kind == Entry::Kind::subMenu)
        {
            categories.add(entry.text);
            presets += entry.children.size();
            longest = std::max(longest, entry.children.size());
            if (entry.text == "Genre")
                genre = &entry;
        }
    EXPECT_EQ(categories.joinIntoString("|"), "Vocal|Drums|Bass|Synth|Master|Problem Solver|Genre|Quick Start|"
                                              "KELVO Signature|Mid-Side|Instrument|Dialogue|Sound Design");
    EXPECT_EQ(presets, 60u);
    // No sub-menu may hold more than nine presets.
    EXPECT_LE(longest, 9u);
    ASSERT_NE(genre, nullptr);
    EXPECT_EQ(describe(genre->children), "28 UK Bass Drop|29 House Master Bus|30 EDM Festival Ready|"
                                         "51 Tech House Pump Prep|52 DnB Low End Discipline|53 UK Bass Weight|"
                                         "54 Hip Hop Vocal Seat|55 Pop Sheen|56 Rock Bus Glue Cut");
    // After the last of the first "Genre" run comes the first of the second, as in the menu.
    EXPECT_EQ(step(30, 1, presetCycle(menu)), 51);
    // After 56 the cycle goes to 31. Because the cycle follows the menu, 31 opens the sub-menu
    // after Genre, even though its id falls between Genre's two runs.
    EXPECT_EQ(step(56, 1, presetCycle(menu)), 31);
}

TEST(LatencyReadout, EveryModeAndFactor)
{
    // Mode 0 has no prefix, 1 shows NAT and 2 shows LIN. Milliseconds are samples / rate x 1000 to
    // one decimal: 256 / 44100 x 1000 = 5.805, shown as 5.8, and 2048 / 96000 x 1000 = 21.33,
    // shown as 21.3. Mode 0 with no latency shows a bare "0 ms", and a rate of 0 gives "0.0 ms".
    // Factor 2 adds "  2x". Factors 4 and 8 add "  Nx CPU!" and set warm, as every LIN case does.
    const struct
    {
        int mode, samples;
        double rate;
        int factor;
        const char* text;
        bool warm;
    } cases[] = {
        {0, 0, 48000.0, 1, "0 ms", false},
        {0, 0, 48000.0, 2, "0 ms  2x", false},
        {0, 0, 48000.0, 4, "0 ms  4x CPU!", true},
        {0, 0, 48000.0, 8, "0 ms  8x CPU!", true},
        {0, 48, 48000.0, 2, "1.0 ms  2x", false}, // the oversampler's own delay
        {0, 512, 48000.0, 1, "10.7 ms", false},   // Phase Fix
        {1, 256, 48000.0, 1, "NAT 5.3 ms", false},
        {1, 256, 44100.0, 2, "NAT 5.8 ms  2x", false},
        {1, 256, 48000.0, 4, "NAT 5.3 ms  4x CPU!", true},
        {1, 256, 48000.0, 8, "NAT 5.3 ms  8x CPU!", true},
        {2, 2048, 48000.0, 1, "LIN 42.7 ms", true},
        {2, 2048, 48000.0, 2, "LIN 42.7 ms  2x", true},
        {2, 4096, 48000.0, 4, "LIN 85.3 ms  4x CPU!", true},
        {2, 2048, 96000.0, 8, "LIN 21.3 ms  8x CPU!", true},
        {2, 2048, 0.0, 1, "LIN 0.0 ms", true},
    };
    for (const auto& c : cases)
    {
        const auto readout = LatencyReadout::describe(c.mode, c.samples, c.rate, c.factor);
        EXPECT_EQ(readout.text, juce::String(c.text));
        EXPECT_EQ(readout.warm, c.warm) << c.text;
    }
}
