#include <gtest/gtest.h>

#include "../plugin/EditTestSupport.h"
#include "presets/FactoryPresetLibrary.h"
#include "plugin/ParameterEdit.h"
#include "presets/PresetActions.h"
#include "presets/PresetManager.h"

#include <functional>

namespace
{
class PresetActionsTest : public ::testing::Test, public EditFixtureState
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kelvo-preset-actions-" + juce::Uuid().toString());
        ASSERT_TRUE(folder.createDirectory());
        // Something a preset load or a reset changes everywhere.
        for (int b = 0; b < kNumBands; ++b)
        {
            hostSetBand(b, "on", 1.0f);
            hostSetBand(b, "gain", -4.0f);
            hostSetBand(b, "q", 3.0f);
            hostSetBand(b, "solo", b == 5 ? 1.0f : 0.0f);
        }
        hostSet("inGain", 5.0f);
        hostSet("anaSpeed", 0.9f);
        clearHistory();
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
    PresetManager presets{state};
    PresetActions actions{state, undo, presets, processor.currentPreset};
    FactoryPresetLibrary library;
};
} // namespace

TEST_F(PresetActionsTest, UndoOfAPresetLoadRestoresEveryParameterAndRedoReappliesIt)
{
    ParameterEdit::setOnce(state, undo, "Earlier", "outGain", 3.0f);
    const auto before = snapshot();

    HostGestureCounter host;
    processor.addListener(&host);
    ASSERT_TRUE(actions.loadDocument(library.document(0), {library.entry(0).name, 0, {}}).wasOk());
    processor.removeListener(&host);
    const auto loaded = snapshot();
    ASSERT_FALSE(sameValues(loaded, before));
    EXPECT_EQ(host.changesOutsideGesture, 0);
    EXPECT_EQ(undo.getUndoDescription(), "Load Factory Preset");
    EXPECT_EQ(processor.currentPreset.displayText(), "Vocal Clarity");

    ASSERT_TRUE(undo.undo());
    state.copyState();
    EXPECT_TRUE(sameValues(snapshot(), before));
    EXPECT_FLOAT_EQ(value("outGain"), 3.0f); // the earlier action is a step of its own
    EXPECT_EQ(processor.currentPreset.displayText(), ""); // and the name went with the load

    ASSERT_TRUE(undo.redo());
    state.copyState();
    EXPECT_TRUE(sameValues(snapshot(), loaded));
    EXPECT_EQ(processor.currentPreset.displayText(), "Vocal Clarity");
}

TEST_F(PresetActionsTest, ResetToDefaultIsOneStepThatKeepsShapesAndTypes)
{
    hostSetBand(0, "type", 3.0f);
    hostSetBand(7, "freq", 777.0f);
    hostSet("anaTilt", 0.0f);
    clearHistory();
    const auto before = snapshot();

    actions.resetToDefault();
    EXPECT_EQ(undo.getUndoDescriptions(), juce::StringArray{"Reset to Default"});
    EXPECT_EQ(processor.currentPreset.displayText(), "Default (Init)");
    for (int b = 0; b < kNumBands; ++b)
    {
        EXPECT_FLOAT_EQ(band(b, "on"), 0.0f) << b;
        EXPECT_FLOAT_EQ(band(b, "gain"), 0.0f) << b;
        EXPECT_NEAR(band(b, "q"), 0.707f, 1e-6f) << b;
        EXPECT_FLOAT_EQ(band(b, "solo"), 0.0f) << b;
    }
    EXPECT_FLOAT_EQ(band(0, "type"), 3.0f);
    EXPECT_NEAR(band(7, "freq"), 777.0f, 1e-3f);
    EXPECT_FLOAT_EQ(value("anaTilt"), 0.0f);
    EXPECT_FLOAT_EQ(value("inGain"), 0.0f);
    EXPECT_NEAR(value("anaSpeed"), 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(value("pfMode"), 1.0f);

    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(sameValues(snapshot(), before));
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(PresetActionsTest, AFileThatCannotBeLoadedChangesNothingAndSaysWhy)
{
    const auto withBytes = [this](const char* name, const juce::MemoryBlock& bytes)
    {
        auto file = folder.getChildFile(name);
        if (bytes.isEmpty())
            file.create(); // replacing with no data would delete the file
        else
            file.replaceWithData(bytes.getData(), bytes.getSize());
        return file;
    };
    const auto withText = [&](const char* name, const char* text)
    { return withBytes(name, juce::MemoryBlock(text, std::strlen(text))); };

    const struct
    {
        juce::File file;
        const char* reason;
    } cases[] = {
        {folder.getChildFile("missing.json"), "does not exist"},
        {juce::File(), "No preset file"},
        {folder, "is a folder"},
        {withText("empty.json", ""), "JSON object"},
        {withText("prose.json", "not a preset"), "JSON object"},
        {withText("array.json", "[1, 2]"), "JSON object"},
        {withText("cut.json", "{\"bands\": [{\"i\": 1,"), "JSON object"},
        {withText("other.json", "{\"name\": \"package\", \"version\": \"1.0\"}"),
         "neither global settings nor bands"},
        {withBytes("binary.json", juce::MemoryBlock("\xff\xfe\x00\x01\x80", 5)), "JSON object"},
    };

    const auto before = snapshot();
    for (const auto& c : cases)
    {
        const auto result = actions.loadFile(c.file);
        EXPECT_TRUE(result.failed()) << c.file.getFullPathName();
        EXPECT_TRUE(result.getErrorMessage().contains(c.reason)) << result.getErrorMessage();
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(undo.canUndo());

    const auto good =
        withText("good.json", R"({"global": {"inGain": -2}, "bands": [{"i": 4, "freq": 440}]})");
    ASSERT_TRUE(actions.loadFile(good, "Load User Preset").wasOk());
    EXPECT_FLOAT_EQ(value("inGain"), -2.0f);
    EXPECT_FLOAT_EQ(band(4, "on"), 1.0f);
    EXPECT_FLOAT_EQ(band(5, "on"), 0.0f);
    EXPECT_EQ(undo.getUndoDescriptions(), juce::StringArray{"Load User Preset"});
    EXPECT_EQ(processor.currentPreset.get().name, "good");
    EXPECT_EQ(processor.currentPreset.get().file, good);
}
