/*
 * Draws the editor's top strip and routes its controls: presets with previous and next, A/B
 * compare and copy, undo and redo, bypass, the check toggle, save, the processing-mode segments,
 * oversampling and a latency read-out. Preset actions go through the preset and A/B helpers built
 * on the processor's state and undo manager, while mode, oversampling and bypass are written as
 * parameters through `edits`. A 125 ms timer pulls the parameters, the latency figures and the
 * current preset's name back into the controls. Code that moves controls itself sets `syncing`, so
 * change callbacks skip writing back. Dialogs run asynchronously; the ones with a weak reference
 * do nothing once the bar is gone.
 */
#include "gui/panels/TopBar.h"
#include "gui/theme/KelvoColours.h"
#include "gui/theme/KelvoLookAndFeel.h"
#include "gui/model/LatencyReadout.h"
#include "plugin/ParameterTables.h"
#include "plugin/PluginProcessor.h"

#include <BinaryData.h>

namespace
{
using namespace KelvoColours;
namespace Menu = PresetBrowserModel;

// Eight ticks a second: automation, undo and latency changes reach the controls within about 125
// ms.
constexpr int kPeriodMs = 125;

/** Cuts widths off a strip from either end; a cut never takes more than is left. */
struct Strip
{
    // The pixel span not yet handed out, from x = left up to x = right; the clamped cuts keep left
    // <= right.
    int left, right;
    int fromLeft(int width)
    {
        // Returns where the cut starts; e.g. left 8, right 100, a cut of 120 takes only 92,
        // leaving left = right = 100 and returning 8.
        const int x = left;
        left += juce::jmin(width, right - left);
        return x;
    }
    int fromRight(int width)
    {
        // The new right edge is also where the cut starts, so this returns the cut's x.
        right -= juce::jmin(width, right - left);
        return right;
    }
};
/** Items go straight into the menu: "Default (Init)" and "Reset to Default" share their id on purpose. */
void addMenuEntries(juce::PopupMenu& menu, const std::vector<Menu::Entry>& entries)
{
    // Recurses for sub-menus; each item's id is what handlePresetChoice later receives from the
    // box.
    for (const auto& entry : entries)
    {
        switch (entry.kind)
        {
        case Menu::Entry::Kind::separator:
            menu.addSeparator();
            break;
        case Menu::Entry::Kind::heading:
            menu.addSectionHeader(entry.text);
            break;
        case Menu::Entry::Kind::item:
            menu.addItem(entry.id, entry.text);
            break;
        case Menu::Entry::Kind::subMenu:
        {
            // Filled completely before it is attached to the parent menu.
            juce::PopupMenu subMenu;
            addMenuEntries(subMenu, entry.children);
            menu.addSubMenu(entry.text, subMenu);
            break;
        }
        }
    }
}
} // namespace

// The logo comes from embedded image data; if it does not decode, logoArea is empty and nothing is
// painted for it.
TopBar::TopBar(KelvoEQAudioProcessor& p, juce::File userPresetFolder)
    : processor(p), presets(p.apvts), userStore(std::move(userPresetFolder)),
      actions(p.apvts, p.undoManager, presets, p.currentPreset), ab(p.apvts, p.undoManager, p.currentPreset),
      edits(p.apvts, p.undoManager),
      logo(juce::ImageFileFormat::loadFrom(BinaryData::kelvologo_png, (size_t)BinaryData::kelvologo_pngSize))
{
    // The default reporter shows an asynchronous warning box; an owner may replace onMessage.
    onMessage = [](const juce::String& title, const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message); };

    presetBox.setTextWhenNothingSelected("Presets");
    presetBox.setTooltip(
        "Factory + user presets. Presets are starting points; the dot marks unsaved tweaks.");
    // Code that refills or relabels the box runs under syncing, so only a user's pick reaches
    // handlePresetChoice.
    presetBox.onChange = [this]
    {
        if (!syncing)
            handlePresetChoice(presetBox.getSelectedId());
    };

    // Shared wiring for each button: tooltip, click action, then it is made visible as a child.
    const auto button = [this](juce::TextButton& b, const juce::String& tip, std::function<void()> action)
    {
        b.setTooltip(tip);
        b.onClick = std::move(action);
        addAndMakeVisible(b);
    };
    button(prevButton, "Previous preset", [this] { stepPreset(-1); });
    addAndMakeVisible(presetBox);
    button(nextButton, "Next preset", [this] { stepPreset(+1); });
    button(abButton, "A/B compare: toggle between two full plugin states.",
           [this]
           {
               // The other slot may hold another preset, so the label and preset name are
               // refreshed after the switch.
               ab.switchSlot();
               abButton.setButtonText(ab.activeSlotName());
               showPresetName();
           });
    button(copyButton, "Copy the current state into the other A/B slot.", [this] { ab.copyToOther(); });
    // Undoing a preset load or an A/B switch also brings back the name that went with it.
    button(undoButton, "Undo the last change.",
           [this]
           {
               processor.undoManager.undo();
               showPresetName();
           });
    button(redoButton, "Redo.",
           [this]
           {
               processor.undoManager.redo();
               showPresetName();
           });
    // With clicking toggling the state, the state read in onClick is already the new one.
    bypassButton.setClickingTogglesState(true);
    button(bypassButton, "True bypass with a click-free crossfade, for honest before/after listening.",
           [this]
           {
               if (!syncing)
                   edits.write("bypass", bypassButton.getToggleState() ? 1.0f : 0.0f);
           });
    button(saveButton, "Save the current state as a user preset.", [this] { openSaveDialog(); });
    checkButton.setClickingTogglesState(true);
    button(checkButton, "Master Check: full-mix translation report (loudness, peaks, phase, balance).",
           [this]
           {
               // Passes the new toggle state; with no handler set the button only toggles.
               if (onMasterCheck)
                   onMasterCheck(checkButton.getToggleState());
           });

    titleLabel.setText("EQ", juce::dontSendNotification);
    titleLabel.setFont(KelvoLookAndFeel::titleFont(20.0f));
    titleLabel.setColour(juce::Label::textColourId, accent);
    titleLabel.setJustificationType(juce::Justification::centredLeft);
    addAndMakeVisible(titleLabel);

    // The segments stand for the hidden mode box; both write the mode as one step per click.
    modeBox.addItemList(kProcModeNames, 1);
    // Segments are relit first, so they match the box whichever way it changed; index -1 (nothing
    // selected) is never written.
    modeBox.onChange = [this]
    {
        syncModeSegments();
        if (!syncing && modeBox.getSelectedItemIndex() >= 0)
            edits.write("procMode", (float)modeBox.getSelectedItemIndex());
    };
    addChildComponent(modeBox);
    const char* const segmentTexts[3]{"ZERO", "NATURAL", "LINEAR"};
    const char* const segmentTips[3]{
        "Zero Latency: pure minimum-phase IIR filters, no added delay. The tracking/mixing default.",
        "Natural Phase: short FIR of the composite curve for gentler phase at moderate latency.",
        "Linear Phase: long FIR, zero phase shift at the reported latency. For mastering and parallel "
        "chains."};
    // Each segment captures its own k and selects item k synchronously, so the box's onChange
    // writes the parameter in the same click.
    for (int k = 0; k < 3; ++k)
        button(modeSegments[(size_t)k], segmentTips[k],
               [this, k] { modeBox.setSelectedItemIndex(k, juce::sendNotificationSync); });
    // Labels are set after wiring because the helper sets only tooltip and action.
    for (int k = 0; k < 3; ++k)
        modeSegments[(size_t)k].setButtonText(segmentTexts[k]);

    osBox.addItemList(kOversamplingNames, 1);
    osBox.setTooltip("Oversampling: processes the EQ at a multiple of the host rate for the cleanest "
                     "high-frequency behaviour. Higher factors cost CPU.");
    // The item index is written as the parameter's value, so item order must match the parameter's
    // choices.
    osBox.onChange = [this]
    {
        if (!syncing && osBox.getSelectedItemIndex() >= 0)
            edits.write("osMode", (float)osBox.getSelectedItemIndex());
    };
    addAndMakeVisible(osBox);

    latencyLabel.setFont(juce::Font(10.0f, juce::Font::bold));
    latencyLabel.setJustificationType(juce::Justification::centredLeft);
    latencyLabel.setColour(juce::Label::textColourId, textDim);
    addAndMakeVisible(latencyLabel);

    // Menu first so userFiles exists before any name lookup, then the controls, then one tick so
    // the latency label is filled before the first timer period.
    rebuildPresetMenu();
    syncFromParameters();
    timerCallback();
    startTimer(kPeriodMs);
}

TopBar::~TopBar()
{
    stopTimer();
}

void TopBar::report(const juce::String& title, const juce::String& message)
{
    if (onMessage)
        onMessage(title, message);
}

// ---- Preset menu ----------------------------------------------------------------------------------------

void TopBar::rebuildPresetMenu()
{
    // User files are re-listed from disk on each rebuild; id kFirstUserId + i means userFiles[i]
    // until the next rebuild.
    std::vector<FactoryPresetEntry> factory;
    for (int i = 0; i < library.size(); ++i)
        factory.push_back(library.entry(i));
    userFiles = userStore.list();
    juce::StringArray userNames;
    for (const auto& file : userFiles)
        userNames.add(UserPresetStore::nameOf(file));

    const auto entries = Menu::buildMenu(factory, userNames);
    // The order previous and next walk through, taken from the same entries as the menu.
    presetCycle = Menu::presetCycle(entries);

    // Clearing and refilling the box would otherwise look like a user's choice.
    const juce::ScopedValueSetter<bool> quiet(syncing, true);
    presetBox.clear(juce::dontSendNotification);
    addMenuEntries(*presetBox.getRootMenu(), entries);
    showPresetName();
}

int TopBar::getCurrentPresetId() const
{
    // Factory index i maps to id i + 1 (index 0 is id 1); a listed user file at position 2 maps to
    // kFirstUserId + 2; anything else is 0.
    const auto& preset = processor.currentPreset.get();
    if (preset.factoryIndex >= 0)
        return preset.factoryIndex + 1;
    const int user = preset.file == juce::File() ? -1 : userFiles.indexOf(preset.file);
    return user >= 0 ? Menu::kFirstUserId + user : 0;
}

void TopBar::showPresetName()
{
    const auto text = processor.currentPreset.displayText();
    const juce::ScopedValueSetter<bool> quiet(syncing, true);
    // With nothing named the box shows its "Presets" prompt.
    presetBox.setSelectedId(0, juce::dontSendNotification);
    if (text.isNotEmpty())
        presetBox.setText(text, juce::dontSendNotification);
}

void TopBar::handlePresetChoice(int menuId)
{
    // Id 0 is what the box reports with nothing selected, as after showPresetName.
    if (menuId == 0)
        return;
    if (menuId == Menu::kResetId)
        actions.resetToDefault();
    else if (menuId == Menu::kLoadFileId)
        openLoadDialog();
    else if (menuId == Menu::kSaveId)
        openSaveDialog();
    else if (menuId == Menu::kDeleteId)
        openDeleteDialog();
    else if (menuId >= Menu::kFirstUserId && menuId - Menu::kFirstUserId < userFiles.size())
    {
        const auto result = actions.loadFile(userFiles[menuId - Menu::kFirstUserId], "Load User Preset");
        if (result.failed())
            report("Preset not loaded", result.getErrorMessage());
    }
    else if (menuId >= 1 && menuId <= library.size())
    {
        const int index = menuId - 1;
        // A factory load is recorded with its library name, its index and no file.
        actions.loadDocument(library.document(index), {library.entry(index).name, index, {}},
                             "Load Factory Preset");
    }
    // The box shows the loaded preset's name (or "Presets"), never the action that was chosen.
    showPresetName();
}

void TopBar::stepPreset(int delta)
{
    // A step that finds nothing returns 0, and then nothing loads.
    const int id = Menu::step(getCurrentPresetId(), delta, presetCycle);
    if (id != 0)
        handlePresetChoice(id);
}

// ---- File actions
// ------------------------------------------------------------------------------------------

juce::Result TopBar::loadPresetFile(const juce::File& file)
{
    const auto result = actions.loadFile(file, "Load Preset");
    if (result.failed())
        report("Preset not loaded", result.getErrorMessage());
    showPresetName();
    return result;
}

UserPresetStore::SaveOutcome TopBar::savePreset(const juce::String& name, bool overwriteConfirmed)
{
    // The first call passes false; needsConfirmation is not an error, and the caller asks before
    // calling again with true.
    const auto outcome = userStore.save(presets, name, overwriteConfirmed);
    if (outcome.status == UserPresetStore::SaveStatus::saved)
    {
        // What was saved is now what is loaded, under its new name.
        auto& current = processor.currentPreset;
        // Records the saved file as the current preset with factory index -1, then rebuilds so the
        // file gets a menu id.
        current.set(current.standingNow({UserPresetStore::nameOf(outcome.file), -1, outcome.file}), false);
        rebuildPresetMenu();
    }
    else if (outcome.status != UserPresetStore::SaveStatus::needsConfirmation)
        report("Preset not saved", outcome.message);
    return outcome;
}

juce::Result TopBar::deleteUserPreset(const juce::File& file)
{
    // On success the menu is rebuilt so the deleted file loses its entry and id.
    const auto result = userStore.remove(file);
    if (result.wasOk())
        rebuildPresetMenu();
    else
        report("Preset not deleted", result.getErrorMessage());
    return result;
}

// ---- Dialogs
// ------------------------------------------------------------------------------------------------

void TopBar::confirmThen(const juce::String& title, const juce::String& question, const juce::String& button,
                         std::function<void()> action)
{
    // The box is asynchronous; if the bar is destroyed before an answer, the weak reference is
    // null and the action is skipped. A result of 0 is Cancel.
    juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, title, question, button,
                                       "Cancel", this,
                                       juce::ModalCallbackFunction::create(
                                           [safeThis = juce::WeakReference<TopBar>(this), action](int ok)
                                           {
                                               if (ok != 0 && safeThis != nullptr)
                                                   action();
                                           }));
}

void TopBar::openLoadDialog()
{
    // Held in a member because launchAsync returns at once and the chooser has to live until its
    // callback runs.
    chooser = std::make_unique<juce::FileChooser>("Load KELVO EQ preset", userStore.getFolder(), "*.json");
    chooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [this](const juce::FileChooser& fc)
                         {
                             const auto file = fc.getResult();
                             // An empty file is what a cancelled chooser returns.
                             if (file != juce::File())
                                 loadPresetFile(file);
                         });
}

void TopBar::openSaveDialog()
{
    // A name, not a path: presets are saved into the user folder and nowhere else.
    nameDialog = std::make_unique<juce::AlertWindow>(
        "Save preset", "Name of the new user preset:", juce::MessageBoxIconType::NoIcon, this);
    nameDialog->addTextEditor("name", "My Preset");
    nameDialog->addButton("Save", 1, juce::KeyPress(juce::KeyPress::returnKey));
    nameDialog->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    // The final false leaves deletion to nameDialog, which owns the window.
    nameDialog->enterModalState(true,
                                juce::ModalCallbackFunction::create(
                                    [safeThis = juce::WeakReference<TopBar>(this)](int choice)
                                    {
                                        // Bail out if the bar or its dialog is already gone.
                                        if (safeThis == nullptr || safeThis->nameDialog == nullptr)
                                            return;
                                        // The text is read before reset, which destroys the window
                                        // holding it.
                                        const auto name = safeThis->nameDialog->getTextEditorContents("name");
                                        safeThis->nameDialog.reset();
                                        // Choice 0 is Cancel or Escape.
                                        if (choice == 0)
                                            return;
                                        const auto outcome = safeThis->savePreset(name, false);
                                        // The replace question is asynchronous too, so the weak
                                        // reference is checked again before the second save.
                                        if (outcome.status == UserPresetStore::SaveStatus::needsConfirmation)
                                            safeThis->confirmThen("Replace preset?",
                                                                  "A user preset named \"" + name +
                                                                      "\" exists. Replace it?",
                                                                  "Replace",
                                                                  [safeThis, name]
                                                                  {
                                                                      if (safeThis != nullptr)
                                                                          safeThis->savePreset(name, true);
                                                                  });
                                    }),
                                false);
}

void TopBar::openDeleteDialog()
{
    chooser =
        std::make_unique<juce::FileChooser>("Delete KELVO EQ user preset", userStore.getFolder(), "*.json");
    chooser->launchAsync(
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [this](const juce::FileChooser& fc)
        {
            const auto file = fc.getResult();
            if (file == juce::File())
                return;
            // Only files inside the user folder may be removed, whatever the chooser allowed.
            if (!userStore.holds(file))
            {
                report("Preset not deleted", "Only presets in the user preset folder can be deleted.");
                return;
            }
            confirmThen("Delete preset?", "Delete the user preset \"" + UserPresetStore::nameOf(file) + "\"?",
                        "Delete", [this, file] { deleteUserPreset(file); });
        });
}

// ---- Parameters and read-outs ---------------------------------------------------------------------------

void TopBar::syncModeSegments()
{
    // Lights exactly the selected segment, or none when the index is -1.
    const int mode = modeBox.getSelectedItemIndex();
    for (int k = 0; k < 3; ++k)
        modeSegments[(size_t)k].setToggleState(k == mode, juce::dontSendNotification);
}

void TopBar::syncFromParameters()
{
    // Every control change in here is made with syncing set, so no callback turns it into a
    // parameter write.
    const juce::ScopedValueSetter<bool> quiet(syncing, true);
    const auto raw = [this](const char* id)
    {
        // A parameter that cannot be found reads as 0.
        const auto* value = processor.apvts.getRawParameterValue(id);
        return value != nullptr ? value->load() : 0.0f;
    };
    const auto setIndex = [](juce::ComboBox& box, int index)
    {
        // Set only on a change, so a steady value is not pushed again on each tick.
        if (box.getSelectedItemIndex() != index)
            box.setSelectedItemIndex(index, juce::dontSendNotification);
    };
    // The cast truncates the stored value, e.g. 2.0 becomes index 2.
    setIndex(modeBox, (int)raw("procMode"));
    setIndex(osBox, (int)raw("osMode"));
    syncModeSegments();
    // Above 0.5 counts as bypassed.
    const bool bypassed = raw("bypass") > 0.5f;
    if (bypassButton.getToggleState() != bypassed)
        bypassButton.setToggleState(bypassed, juce::dontSendNotification);
    // The active slot can change without a click, e.g. through undo of an A/B switch.
    if (abButton.getButtonText() != ab.activeSlotName())
        abButton.setButtonText(ab.activeSlotName());
}

void TopBar::timerCallback()
{
    syncFromParameters();

    // Read from the processor's atomic values; readout.warm picks the warm text colour.
    const auto readout =
        LatencyReadout::describe(processor.procModeIndex.load(), processor.latencySamples.load(),
                                 processor.currentRate.load(), processor.osFactor.load());
    latencyLabel.setText(readout.text, juce::dontSendNotification);
    latencyLabel.setColour(juce::Label::textColourId, readout.warm ? warm : textDim);

    // Comparing first avoids relabelling every tick, while still catching name changes made by
    // undo or by the processor.
    if (presetBox.getText() != processor.currentPreset.displayText())
        showPresetName();
}

// ---- Layout and painting --------------------------------------------------------------------------------

void TopBar::resized()
{
    // Buttons get 10 px above and below, boxes 12 px; the clamps keep heights from going negative
    // on a very short bar.
    const int areaY = 10, areaH = juce::jmax(0, getHeight() - 20);
    const int rowY = 12, rowH = juce::jmax(0, getHeight() - 24);
    // The strip runs from x = 8 to 8 px before the right edge, never inverted.
    Strip strip{8, 8 + juce::jmax(0, getWidth() - 16)};

    // Each cut is (x, width) of what was taken; a gap is a cut nobody uses.
    const auto left = [&strip](int width)
    {
        const int x = strip.fromLeft(width);
        return juce::Range<int>(x, strip.left);
    };
    const auto right = [&strip](int width)
    {
        const int end = strip.right;
        return juce::Range<int>(strip.fromRight(width), end);
    };
    const auto area = [areaY, areaH](juce::Range<int> r)
    { return juce::Rectangle<int>(r.getStart(), areaY, r.getLength(), areaH); };
    const auto row = [rowY, rowH](juce::Range<int> r)
    { return juce::Rectangle<int>(r.getStart(), rowY, r.getLength(), rowH); };

    // Space reserved so nothing overlaps the logo, which paint places on its own through logoArea.
    left(132); // the logo, painted
    titleLabel.setBounds(area(left(44)));
    left(10);
    prevButton.setBounds(row(left(24)));
    left(2);
    presetBox.setBounds(row(left(170)));
    left(2);
    nextButton.setBounds(row(left(24)));
    left(8);
    abButton.setBounds(row(left(44)));
    left(4);
    // reduced(2) trims 2 px off each side of the cut.
    copyButton.setBounds(area(left(54)).reduced(2));

    // Right-hand cuts go inward from the edge, so Save is outermost and the latency label and
    // oversampling box are innermost.
    saveButton.setBounds(area(right(56)).reduced(2));
    right(6);
    checkButton.setBounds(area(right(60)).reduced(2));
    right(6);
    bypassButton.setBounds(area(right(74)).reduced(2));
    right(6);
    redoButton.setBounds(area(right(52)).reduced(2));
    // Undo sits straight after Redo with no gap between them.
    undoButton.setBounds(area(right(52)).reduced(2));
    right(8);
    latencyLabel.setBounds(area(right(96)));
    osBox.setBounds(row(right(54)));
    right(6);

    // The mode block takes whatever is left, up to 264 px, aligned right; with 264 each segment is
    // (264 - 12) / 3 = 84 wide, at blockX, +90 and +180.
    const int blockW = juce::jmin(strip.right - strip.left, 264);
    const int blockX = strip.right - blockW;
    const int segmentW = (blockW - 12) / 3;
    for (int k = 0; k < 3; ++k)
        modeSegments[(size_t)k].setBounds(blockX + k * (segmentW + 6), rowY, segmentW, rowH);
}

void TopBar::paint(juce::Graphics& g)
{
    const float w = (float)getWidth(), h = (float)getHeight();
    // Vertical gradient from panelLight at the top to bgTop at the bottom.
    g.setGradientFill(juce::ColourGradient(panelLight, w / 2, 0, bgTop, w / 2, h, false));
    g.fillAll();
    // A faint gold wash over the top half at alpha 0x0f of 255.
    g.setColour(goldHi.withAlpha((juce::uint8)0x0f));
    g.fillRect(0.0f, 0.0f, w, h / 2);
    g.setColour(accentDim);
    g.fillRect(0.0f, 1.0f, w, 1.0f);
    // A 1.6 px rule along the bottom, shading from goldDeep at the left to accent at mid-width.
    g.setGradientFill(juce::ColourGradient(goldDeep, 0, h, accent, w / 2, h, false));
    g.fillRect(0.0f, h - 1.6f, w, 1.6f);

    if (const auto area = logoArea(); !area.isEmpty())
    {
        // The logo is a mask: whatever its own colours, it shows in the gold gradient.
        const float lw = area.getWidth(), lh = area.getHeight();
        juce::Graphics::ScopedSaveState state(g);
        // Clipping to the image's alpha, scaled to the area and moved to its corner, makes the
        // logo's shape a stencil.
        g.reduceClipRegion(
            logo, juce::AffineTransform::scale(lw / (float)logo.getWidth(), lh / (float)logo.getHeight())
                      .translated(area.getX(), area.getY()));
        // Filled 2 px beyond the area so the clipped edges are fully covered.
        const auto fill = area.expanded(2.0f);
        g.setGradientFill(juce::ColourGradient(goldHi, 0, fill.getY(), gold, 0, fill.getBottom(), false));
        g.fillRect(fill);
    }
}

juce::Rectangle<float> TopBar::logoArea() const
{
    // An image with no height would divide by zero below.
    if (!logo.isValid() || logo.getHeight() <= 0)
        return {};
    const float h = (float)getHeight();
    // The logo is at most 24 px tall and vertically centred; a 200 x 50 image at 24 px is 96 px
    // wide.
    const float lh = juce::jmin(h - 22.0f, 24.0f);
    const float lw = (float)logo.getWidth() * lh / (float)logo.getHeight();
    return {10.0f, h / 2 - lh / 2, lw, lh};
}

void TopBar::addMarks(DrawnMarks& marks) const
{
    const float w = (float)getWidth(), h = (float)getHeight();
    // The same rectangles paint fills, so the marks match what is drawn.
    marks.line("top bar top line", {0.0f, 1.0f, w, 1.0f});
    marks.line("top bar bottom rule", {0.0f, h - 1.6f, w, 1.6f});
    // The logo is a picture (its round emblem leaves its corners empty), but no text may run into it.
    marks.dot("logo", logoArea());
}
