/*
 * Drives the preset bar through EditorPresets, which writes four presets into the fixture's preset
 * folder before each test. Each test opens the editor with a chosen current preset name via open,
 * then clicks buttons or calls menu handlers. After each step it pumps messages and checks the
 * menu text and index, the processor's preset fields, the GAIN value and the files on disk. The
 * fake desktop in the fixture supplies the save target, the answer to confirmations, and records
 * every dialog shown. The last test scans the test executable's bytes to check that the revert
 * confirmation text does not appear there as a literal.
 */
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace editortest;

// The preset bar against a scratch preset tree: which preset the editor
// selects when it opens, previous/next, choosing, saving, deleting, reverting.
namespace
{
// Entries in menu order, each with a GAIN value of its own.
const std::pair<const char*, float> tree[] = {
    { "00 - INIT.kvp", 0.5f },
    { "Clean.kvp", 0.1f },
    { "Drive/Crunch.kvp", 0.6f },
    { "Drive/Lead.kvp", 0.9f },
};

class EditorPresets : public ::testing::Test
{
protected:
    // Writes every tree entry with its own GAIN value. A later reload can then be identified by
    // the value GAIN comes back with.
    EditorPresets ()
    {
        for (const auto& [path, gain] : tree)
            writePreset (fixture.processor, fixture.presetFile (path), gain);
    }

    ScorchboxAudioProcessorEditor& open (const juce::String& currentName)
    {
        // Sets the name and resets the index to 0 before opening. The editor must then work out
        // the index from the name itself.
        fixture.processor.currentPresetName = currentName;
        fixture.processor.currentPresetIndex = 0.0f;
        auto& editor = fixture.openEditor ();
        // Pumps the message queue so that work the editor posts while opening has run before
        // anything is checked.
        pumpMessages ();
        return editor;
    }

    float gain () { return fixture.processor.getParameterAt (ParamIndex::gain).getValue (); }
    // Goes through setValueNotifyingHost, the same path a host change takes, rather than setValue.
    void setGain (float value) { fixture.processor.getParameterAt (ParamIndex::gain).setValueNotifyingHost (value); }

    void click (ScorchboxAudioProcessorEditor& editor, const char* name)
    {
        button (editor, name).triggerClick ();
        // Clicks are followed by a pump so that asynchronous dialogs and reloads have finished
        // before the caller looks.
        pumpMessages ();
    }

    EditorFixture fixture;
};

TEST_F (EditorPresets, OpeningSelectsTheCurrentPresetByName)
{
    struct Case
    {
        const char* currentName;
        int expectedIndex;
        const char* expectedText;
    };

    // Menu order is 00 - INIT, Clean, Crunch, Lead (0 to 3). "Crunch" is found inside the Drive
    // folder at 2. An empty name selects entry 0. An unknown name selects entry 1, Clean.
    for (const auto& c : { Case{ "Crunch", 2, "Crunch" }, Case{ "", 0, "00 - INIT" }, Case{ "Missing", 1, "Clean" } })
    {
        auto& editor = open (c.currentName);
        EXPECT_EQ (editor.getPresetMenu ().getCurrentIndex (), c.expectedIndex) << c.currentName;
        EXPECT_EQ (fixture.processor.currentPresetIndex, (float) c.expectedIndex) << c.currentName;
        EXPECT_EQ (editor.getPresetMenu ().getText (), c.expectedText) << c.currentName;
        // The editor is closed each round, so the next case reopens it and the selection is made
        // again from the new name.
        fixture.closeEditor ();
    }
}

TEST_F (EditorPresets, OpeningWithAnEmptyTreeShowsNoNameAndSelectsEntryOne)
{
    // With the preset folder gone, nothing is found. The menu shows no text, and the processor's
    // index is still set to 1 rather than left at 0.
    fixture.presets.folder.deleteRecursively ();
    auto& editor = open ("Clean");

    EXPECT_EQ (editor.getPresetMenu ().getText (), "");
    EXPECT_EQ (fixture.processor.currentPresetIndex, 1.0f);
}

TEST_F (EditorPresets, OpeningWithTheModifiedFlagShowsTheMark)
{
    fixture.processor.presetModified = true;
    auto& editor = open ("Clean");
    // A pending modification is shown as an asterisk after the preset name.
    EXPECT_EQ (editor.getPresetMenu ().getText (), "Clean*");
}

TEST_F (EditorPresets, PreviousAndNextLoadTheNeighboursWithWrapAround)
{
    auto& editor = open ("Lead");
    struct Step
    {
        const char* button;
        int index;
        float gain;
    };

    // Starting at Lead (3): next wraps to 0 (GAIN 0.5), next goes to 1 (0.1), prev back to 0, and
    // prev wraps to 3 (0.9).
    for (const auto& step : { Step{ "nextButton", 0, 0.5f }, Step{ "nextButton", 1, 0.1f },
                              Step{ "prevButton", 0, 0.5f }, Step{ "prevButton", 3, 0.9f } })
    {
        click (editor, step.button);
        EXPECT_EQ (editor.getPresetMenu ().getCurrentIndex (), step.index) << step.button;
        EXPECT_EQ (fixture.processor.currentPresetIndex, (float) step.index) << step.button;
        EXPECT_FLOAT_EQ (gain (), step.gain) << step.button;
        // The processor's current file must follow the menu entry after every step.
        EXPECT_EQ (fixture.processor.currentPresetFile, editor.getPresetMenu ().getPathAt (step.index));
    }
}

TEST_F (EditorPresets, ChoosingTheCurrentPresetDoesNotReloadIt)
{
    auto& editor = open ("Clean");
    setGain (0.77f);

    // menuResult's ID is the entry index plus one. ID 2 is Clean, which is already loaded, so even
    // with an explicit comboBoxChanged the changed GAIN of 0.77 survives.
    korvinate::QV_PresetMenu::menuResult (2, &editor.getPresetMenu ());
    editor.comboBoxChanged (&editor.getPresetMenu ());
    pumpMessages ();
    EXPECT_FLOAT_EQ (gain (), 0.77f);

    // ID 3 is Crunch, a different preset. This time it is loaded, bringing back its GAIN of 0.6.
    korvinate::QV_PresetMenu::menuResult (3, &editor.getPresetMenu ());
    pumpMessages ();
    EXPECT_FLOAT_EQ (gain (), 0.6f);
    EXPECT_EQ (editor.getEditorPresetName (), "Crunch");
}

TEST_F (EditorPresets, SavingWritesTheFileAndMakesItCurrent)
{
    auto& editor = open ("00 - INIT");
    fixture.desktop.fileToSave = fixture.presetFile ("Drive/Edge.kvp");
    click (editor, "nextButton");
    // After next from 00 - INIT this is Clean's path. The save dialog must start from it.
    const auto startFile = fixture.processor.currentPresetFile;
    setGain (0.42f);
    // The drag marks the preset modified; setGain sets the value that must end up in the saved
    // file.
    dragUp (slider (editor, "bassSlider"), 10.0f);

    click (editor, "saveButton");

    ASSERT_EQ (fixture.desktop.saveDialogs.size (), 1u);
    EXPECT_EQ (fixture.desktop.saveDialogs[0].title, "Save Preset");
    // The recorded message carries both the file the dialog starts from and the "*.kvp" pattern.
    EXPECT_EQ (fixture.desktop.saveDialogs[0].message, startFile + "|*.kvp");
    EXPECT_TRUE (fixture.presetFile ("Drive/Edge.kvp").existsAsFile ());
    EXPECT_EQ (editor.getPresetMenu ().getText (), "Edge");
    // Edge sorts between Crunch and Lead, so the rescanned list places it at 3 and selects it.
    EXPECT_EQ (editor.getPresetMenu ().getCurrentIndex (), 3);
    EXPECT_EQ (fixture.processor.currentPresetIndex, 3.0f);
    EXPECT_FALSE (fixture.processor.presetModified);
    EXPECT_TRUE (fixture.desktop.messages.empty ());

    // The saved values come back from the file.
    setGain (0.0f);
    // Going next and back reloads Edge from disk. GAIN returning to 0.42 after being set to 0
    // shows the file holds the edited value.
    click (editor, "nextButton");
    click (editor, "prevButton");
    EXPECT_FLOAT_EQ (gain (), 0.42f);
}

TEST_F (EditorPresets, AFailedSaveIsReportedAndKeepsTheMark)
{
    auto& editor = open ("Clean");
    dragUp (slider (editor, "bassSlider"), 10.0f);
    // A folder cannot be created below a file.
    fixture.desktop.fileToSave = fixture.presetFile ("Clean.kvp/Nope.kvp");

    click (editor, "saveButton");

    // A file cannot be written below Clean.kvp, so the save fails. Exactly one message reports
    // this, and the modified mark stays.
    ASSERT_EQ (fixture.desktop.messages.size (), 1u);
    EXPECT_EQ (fixture.desktop.messages[0].title, "Save Preset");
    EXPECT_TRUE (fixture.desktop.messages[0].message.isNotEmpty ());
    EXPECT_EQ (editor.getPresetMenu ().getText (), "Clean*");
    EXPECT_TRUE (fixture.processor.presetModified);
}

TEST_F (EditorPresets, ACancelledSaveChangesNothing)
{
    auto& editor = open ("Clean");
    dragUp (slider (editor, "bassSlider"), 10.0f);

    // No fileToSave is set in this test; the preset count staying at the four tree files shows
    // nothing was written.
    click (editor, "saveButton");

    EXPECT_EQ (fixture.presets.folder.findChildFiles (juce::File::findFiles, true, "*.kvp").size (), 4);
    EXPECT_EQ (editor.getPresetMenu ().getText (), "Clean*");
    EXPECT_TRUE (fixture.desktop.messages.empty ());
}

// A name typed without ".kvp" is saved with it and becomes the selected entry;
// a file the completed name would replace is only replaced when confirmed.
TEST_F (EditorPresets, SavingCompletesTheExtensionAndNeverReplacesUnasked)
{
    struct Case
    {
        const char* typed;
        const char* savedAs;
        bool replaceAnswer;
        bool asked;
        float savedGain; // GAIN in savedAs afterwards
        int index;       // selected entry afterwards, -1 when the save did not happen
    };
    const Case cases[] = {
        { "Drive/My Test", "Drive/My Test.kvp", true, false, 0.42f, 4 },
        { "Drive/Upper.KVP", "Drive/Upper.KVP", true, false, 0.42f, 4 },
        { "Drive/Take.2", "Drive/Take.2.kvp", true, false, 0.42f, 4 },
        // The same name as a preset in the root: the one saved is selected.
        { "Drive/Clean", "Drive/Clean.kvp", true, false, 0.42f, 2 },
        // The completed name is another file the dialog did not warn about.
        { "Lead", "Lead.kvp", true, false, 0.42f, 4 },
        { "Drive/Lead", "Drive/Lead.kvp", false, true, 0.9f, -1 },
        { "Drive/Lead", "Drive/Lead.kvp", true, true, 0.42f, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Each case gets its own scratch fixture and tree. Files saved by earlier cases therefore
        // cannot change the indices expected later.
        EditorFixture scratch;
        for (const auto& [path, presetGain] : tree)
            writePreset (scratch.processor, scratch.presetFile (path), presetGain);
        scratch.processor.currentPresetName = "Clean";
        auto& editor = scratch.openEditor ();
        pumpMessages ();
        scratch.processor.getParameterAt (ParamIndex::gain).setValueNotifyingHost (0.42f);
        dragUp (slider (editor, "bassSlider"), 10.0f);
        scratch.desktop.fileToSave = scratch.presetFile (c.typed);
        // Only used when the editor asks before replacing. The asked flag checks whether it asked
        // at all.
        scratch.desktop.confirmAnswer = c.replaceAnswer;

        // This triggers the click directly instead of using click(), because that helper works on
        // the fixture member, not on scratch.
        button (editor, "saveButton").triggerClick ();
        pumpMessages ();

        const auto saved = scratch.presetFile (c.savedAs);
        EXPECT_EQ (scratch.desktop.confirmations.size (), c.asked ? 1u : 0u);
        if (c.asked)
        {
            // The question names the completed file, e.g. "Lead.kvp" when only "Drive/Lead" was
            // typed.
            EXPECT_TRUE (scratch.desktop.confirmations[0].message.contains (saved.getFileName ()));
        }
        // When an extension was added, the typed path itself must not have been created as a file.
        if (saved != *scratch.desktop.fileToSave)
        {
            EXPECT_FALSE (scratch.desktop.fileToSave->exists ());
        }

        // The saved file is read back as XML. A GAIN of 0.9 there after a declined replace shows
        // the old Lead preset is untouched.
        const auto element = juce::parseXML (saved);
        ASSERT_NE (element, nullptr);
        EXPECT_FLOAT_EQ ((float) element->getDoubleAttribute ("Gain"), c.savedGain);

        auto& menu = editor.getPresetMenu ();
        // A declined replace must leave the menu, the mark and the processor as they were before
        // the click.
        if (c.index < 0)
        {
            EXPECT_EQ (menu.getText (), "Clean*");
            EXPECT_TRUE (scratch.processor.presetModified);
            continue;
        }
        EXPECT_EQ (menu.getCurrentIndex (), c.index);
        // Besides the index, the entry's path must be the saved file. With Drive/Clean this tells
        // it apart from the root Clean.
        EXPECT_EQ (menu.getPathAt (c.index), saved.getFullPathName ());
        EXPECT_EQ (menu.getText (), saved.getFileNameWithoutExtension ());
        EXPECT_EQ (scratch.processor.currentPresetIndex, (float) c.index);
        EXPECT_EQ (scratch.processor.currentPresetFile, saved.getFullPathName ());
        EXPECT_FALSE (scratch.processor.presetModified);
    }
}

TEST_F (EditorPresets, DeletingAsksFirstAndThenLoadsThePreviousPreset)
{
    auto& editor = open ("Crunch");
    setGain (0.33f);
    // The first click is declined, so the file and the edited GAIN of 0.33 must both survive.
    fixture.desktop.confirmAnswer = false;

    click (editor, "delButton");
    ASSERT_EQ (fixture.desktop.confirmations.size (), 1u);
    EXPECT_EQ (fixture.desktop.confirmations[0].title, "Delete preset");
    // The question names the preset without its extension.
    EXPECT_EQ (fixture.desktop.confirmations[0].message, "Do you want to permanently delete Crunch?");
    EXPECT_TRUE (fixture.presetFile ("Drive/Crunch.kvp").existsAsFile ());
    EXPECT_FLOAT_EQ (gain (), 0.33f);

    fixture.desktop.confirmAnswer = true;
    click (editor, "delButton");
    EXPECT_FALSE (fixture.presetFile ("Drive/Crunch.kvp").existsAsFile ());
    // The rescanned list holds only what is left on disk.
    EXPECT_EQ (editor.getPresetMenu ().getPresetNames ().joinIntoString ("|"), "00 - INIT|Clean|Lead");
    EXPECT_EQ (editor.getPresetMenu ().getPresetPaths ().size (), 3);
    // After deleting Crunch (index 2), the preset before it, Clean, is loaded, bringing GAIN back
    // to 0.1.
    EXPECT_EQ (editor.getPresetMenu ().getText (), "Clean");
    EXPECT_FLOAT_EQ (gain (), 0.1f);

    // Stepping past the last preset wraps to the first one at once.
    click (editor, "nextButton");
    EXPECT_EQ (editor.getPresetMenu ().getText (), "Lead");
    click (editor, "nextButton");
    // With three presets left, Lead is now the last entry, and the next step wraps to 00 - INIT
    // with GAIN 0.5.
    EXPECT_EQ (editor.getPresetMenu ().getText (), "00 - INIT");
    EXPECT_FLOAT_EQ (gain (), 0.5f);
}

TEST_F (EditorPresets, PresetsRemovedOutsideThePluginLeaveTheMenuAtTheNextOpening)
{
    auto& editor = open ("Clean");
    auto& menu = editor.getPresetMenu ();
    ASSERT_EQ (menu.getPresetNames ().size (), 4);
    ASSERT_TRUE (fixture.presetFile ("Drive/Lead.kvp").deleteFile ());

    // Building the popup rescans the folder. The file removed behind the menu's back disappears
    // from both the names and the paths.
    menu.createPopupMenu ();

    EXPECT_EQ (menu.getPresetNames ().joinIntoString ("|"), "00 - INIT|Clean|Crunch");
    for (const auto& path : menu.getPresetPaths ())
        EXPECT_TRUE (juce::File (path).existsAsFile ()) << path;
}

TEST_F (EditorPresets, RevertAsksWithItsOwnWordsAndReloadsTheStoredValues)
{
    auto& editor = open ("Lead");
    // Dragging a slider sets the modified flag that revert must clear.
    dragUp (slider (editor, "gainSlider"), 10.0f);
    setGain (0.2f);
    fixture.desktop.confirmAnswer = false;

    click (editor, "resetButton");
    ASSERT_EQ (fixture.desktop.confirmations.size (), 1u);
    EXPECT_TRUE (fixture.desktop.confirmations[0].title.isNotEmpty ());
    // Only the form of this dialog is checked here. Its exact words are the subject of
    // RevertConfirmation below.
    EXPECT_TRUE (fixture.desktop.confirmations[0].message.endsWith ("?"));
    EXPECT_FLOAT_EQ (gain (), 0.2f);
    EXPECT_TRUE (fixture.processor.presetModified);

    fixture.desktop.confirmAnswer = true;
    click (editor, "resetButton");
    // A confirmed revert reloads Lead from disk (GAIN 0.9), clears the flag and drops the
    // asterisk.
    EXPECT_FLOAT_EQ (gain (), 0.9f);
    EXPECT_FALSE (fixture.processor.presetModified);
    EXPECT_EQ (editor.getPresetMenu ().getText (), "Lead");
}

TEST (RevertConfirmation, IsNotStoredInPlainText)
{
    EditorFixture fixture;
    writePreset (fixture.processor, fixture.presetFile ("A.kvp"), 0.5f);
    fixture.processor.currentPresetName = "A";
    auto& editor = fixture.openEditor ();
    fixture.desktop.confirmAnswer = false;
    button (editor, "resetButton").triggerClick ();
    pumpMessages ();
    ASSERT_EQ (fixture.desktop.confirmations.size (), 1u);
    const auto title = fixture.desktop.confirmations[0].title;
    const auto message = fixture.desktop.confirmations[0].message;

    juce::MemoryBlock executable;
    // Loads the running test executable in full, so its bytes can be searched for string literals.
    ASSERT_TRUE (juce::File::getSpecialLocation (juce::File::currentExecutableFile).loadFileAsData (executable));
    const auto contains = [&executable] (const juce::String& text)
    {
        // toStdString yields UTF-8, so the search finds only a contiguous copy of the text in that
        // encoding.
        const std::string bytes = text.toStdString ();
        const std::string_view data (static_cast<const char*> (executable.getData ()), executable.getSize ());
        return data.find (bytes) != std::string_view::npos;
    };

    EXPECT_FALSE (contains (title));
    EXPECT_FALSE (contains (message));
    // The check can see strings: the delete confirmation is plain.
    EXPECT_TRUE (contains ("Do you want to permanently delete "));
}
} // namespace
