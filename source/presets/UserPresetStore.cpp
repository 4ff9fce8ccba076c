#include "presets/UserPresetStore.h"
#include "presets/PresetManager.h"

namespace
{
// Characters no preset name may hold: path separators anywhere, and what some file systems refuse.
constexpr const char* kForbiddenCharacters = "/\\:*?\"<>|";
// Leaves room for the extension and a temporary file's decoration within common 255-byte name limits.
constexpr int kMaxNameBytes = 200;

bool hasControlCharacter(const juce::String& text)
{
    for (auto c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

juce::Result refuse(const juce::String& message)
{
    return juce::Result::fail(message);
}
} // namespace

juce::File UserPresetStore::defaultFolder()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Application Support")
        .getChildFile("KELVO Audio")
        .getChildFile("KELVO EQ")
        .getChildFile("Presets");
}

juce::Array<juce::File> UserPresetStore::list() const
{
    if (!folder.isDirectory())
        return {};

    auto files =
        folder.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*.json");
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b)
              {
                  const int order = a.getFileName().compareNatural(b.getFileName());
                  return order != 0 ? order < 0 : a.getFileName().compare(b.getFileName()) < 0;
              });
    return files;
}

bool UserPresetStore::holds(const juce::File& file) const
{
    return file.getParentDirectory() == folder && file.hasFileExtension("json") &&
           !file.getFileName().startsWithChar('.');
}

UserPresetStore::NameCheck UserPresetStore::fileForName(const juce::String& typed) const
{
    auto name = typed.trim();
    if (name.endsWithIgnoreCase(".json"))
        name = name.dropLastCharacters(5).trimEnd();

    if (name.isEmpty())
        return {refuse("Please enter a name for the preset."), {}};
    if (hasControlCharacter(name) || name.containsAnyOf(kForbiddenCharacters))
        return {refuse("A preset name cannot contain / \\ : * ? \" < > | or control characters."), {}};
    if (name.startsWithChar('.'))
        return {refuse("A preset name cannot start with a dot."), {}};
    if ((int)name.getNumBytesAsUTF8() > kMaxNameBytes)
        return {refuse("That preset name is too long."), {}};

    const auto file = folder.getChildFile(name + ".json");
    // The checks above leave no way out of the folder; this guards them.
    if (!holds(file))
        return {refuse("That name cannot be used for a preset file."), {}};
    return {juce::Result::ok(), file};
}

UserPresetStore::SaveOutcome UserPresetStore::save(const PresetManager& presets, const juce::String& name,
                                                   bool overwriteConfirmed) const
{
    const auto check = fileForName(name);
    if (check.result.failed())
        return {SaveStatus::refused, check.result.getErrorMessage(), {}};

    const auto& file = check.file;
    const auto presetName = nameOf(file);
    if (file.isDirectory())
        return {SaveStatus::refused, "A folder named \"" + file.getFileName() + "\" is in the way.", file};
    if (file.exists() && !overwriteConfirmed)
        return {SaveStatus::needsConfirmation,
                "A preset named \"" + presetName + "\" already exists. Replace it?", file};

    if (!folder.createDirectory())
        return {SaveStatus::failed, "The preset folder could not be created: " + folder.getFullPathName(),
                file};
    if (!presets.saveToFile(file, presetName))
        return {SaveStatus::failed, "The preset \"" + presetName + "\" could not be written.", file};
    return {SaveStatus::saved, {}, file};
}

juce::Result UserPresetStore::remove(const juce::File& file) const
{
    if (!holds(file))
        return refuse("Only presets in the user preset folder can be deleted.");
    if (!file.existsAsFile())
        return refuse("The preset \"" + nameOf(file) + "\" no longer exists.");
    if (!file.deleteFile())
        return refuse("The preset \"" + nameOf(file) + "\" could not be deleted.");
    return juce::Result::ok();
}
