#pragma once

#include "gui/model/ControlEdit.h"
#include "gui/model/DrawnMarks.h"
#include "gui/model/PresetBrowserModel.h"
#include "plugin/ABComparison.h"
#include "presets/FactoryPresetLibrary.h"
#include "presets/PresetActions.h"
#include "presets/PresetManager.h"
#include "presets/UserPresetStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class KelvoEQAudioProcessor;

/** The strip across the top of the editor: logo and title, the preset menu with previous/next and the
    unsaved-changes dot, A/B, undo and redo, the processing mode and oversampling with the latency and CPU
    read-out, bypass, CHECK (the master check card) and SAVE.

    The preset box shows the processor's CurrentPreset: the name of what is loaded (a preset, a file,
    "Default (Init)", the name just saved as, the A/B slot's own), followed by a dot while it is edited.

    Every control acts through the parameters, one named undo step per action. The file actions (load,
    save, delete) are plain functions that report what happened; the dialogs that choose files, ask for
    names and confirm only call them, so the actions work and are tested without any dialog. */
class TopBar : public juce::Component, public MarkSource, private juce::Timer
{
public:
    explicit TopBar(KelvoEQAudioProcessor& p, juce::File userPresetFolder = UserPresetStore::defaultFolder());
    ~TopBar() override;

    /** Called with the CHECK button's new state; the editor shows or hides the master check with it. */
    std::function<void(bool)> onMasterCheck;
    /** Tells the user something went wrong (title, message). Shows an alert window unless replaced. */
    std::function<void(const juce::String&, const juce::String&)> onMessage;

    void paint(juce::Graphics&) override;
    void resized() override;
    void addMarks(DrawnMarks&) const override;
    /** The 125 ms refresh: latency read-out, the preset name and its dot, and the controls that mirror
        parameters. */
    void timerCallback() override;

    // Preset menu.
    void rebuildPresetMenu();
    /** Runs the action of a preset menu id (a preset, reset, or a dialog). */
    void handlePresetChoice(int menuId);
    void stepPreset(int delta);
    /** The menu id of the current preset; 0 when it is none in the menu (nothing, "Default (Init)", a
        file from elsewhere). */
    int getCurrentPresetId() const;
    const juce::Array<juce::File>& getUserFiles() const noexcept { return userFiles; }
    int getFactoryCount() const noexcept { return library.size(); }

    // File actions, without dialogs.
    juce::Result loadPresetFile(const juce::File& file);
    UserPresetStore::SaveOutcome savePreset(const juce::String& name, bool overwriteConfirmed);
    juce::Result deleteUserPreset(const juce::File& file);

    // Dialogs: each ends in one of the file actions above.
    void openLoadDialog();
    void openSaveDialog();
    void openDeleteDialog();

    juce::ComboBox& getPresetBox() noexcept { return presetBox; }
    juce::TextButton& getPrevButton() noexcept { return prevButton; }
    juce::TextButton& getNextButton() noexcept { return nextButton; }
    juce::TextButton& getABButton() noexcept { return abButton; }
    juce::TextButton& getCopyButton() noexcept { return copyButton; }
    juce::TextButton& getUndoButton() noexcept { return undoButton; }
    juce::TextButton& getRedoButton() noexcept { return redoButton; }
    juce::TextButton& getBypassButton() noexcept { return bypassButton; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    juce::TextButton& getCheckButton() noexcept { return checkButton; }
    juce::TextButton& getModeSegment(int mode) noexcept { return modeSegments[(size_t)mode]; }
    juce::ComboBox& getOversamplingBox() noexcept { return osBox; }
    juce::Label& getLatencyLabel() noexcept { return latencyLabel; }
    const UserPresetStore& getUserStore() const noexcept { return userStore; }

private:
    /** Where the logo is painted (empty without one). */
    juce::Rectangle<float> logoArea() const;
    void syncModeSegments();
    void syncFromParameters();
    void showPresetName();
    void report(const juce::String& title, const juce::String& message);
    void confirmThen(const juce::String& title, const juce::String& question, const juce::String& button,
                     std::function<void()> action);

    KelvoEQAudioProcessor& processor;
    PresetManager presets;
    FactoryPresetLibrary library;
    UserPresetStore userStore;
    PresetActions actions;
    ABComparison ab;
    ControlEdit edits;
    // Decoded for each bar rather than through the framework's image cache, whose purge timer would still
    // be running when a host unloads the plug-in from a thread other than the message thread.
    juce::Image logo;

    juce::ComboBox presetBox;
    juce::TextButton abButton{"A"}, copyButton{juce::CharPointer_UTF8("A\xe2\x86\x92"
                                                                      "B")};
    juce::TextButton undoButton{"UNDO"}, redoButton{"REDO"}, bypassButton{"BYPASS"}, saveButton{"SAVE"},
        checkButton{"CHECK"};
    juce::Label titleLabel;
    juce::ComboBox modeBox, osBox;
    std::array<juce::TextButton, 3> modeSegments;
    juce::Label latencyLabel;
    juce::TextButton prevButton{"<"}, nextButton{">"};

    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<juce::AlertWindow> nameDialog;
    juce::Array<juce::File> userFiles;
    std::vector<int> presetCycle;
    bool syncing = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(TopBar)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TopBar)
};
