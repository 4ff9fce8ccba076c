#pragma once

#include <juce_core/juce_core.h>

class PresetManager;

/** The user's preset files: one folder of "*.json" files, listed, saved and deleted by name.

    Names become file names only after they are checked: a name that could address anything but a file
    directly inside the folder is refused with a message. Saving never replaces an existing preset unless
    the caller says the user confirmed it, and always replaces a file as a whole (AtomicFileWriter).
    The dialogs that ask for names and confirmations live in the editor; everything here works on any
    folder, so it can be tested on a temporary one. Message thread only. */
class UserPresetStore
{
public:
    explicit UserPresetStore(juce::File presetFolder) : folder(std::move(presetFolder)) {}

    /** The user application-data folder's "Application Support/KELVO Audio/KELVO EQ/Presets". */
    static juce::File defaultFolder();

    const juce::File& getFolder() const noexcept { return folder; }

    /** The "*.json" files directly in the folder, hidden ones left out, sorted by name (ignoring case,
       numbers in numeric order) so the menu and previous/next keep a stable order. Empty when there is no
       folder. */
    juce::Array<juce::File> list() const;

    /** The preset name a file is listed under: its name without the extension. */
    static juce::String nameOf(const juce::File& file) { return file.getFileNameWithoutExtension(); }

    struct NameCheck
    {
        juce::Result result = juce::Result::ok();
        juce::File file; // set only when the name is usable
    };
    /** The file a name would be saved to. A trailing ".json" is accepted and not doubled. */
    NameCheck fileForName(const juce::String& name) const;

    enum class SaveStatus
    {
        saved,
        needsConfirmation, // a preset of that name exists; nothing written
        refused,           // the name is not usable; nothing written
        failed             // the folder or the file could not be written; any old file is intact
    };
    struct SaveOutcome
    {
        SaveStatus status = SaveStatus::refused;
        juce::String message; // for the user; empty when saved
        juce::File file;
    };
    SaveOutcome save(const PresetManager& presets, const juce::String& name, bool overwriteConfirmed) const;

    /** Deletes a listed preset file. Refuses anything that is not a "*.json" file directly in the folder. */
    juce::Result remove(const juce::File& file) const;

    /** True when `file` is a preset file directly in the folder (it need not exist). */
    bool holds(const juce::File& file) const;

private:
    juce::File folder;
};
