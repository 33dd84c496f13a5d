/*
 * Tests the settings panel directly, with the fake desktop standing in for folder pickers and
 * message boxes. The fixture points every path at a scratch folder and counts calls to onHide.
 * Choosing a folder changes only the row. Save copies the rows into the settings, writes the
 * settings file, hides the panel and shows a restart notice, while Cancel hides the panel without
 * writing the file or changing the settings.
 */
#include "EditorTestSupport.h"

#include "editor/SettingsGUI.h"

#include <gtest/gtest.h>

using namespace editortest;

// The settings panel without its window: folder rows, Save and Cancel.
namespace
{
class SettingsPanel : public ::testing::Test
{
protected:
    SettingsPanel () : desktopOverride (desktop)
    {
        settings.settingsPath = scratch.path ();
        settings.presetsPath = scratch.path () + "Presets/";
        settings.samplesPath = scratch.path () + "Samples/";
        settings.irFilesPath = scratch.path () + "IRs/";
        // The newsfeed toggle mirrors this flag: true here shows the toggle ticked, and saving it
        // unticked stores false.
        settings.newsfeedDisabled = true;
        panel = std::make_unique<korvinate::SettingsGUI> (settings);
        panel->onHide = [this] { ++hideCount; };
    }

    // The file sits in the settings folder under the name the settings define; whether it exists
    // tells whether Save wrote anything.
    juce::File settingsFile () const { return scratch.folder.getChildFile (settings.settingsFileName); }

    FakeDesktop desktop;
    korvinate::DesktopServices::ScopedOverride desktopOverride;
    ScratchFolder scratch;
    korvinate::PluginSettings settings;
    std::unique_ptr<korvinate::SettingsGUI> panel;
    int hideCount = 0;
};

TEST_F (SettingsPanel, StartsFromTheSettings)
{
    const juce::StringArray captions{ "Settings:", "Presets:", "Samples:", "IR:" };
    const juce::StringArray paths{ settings.settingsPath, settings.presetsPath, settings.samplesPath,
                                   settings.irFilesPath };

    for (int i = 0; i < 4; ++i)
    {
        auto& row = panel->getRow (i);
        EXPECT_EQ (row.getCaptionLabel ().getText (), captions[i]);
        EXPECT_EQ (row.getPathField ().getText (), paths[i]);
        EXPECT_TRUE (row.getPathField ().isReadOnly ());
        // Rows stack 30 pixels apart from y = 50, so row 3 sits at y = 140, and each is 400 wide.
        EXPECT_EQ (row.getBounds (), juce::Rectangle<int> (0, 50 + 30 * i, 400, 30));
    }

    EXPECT_TRUE (panel->getNewsfeedToggle ().getToggleState ());
    EXPECT_FALSE (panel->getLegacyToggle ().getToggleState ());
    // Save and Cancel sit side by side at y = 260, each 80 wide with a 10-pixel gap between them.
    EXPECT_EQ (panel->getSaveButton ().getBounds (), juce::Rectangle<int> (110, 260, 80, 24));
    EXPECT_EQ (panel->getCancelButton ().getBounds (), juce::Rectangle<int> (200, 260, 80, 24));
}

TEST_F (SettingsPanel, ChosenFolderGetsATrailingSeparatorAndACancelledChoiceChangesNothing)
{
    auto& row = panel->getRow (2);
    desktop.folderToChoose = scratch.folder.getChildFile ("Elsewhere");
    row.getChooseButton ().triggerClick ();
    // The click is answered through posted messages, so they are delivered before the row is read.
    pumpMessages ();

    ASSERT_EQ (desktop.folderDialogs.size (), 1u);
    EXPECT_EQ (desktop.folderDialogs[0].title, "Select new path...");
    EXPECT_EQ (desktop.folderDialogs[0].message,
               juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName ());
    // The chosen folder is stored with a trailing separator, matching how the settings keep paths.
    const auto chosen = scratch.folder.getChildFile ("Elsewhere").getFullPathName () + "/";
    EXPECT_EQ (row.getPath (), chosen);
    EXPECT_EQ (row.getPathField ().getText (), chosen);
    // Not saved yet.
    EXPECT_EQ (settings.samplesPath, scratch.path () + "Samples/");

    // With no folder to return, the dialog counts as cancelled and the row keeps the previous
    // choice.
    desktop.folderToChoose.reset ();
    row.getChooseButton ().triggerClick ();
    pumpMessages ();
    EXPECT_EQ (row.getPath (), chosen);
}

TEST_F (SettingsPanel, SaveWritesTheSettingsHidesAndAsksForARestart)
{
    desktop.folderToChoose = scratch.folder.getChildFile ("NewPresets");
    panel->getRow (1).getChooseButton ().triggerClick ();
    // The toggles are set without notification; the saved settings still pick up their states.
    panel->getLegacyToggle ().setToggleState (true, juce::dontSendNotification);
    panel->getNewsfeedToggle ().setToggleState (false, juce::dontSendNotification);
    pumpMessages ();

    panel->getSaveButton ().triggerClick ();
    pumpMessages ();

    EXPECT_EQ (settings.presetsPath, scratch.folder.getChildFile ("NewPresets").getFullPathName () + "/");
    EXPECT_TRUE (settings.usingLegacyParameters);
    EXPECT_FALSE (settings.newsfeedDisabled);
    EXPECT_EQ (hideCount, 1);
    ASSERT_EQ (desktop.messages.size (), 1u);
    EXPECT_EQ (desktop.messages[0].title, "Scorch Box");
    EXPECT_EQ (desktop.messages[0].message, "Please, restart your DAW to apply the new saved settings.");

    ASSERT_TRUE (settingsFile ().existsAsFile ());
    korvinate::PluginSettings reread;
    reread.settingsPath = settings.settingsPath;
    const auto xml = juce::parseXML (settingsFile ());
    ASSERT_NE (xml, nullptr);
    // The file is parsed as XML and checked only for the new folder name.
    EXPECT_TRUE (xml->toString ().contains ("NewPresets"));
}

TEST_F (SettingsPanel, CancelHidesAndKeepsTheUnsavedChoices)
{
    desktop.folderToChoose = scratch.folder.getChildFile ("Chosen");
    panel->getRow (3).getChooseButton ().triggerClick ();
    pumpMessages ();

    panel->getCancelButton ().triggerClick ();
    pumpMessages ();

    EXPECT_EQ (hideCount, 1);
    // No settings file exists, so Cancel wrote nothing.
    EXPECT_FALSE (settingsFile ().exists ());
    EXPECT_EQ (settings.irFilesPath, scratch.path () + "IRs/");
    // The row itself still shows the unsaved choice after the panel is hidden.
    EXPECT_EQ (panel->getRow (3).getPath (), scratch.folder.getChildFile ("Chosen").getFullPathName () + "/");
    EXPECT_TRUE (desktop.messages.empty ());
}
} // namespace
