#include <gtest/gtest.h>

#include "../plugin/EditTestSupport.h"
#include "gui/model/LatencyReadout.h"
#include "gui/model/PresetBrowserModel.h"
#include "presets/FactoryPresetLibrary.h"

using namespace PresetBrowserModel;

TEST(PresetBrowserModel, StepsWrapOverFactoryThenUserPresets)
{
    const struct
    {
        int current, delta, factory, user, expected;
    } cases[] = {
        {1, -1, 60, 0, 60},   {60, 1, 60, 0, 1},       {0, 1, 60, 0, 1},     {0, -1, 60, 0, 60},
        {60, 1, 60, 2, 7000}, {7001, 1, 60, 2, 1},     {1, -1, 60, 2, 7001}, {7000, -1, 60, 2, 60},
        {8000, 1, 60, 2, 1},  {7005, -1, 60, 2, 7001}, {5, 0, 60, 0, 5},     {0, 1, 0, 0, 0},
        {0, 1, 0, 1, 7000},   {7000, 1, 0, 1, 7000},   {3, 125, 60, 0, 8},   {3, -125, 60, 0, 58},
    };
    for (const auto& c : cases)
        EXPECT_EQ(step(c.current, c.delta, c.factory, c.user), c.expected)
            << c.current << " " << c.delta << " " << c.factory << "+" << c.user;
}

TEST(PresetBrowserModel, MenuGroupsFactoryPresetsByCategoryAndListsUserPresets)
{
    const std::vector<FactoryPresetEntry> factory{
        {"One", "Vocals", {}}, {"Two", "Vocals", {}}, {"Three", "Drums", {}}, {"Four", "Vocals", {}}};
    const auto describe = [](const std::vector<Entry>& menu)
    {
        juce::StringArray lines;
        for (const auto& entry : menu)
            lines.add(entry.kind == Entry::Kind::separator ? juce::String("--")
                      : entry.kind == Entry::Kind::heading ? "[" + entry.text + "]"
                                                           : juce::String(entry.id) + " " + entry.text);
        return lines.joinIntoString("|");
    };

    EXPECT_EQ(
        describe(buildMenu(factory, {"Mine", "Yours"})),
        "8000 Default (Init)|--|[FACTORY]|[Vocals]|1 One|2 Two|[Drums]|3 Three|[Vocals]|4 Four|--|[USER]|"
        "7000 Mine|7001 Yours|--|8000 Reset to Default|9002 Save preset...|9001 Load preset file...|"
        "9003 Delete a user preset...");
    EXPECT_EQ(describe(buildMenu({}, {})), "8000 Default (Init)|--|[FACTORY]|--|8000 Reset to Default|9002 "
                                           "Save preset...|9001 Load preset file...");
}

TEST(PresetBrowserModel, DirtyMarkerFollowsTheStateAwayFromAndBackToTheLoadedPreset)
{
    EditFixtureState fixture;
    FactoryPresetLibrary library;
    DirtyMarker marker;
    auto& state = fixture.state;

    EXPECT_FALSE(marker.update(stateFingerprint(state)).has_value()); // nothing loaded: never dirty
    marker.presetLoaded(3, stateFingerprint(state));
    EXPECT_FALSE(marker.update(stateFingerprint(state)).has_value());

    const float gain = fixture.band(2, "gain");
    fixture.hostSetBand(2, "gain", 4.5f);
    EXPECT_EQ(marker.update(stateFingerprint(state)), std::optional<bool>(true));
    EXPECT_FALSE(marker.update(stateFingerprint(state)).has_value()); // shown already
    EXPECT_EQ(DirtyMarker::displayText("Vocal Clarity", true),
              juce::String(juce::CharPointer_UTF8("Vocal Clarity \xe2\x80\xa2")));

    fixture.hostSetBand(2, "gain", gain);
    EXPECT_EQ(marker.update(stateFingerprint(state)), std::optional<bool>(false));
    EXPECT_EQ(DirtyMarker::displayText("Vocal Clarity", false), "Vocal Clarity");
    EXPECT_EQ(marker.currentPresetId(), 3);
}

TEST(LatencyReadout, EveryModeAndFactor)
{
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
