// The top bar: preset stepping with and without user presets, the unsaved-changes dot, A/B, undo and redo of
// preset loads and the reset, the user preset file actions on a temporary folder, modes and the read-out.
#include <gtest/gtest.h>

#include "../plugin/EditTestSupport.h"
#include "EditorInputSupport.h"
#include "gui/theme/KelvoColours.h"
#include "gui/panels/TopBar.h"
#include "plugin/ParameterEdit.h"

using namespace editortest;

namespace
{
// This is the suffix the preset box adds to a name once the state differs from what was loaded. It
// is a space followed by one character, built here so expected texts read as name + kDot.
const juce::String kDot = juce::String(" ") + juce::String::charToString((juce::juce_wchar)0x2022);

// Each test gets a fresh processor and a TopBar whose user presets live in a temporary folder of
// their own. messages collects every onMessage call as "title: message", so tests can expect none,
// or exactly one per refusal.
class TopBarTest : public ::testing::Test
{
protected:
    TopBarTest()
        // A folder of its own: ctest runs these tests in parallel processes, and a name picked because
        // nothing had it yet can be picked by two of them at once.
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kelvo-topbar-test-" + juce::Uuid().toString())),
          processor(makeProcessor()), bar(*processor, folder)
    {
        // The layout test's expected rectangles hold only at this 1200 x 56 size.
        bar.setSize(1200, 56);
        bar.onMessage = [this](const juce::String& title, const juce::String& message)
        { messages.add(title + ": " + message); };
        // copyState is called for its side effect of writing the current parameter values into the
        // state tree. History is then cleared and a new transaction begun, so each test starts
        // with an empty undo history.
        processor->apvts.copyState();
        processor->undoManager.clearUndoHistory();
        processor->undoManager.beginNewTransaction();
    }
    // Removing the folder recursively also removes any preset files and sub-folders a test wrote
    // there.
    ~TopBarTest() override { folder.deleteRecursively(); }

    float value(const juce::String& id) const { return processor->apvts.getRawParameterValue(id)->load(); }
    // This writes the way a host does: the plain value is converted to the 0..1 range and set with
    // setValueNotifyingHost, not through ParameterEdit.
    void hostSet(const juce::String& id, float plain)
    {
        auto* p = processor->apvts.getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(plain));
    }
    // Returns the normalised value of every parameter, in processor order. Comparing two such
    // vectors checks a whole state exactly, not just the parameters a test touched.
    std::vector<float> everything() const
    {
        std::vector<float> values;
        for (auto* p : processor->getParameters())
            values.push_back(p->getValue());
        return values;
    }

    juce::File folder;
    std::unique_ptr<KelvoEQAudioProcessor> processor;
    TopBar bar;
    juce::StringArray messages;
};
} // namespace

// The expected bounds are absolute pixel rectangles, so moving, resizing or adding a control in
// TopBar shifts several of them at once.
TEST_F(TopBarTest, LaysOutTheDesignAtItsSize)
{
    EXPECT_EQ(bar.getPrevButton().getBounds(), juce::Rectangle<int>(194, 12, 24, 32));
    EXPECT_EQ(bar.getPresetBox().getBounds(), juce::Rectangle<int>(220, 12, 170, 32));
    EXPECT_EQ(bar.getCopyButton().getBounds(), juce::Rectangle<int>(474, 12, 50, 32));
    EXPECT_EQ(bar.getModeSegment(0).getBounds(), juce::Rectangle<int>(526, 12, 59, 32));
    EXPECT_EQ(bar.getModeSegment(2).getBounds(), juce::Rectangle<int>(656, 12, 59, 32));
    EXPECT_EQ(bar.getOversamplingBox().getBounds(), juce::Rectangle<int>(722, 12, 54, 32));
    EXPECT_EQ(bar.getLatencyLabel().getBounds(), juce::Rectangle<int>(776, 10, 96, 36));
    EXPECT_EQ(bar.getUndoButton().getBounds(), juce::Rectangle<int>(882, 12, 48, 32));
    EXPECT_EQ(bar.getBypassButton().getBounds(), juce::Rectangle<int>(992, 12, 70, 32));
    EXPECT_EQ(bar.getSaveButton().getBounds(), juce::Rectangle<int>(1138, 12, 52, 32));
}

TEST_F(TopBarTest, PreviousAndNextWrapOverFactoryAndUserPresets)
{
    // With no preset loaded, next goes to factory id 1, and previous from 1 wraps to 60, the last
    // factory preset.
    ASSERT_EQ(bar.getFactoryCount(), 60);
    bar.getNextButton().onClick();
    EXPECT_EQ(bar.getCurrentPresetId(), 1);
    bar.getPrevButton().onClick();
    EXPECT_EQ(bar.getCurrentPresetId(), 60);
    bar.getNextButton().onClick();
    EXPECT_EQ(bar.getCurrentPresetId(), 1);

    // Both saves go into an empty folder with overwrite off, so neither needs confirmation.
    ASSERT_EQ(bar.savePreset("Yours", false).status, UserPresetStore::SaveStatus::saved);
    ASSERT_EQ(bar.savePreset("Mine", false).status, UserPresetStore::SaveStatus::saved);
    ASSERT_EQ(bar.getUserFiles().size(), 2);
    EXPECT_EQ(bar.getCurrentPresetId(), 7000); // what was saved is what is loaded: "Mine", listed first
    bar.getNextButton().onClick();
    EXPECT_EQ(bar.getCurrentPresetId(), 7001);
    EXPECT_EQ(bar.getPresetBox().getText(), "Yours");
    // After the last user preset the cycle wraps to factory id 1, and previous from 1 goes back to
    // 7001, the last entry.
    bar.getNextButton().onClick();
    EXPECT_EQ(bar.getCurrentPresetId(), 1);
    bar.getPrevButton().onClick();
    EXPECT_EQ(bar.getCurrentPresetId(), 7001);
    // No step here may raise a message; if one does, the joined messages are printed.
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

TEST_F(TopBarTest, ThePresetBoxNamesWhatIsLoadedAndDotsItWhenEdited)
{
    const auto edit = [this](const char* id, float plain)
    { ParameterEdit::setOnce(processor->apvts, processor->undoManager, "Edit", id, plain); };
    // This preset file sits outside the user folder, in a sub-folder of the test folder, and is
    // used later as a file loaded from elsewhere.
    const auto elsewhere = folder.getChildFile("elsewhere").getChildFile("Bus Sketch.json");
    ASSERT_TRUE(elsewhere.getParentDirectory().createDirectory());
    ASSERT_TRUE(PresetManager(processor->apvts).saveToFile(elsewhere, "Bus Sketch"));
    // Wraps a button's onClick in a callable so that clicks can sit in the steps table like other
    // actions. The button is captured by reference, so it must outlive the table, which it does as
    // a member of bar.
    const auto click = [](juce::Button& button) { return [&button] { button.onClick(); }; };

    // The steps run in order on the same bar and processor, so each expected text depends on every
    // step before it. The dot goes away when an edit returns a value to what was loaded (-7 dB,
    // then back to -3 dB). Undoing a reset brings back the earlier name together with its dot.
    // After "undo that edit", the next undo already lands on A, so saving B added no undo step
    // between them.
    const struct
    {
        const char* what;
        std::function<void()> action;
        juce::String shown; // "Presets" is the box's prompt when nothing is named
    } steps[] = {
        {"a fresh editor", [] {}, "Presets"},
        {"load a factory preset", [this] { bar.handlePresetChoice(1); }, "Vocal Clarity"},
        {"edit it", [&] { edit("b1_gain", -7.0f); }, "Vocal Clarity" + kDot},
        {"edit it back", [&] { edit("b1_gain", -3.0f); }, "Vocal Clarity"},
        {"edit it again", [&] { edit("b2_q", 4.0f); }, "Vocal Clarity" + kDot},
        {"Default (Init), every band off", [this] { bar.handlePresetChoice(PresetBrowserModel::kResetId); },
         "Default (Init)"},
        {"edit the init state", [&] { edit("b5_on", 1.0f); }, "Default (Init)" + kDot},
        {"undo the edit", click(bar.getUndoButton()), "Default (Init)"},
        {"undo the reset", click(bar.getUndoButton()), "Vocal Clarity" + kDot},
        {"redo the reset", click(bar.getRedoButton()), "Default (Init)"},
        {"switch to B, which opened with the editor", click(bar.getABButton()), "Presets"},
        {"load another preset in B", [this] { bar.handlePresetChoice(7); }, "Drum Bus Punch"},
        {"edit B", [&] { edit("b0_gain", 2.0f); }, "Drum Bus Punch" + kDot},
        {"switch back to A", click(bar.getABButton()), "Default (Init)"},
        {"and to B again", click(bar.getABButton()), "Drum Bus Punch" + kDot},
        {"save B as a new name", [this] { bar.savePreset("Punchier Drums", false); }, "Punchier Drums"},
        {"edit the saved preset", [&] { edit("outGain", -1.0f); }, "Punchier Drums" + kDot},
        {"undo that edit", click(bar.getUndoButton()), "Punchier Drums"},
        {"undo the switch to B", click(bar.getUndoButton()), "Default (Init)"},
        {"load a preset file from elsewhere", [&] { bar.loadPresetFile(elsewhere); }, "Bus Sketch"},
        {"undo the file load", click(bar.getUndoButton()), "Default (Init)"},
        {"step to the next preset", click(bar.getNextButton()), "Vocal Clarity"},
        {"copy A to B and switch", [this] { bar.getCopyButton().onClick(); bar.getABButton().onClick(); },
         "Vocal Clarity"},
        {"load a user preset in B", [this] { bar.handlePresetChoice(PresetBrowserModel::kFirstUserId); },
         "Punchier Drums"},
        {"switch to A", click(bar.getABButton()), "Vocal Clarity"},
    };
    for (const auto& step : steps)
    {
        step.action();
        // The box is updated by the timer, so each step calls timerCallback directly before the
        // text is read.
        bar.timerCallback();
        const auto text = bar.getPresetBox().getText();
        // When the box text is empty, the prompt shown to the user is compared instead.
        EXPECT_EQ(text.isEmpty() ? bar.getPresetBox().getTextWhenNothingSelected() : text, step.shown)
            << step.what;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

TEST_F(TopBarTest, UndoOfAPresetLoadRestoresEveryParameterAndRedoReappliesIt)
{
    // Host writes turn band 4 on at +7 dB and set the input to -5 dB, so the state differs from
    // the preset. copyState and a new transaction then make the load's undo step begin after these
    // writes.
    hostSet("b4_on", 1.0f);
    hostSet("b4_gain", 7.0f);
    hostSet("inGain", -5.0f);
    processor->apvts.copyState();
    processor->undoManager.beginNewTransaction();
    const auto before = everything();

    // Factory preset 12 replaces the state as one undo step, named for the load.
    bar.handlePresetChoice(12);
    const auto loaded = everything();
    ASSERT_NE(loaded, before);
    EXPECT_EQ(processor->undoManager.getUndoDescription(), "Load Factory Preset");

    // Undo must restore every parameter, not only the ones the preset set, because before is
    // compared in full.
    bar.getUndoButton().onClick();
    EXPECT_EQ(everything(), before);
    bar.getRedoButton().onClick();
    EXPECT_EQ(everything(), loaded);

    // "Reset to Default" is one step too: every band off, one undo brings them back.
    bar.handlePresetChoice(PresetBrowserModel::kResetId);
    // Checks all 24 bands; each band's "on" value below 0.5 means that band is off.
    for (int b = 0; b < 24; ++b)
        EXPECT_LT(value(KelvoEQAudioProcessor::bandID(b, "on")), 0.5f);
    EXPECT_EQ(processor->undoManager.getUndoDescription(), "Reset to Default");
    bar.getUndoButton().onClick();
    EXPECT_EQ(everything(), loaded);
    // Undoing the reset also brings back which preset was current, not just its values.
    EXPECT_EQ(bar.getCurrentPresetId(), 12);
}

TEST_F(TopBarTest, ABSwitchesBetweenTwoStatesAndCopies)
{
    const auto a = everything();
    // Each click swaps the whole parameter state, and the button text shows the letter of the
    // active slot.
    bar.getABButton().onClick();
    EXPECT_EQ(bar.getABButton().getButtonText(), "B");
    hostSet("b2_gain", -9.0f);
    const auto b = everything();
    bar.getABButton().onClick();
    EXPECT_EQ(bar.getABButton().getButtonText(), "A");
    EXPECT_EQ(everything(), a);
    bar.getABButton().onClick();
    EXPECT_EQ(everything(), b);

    // Copy B into A: switching back then changes nothing.
    bar.getCopyButton().onClick();
    // After B has been copied into A, both slots hold b, so switching back to A leaves every value
    // unchanged.
    bar.getABButton().onClick();
    EXPECT_EQ(everything(), b);
    EXPECT_EQ(bar.getABButton().getButtonText(), "A");
}

TEST_F(TopBarTest, UserPresetFilesAreCheckedAskedForAndNeverHalfDone)
{
    // Keep.json becomes the only entry in the folder, which the recursive count below depends on.
    ASSERT_EQ(bar.savePreset("Keep", false).status, UserPresetStore::SaveStatus::saved);
    const auto kept = folder.getChildFile("Keep.json");
    const auto original = kept.loadFileAsString();
    hostSet("outGain", 4.0f);

    // An existing name needs the user's yes, and is left as it was until then.
    EXPECT_EQ(bar.savePreset("Keep", false).status, UserPresetStore::SaveStatus::needsConfirmation);
    EXPECT_EQ(kept.loadFileAsString(), original);
    // With overwrite set, the file is replaced with the changed state, here outGain at 4 dB.
    EXPECT_EQ(bar.savePreset("Keep", true).status, UserPresetStore::SaveStatus::saved);
    EXPECT_NE(kept.loadFileAsString(), original);

    // Names that are not plain file names are refused with a message, and nothing appears anywhere.
    for (const char* name : {"../escape", "a/b", "", "..", "bad\x01name"})
    {
        // Cleared on each pass, so exactly one message is counted for each refused name.
        messages.clear();
        EXPECT_EQ(bar.savePreset(name, true).status, UserPresetStore::SaveStatus::refused) << name;
        EXPECT_EQ(messages.size(), 1) << name;
    }
    // The search is recursive, so Keep.json must still be the only file or folder: no refused name
    // created anything, not even in a sub-folder.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFilesAndDirectories, true).size(), 1);
    // The "../escape" name points beside the test folder, and no file may appear there.
    EXPECT_FALSE(folder.getParentDirectory().getChildFile("escape.json").exists());

    // A file that fails to load changes nothing and says why.
    const auto broken = folder.getChildFile("Broken.json");
    // This text cannot be parsed as JSON.
    broken.replaceWithText("{ not json");
    const auto before = everything();
    messages.clear();
    EXPECT_TRUE(bar.loadPresetFile(broken).failed());
    EXPECT_EQ(everything(), before);
    ASSERT_EQ(messages.size(), 1);

    // Loading the valid file succeeds, and the file is then deleted through the bar.
    EXPECT_TRUE(bar.loadPresetFile(kept).wasOk());
    EXPECT_TRUE(bar.deleteUserPreset(kept).wasOk());
    EXPECT_FALSE(kept.exists());
    // For a path outside the user folder that also does not exist, deleteUserPreset returns a
    // failing result.
    EXPECT_TRUE(bar.deleteUserPreset(folder.getParentDirectory().getChildFile("elsewhere.json")).failed());
}

// procMode and osMode are set through the bar, and each change is one undo step. The read-out is
// fed directly from processor fields.
TEST_F(TopBarTest, ModeSegmentsOversamplingAndTheReadout)
{
    bar.getModeSegment(1).onClick();
    EXPECT_FLOAT_EQ(value("procMode"), 1.0f);
    EXPECT_TRUE(bar.getModeSegment(1).getToggleState());
    EXPECT_FALSE(bar.getModeSegment(0).getToggleState());
    // Index 2 selects osMode 2. The synchronous notification runs the box's handler before the
    // check.
    bar.getOversamplingBox().setSelectedItemIndex(2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(value("osMode"), 2.0f);
    // Empty strings are dropped before counting, so only the mode click and the oversampling
    // choice are counted: two steps.
    auto steps = undoSteps(processor->undoManager);
    steps.removeEmptyStrings();
    EXPECT_EQ(steps.size(), 2);

    // The host changes the mode: the segments follow within a refresh.
    hostSet("procMode", 2.0f);
    // The segments pick up a host change only on a refresh, so the timer is run by hand.
    bar.timerCallback();
    EXPECT_TRUE(bar.getModeSegment(2).getToggleState());

    // These follow the same text rules as LatencyReadout, but reached through the bar. For
    // example, 512 samples at 48 kHz is 10.67 ms, shown as "10.7 ms". The label is warm for 4x, 8x
    // or LIN and textDim otherwise.
    const struct
    {
        int mode, latency, factor;
        const char* text;
        bool warm;
    } cases[] = {{0, 0, 1, "0 ms", false},          {0, 0, 2, "0 ms  2x", false},
                 {0, 0, 4, "0 ms  4x CPU!", true},  {0, 0, 8, "0 ms  8x CPU!", true},
                 {1, 256, 1, "NAT 5.3 ms", false},  {1, 512, 2, "NAT 10.7 ms  2x", false},
                 {2, 2048, 1, "LIN 42.7 ms", true}, {2, 4096, 4, "LIN 85.3 ms  4x CPU!", true}};
    for (const auto& c : cases)
    {
        processor->procModeIndex = c.mode;
        processor->latencySamples = c.latency;
        processor->osFactor = c.factor;
        // The rate is fixed at 48 kHz for every case, so only mode, latency and factor change.
        processor->currentRate = 48000.0;
        bar.timerCallback();
        EXPECT_EQ(bar.getLatencyLabel().getText(), c.text);
        EXPECT_EQ(bar.getLatencyLabel().findColour(juce::Label::textColourId),
                  c.warm ? KelvoColours::warm : KelvoColours::textDim)
            << c.text;
    }
}

// This test needs a full editor because the check button and the master check it shows belong to
// different components.
TEST(TopBarInEditor, CheckShowsAndHidesTheMasterCheck)
{
    auto processor = makeProcessor();
    KelvoEQAudioProcessorEditor editor(*processor);
    auto& check = editor.getTopBar().getCheckButton();
    // The synchronous notification makes the editor act before visibility is read.
    check.setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(editor.getMasterCheck().isVisible());
    check.setToggleState(false, juce::sendNotificationSync);
    EXPECT_FALSE(editor.getMasterCheck().isVisible());
}
