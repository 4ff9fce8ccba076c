#include <gtest/gtest.h>

#include "../plugin/EditTestSupport.h"
#include "presets/PresetManager.h"
#include "presets/UserPresetStore.h"

namespace
{
class UserPresetStoreTest : public ::testing::Test, public EditFixtureState
{
protected:
    void SetUp() override { ASSERT_TRUE(root.createDirectory()); }
    void TearDown() override { root.deleteRecursively(); }

    juce::File folder() const { return root.getChildFile("Presets"); }

    // Every file anywhere under the test folder, hidden ones included, so a stray or temporary file shows.
    juce::StringArray everyFile() const
    {
        juce::StringArray paths;
        for (const auto& file : root.findChildFiles(juce::File::findFiles, true))
            paths.add(file.getRelativePathFrom(root));
        paths.sort(false);
        return paths;
    }

    juce::File root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("kelvo-user-presets-" + juce::Uuid().toString());
    UserPresetStore store{folder()};
    PresetManager presets{state};
};
} // namespace

TEST_F(UserPresetStoreTest, RefusesNamesThatAreNotPlainFileNames)
{
    const char* const refused[] = {
        "",         "   ",   "a/b",       "../escape",   "..",     ".",           ".hidden", "back\\slash",
        "C:preset", "what?", "tab\there", "line\nbreak", "bell\a", "/etc/passwd", "x<y>z",   "pipe|name"};
    for (const char* name : refused)
    {
        const auto outcome = store.save(presets, name, true);
        EXPECT_EQ(outcome.status, UserPresetStore::SaveStatus::refused) << '"' << name << '"';
        EXPECT_TRUE(outcome.message.isNotEmpty()) << name;
    }
    EXPECT_TRUE(store.save(presets, juce::String::repeatedString("n", 201), true).status ==
                UserPresetStore::SaveStatus::refused);
    EXPECT_EQ(everyFile(), juce::StringArray());

    const struct
    {
        const char* typed;
        const char* fileName;
    } accepted[] = {{"My Preset", "My Preset.json"}, {"  Spaced  ", "Spaced.json"},
                    {"Kick.json", "Kick.json"},      {"Vocal v2.1", "Vocal v2.1.json"},
                    {"Größe – Ü", "Größe – Ü.json"}, {"a..b", "a..b.json"}};
    for (const auto& c : accepted)
    {
        const auto check = store.fileForName(juce::CharPointer_UTF8(c.typed));
        ASSERT_TRUE(check.result.wasOk()) << c.typed;
        EXPECT_EQ(check.file, folder().getChildFile(juce::CharPointer_UTF8(c.fileName))) << c.typed;
    }
}

TEST_F(UserPresetStoreTest, SavesListsAndNeverOverwritesWithoutConfirmation)
{
    hostSet("inGain", 4.0f);
    auto outcome = store.save(presets, "Lead", false);
    ASSERT_EQ(outcome.status, UserPresetStore::SaveStatus::saved) << outcome.message;
    EXPECT_EQ(outcome.file, folder().getChildFile("Lead.json"));
    const auto first = outcome.file.loadFileAsString();
    EXPECT_TRUE(first.contains("\"Lead\""));

    hostSet("inGain", -4.0f);
    outcome = store.save(presets, "Lead.json", false);
    EXPECT_EQ(outcome.status, UserPresetStore::SaveStatus::needsConfirmation);
    EXPECT_TRUE(outcome.message.contains("Lead"));
    EXPECT_EQ(folder().getChildFile("Lead.json").loadFileAsString(), first);

    outcome = store.save(presets, "Lead", true);
    EXPECT_EQ(outcome.status, UserPresetStore::SaveStatus::saved);
    EXPECT_NE(folder().getChildFile("Lead.json").loadFileAsString(), first);

    store.save(presets, "lead", false);
    store.save(presets, "Preset 10", false);
    store.save(presets, "preset 9", false);
    folder().getChildFile(".hidden.json").replaceWithText("{}");
    folder().getChildFile("notes.txt").replaceWithText("x");
    folder().getChildFile("Sub.json").createDirectory();
    juce::StringArray names;
    for (const auto& file : store.list())
        names.add(UserPresetStore::nameOf(file));
    EXPECT_EQ(names, (juce::StringArray{"Lead", "lead", "preset 9", "Preset 10"}));
}

TEST_F(UserPresetStoreTest, AFailedSaveLeavesTheOldFileWhole)
{
    ASSERT_EQ(store.save(presets, "Keep", false).status, UserPresetStore::SaveStatus::saved);
    const auto before = everyFile();
    const auto text = folder().getChildFile("Keep.json").loadFileAsString();

    folder().getChildFile("Blocked.json").createDirectory();
    EXPECT_EQ(store.save(presets, "Blocked", true).status, UserPresetStore::SaveStatus::refused);

    // A folder that cannot be created: its parent is a file.
    UserPresetStore nowhere(root.getChildFile("Keep.json").getChildFile("Presets"));
    root.getChildFile("Keep.json").replaceWithText("file");
    EXPECT_EQ(nowhere.save(presets, "Any", true).status, UserPresetStore::SaveStatus::failed);

    EXPECT_EQ(folder().getChildFile("Keep.json").loadFileAsString(), text);
    EXPECT_TRUE(nowhere.list().isEmpty());
}

TEST_F(UserPresetStoreTest, DeletesOnlyPresetFilesInsideTheFolder)
{
    ASSERT_EQ(store.save(presets, "Gone", false).status, UserPresetStore::SaveStatus::saved);
    const auto outside = root.getChildFile("Outside.json");
    outside.replaceWithText("{}");
    folder().getChildFile("Sub").createDirectory();
    folder().getChildFile("Sub").getChildFile("Deep.json").replaceWithText("{}");
    folder().getChildFile("readme.txt").replaceWithText("x");

    for (const auto& file : {outside, folder().getChildFile("Sub").getChildFile("Deep.json"),
                             folder().getChildFile("readme.txt"), folder().getChildFile("../Outside.json"),
                             folder().getChildFile("Missing.json"), juce::File()})
        EXPECT_TRUE(store.remove(file).failed()) << file.getFullPathName();
    EXPECT_TRUE(outside.existsAsFile());

    EXPECT_TRUE(store.remove(folder().getChildFile("Gone.json")).wasOk());
    EXPECT_FALSE(folder().getChildFile("Gone.json").exists());
}
