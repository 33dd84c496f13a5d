#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace editortest;

// The editor's real windows on a (virtual) display: the settings window and
// the preset popup.
namespace
{
class EditorOnScreen : public ::testing::Test
{
protected:
    EditorOnScreen () : editor (fixture.openEditor ())
    {
        editor.setTopLeftPosition (100, 80);
        editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor.setVisible (true);
        pumpMessages ();
    }

    ~EditorOnScreen () override
    {
        juce::PopupMenu::dismissAllActiveMenus ();
        pumpMessages ();
        editor.removeFromDesktop ();
    }

    EditorFixture fixture;
    ScorchboxAudioProcessorEditor& editor;
};

TEST_F (EditorOnScreen, SettingsItemShowsTheSettingsWindowCentredOnTheEditor)
{
    editor.getLogoMenu ().setSelectedId (5, juce::sendNotificationSync);
    pumpMessages ();

    auto& settings = editor.getSettingsWindow ();
    auto& window = settings.getDocumentWindow ();
    ASSERT_TRUE (settings.isShowing ());
    EXPECT_TRUE (window.isOnDesktop ());
    EXPECT_TRUE (window.isAlwaysOnTop ());
    EXPECT_EQ (window.getName (), "Settings");
    EXPECT_EQ (window.getContentComponent (), &settings.getPanel ());
    EXPECT_EQ (settings.getPanel ().getWidth (), 400);
    EXPECT_EQ (settings.getPanel ().getHeight (), 300);
    EXPECT_LE (std::abs (window.getScreenBounds ().getCentreX () - editor.getScreenBounds ().getCentreX ()), 1);
    EXPECT_LE (std::abs (window.getScreenBounds ().getCentreY () - editor.getScreenBounds ().getCentreY ()), 1);

    // The close button behaves like Cancel: hidden, not destroyed, shown again on request.
    window.closeButtonPressed ();
    EXPECT_FALSE (settings.isShowing ());
    editor.getLogoMenu ().setSelectedId (5, juce::sendNotificationSync);
    EXPECT_TRUE (settings.isShowing ());
    settings.getPanel ().getCancelButton ().triggerClick ();
    pumpMessages ();
    EXPECT_FALSE (settings.isShowing ());
}

TEST_F (EditorOnScreen, PresetPopupOpensAndClosesWithoutChangingTheSelection)
{
    writePreset (fixture.processor, fixture.presetFile ("One.kvp"), 0.2f);
    auto& menu = editor.getPresetMenu ();
    menu.setPresetsFolder (fixture.presets.path ());

    // The menu window exists as soon as showPopup returns. Checked before any
    // message runs: the menu's timer closes it 10 ms after no window of the
    // process holds the focus, which under Xvfb without a window manager
    // comes and goes, so a check after pumping depended on the machine's load.
    menu.showPopup ();
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus ());
    pumpMessages ();

    EXPECT_EQ (menu.getCurrentIndex (), 1);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus ());
}

TEST (EditorClosing, WithAMenuOpenLeavesNothingBehind)
{
    EditorFixture fixture;
    auto& editor = fixture.openEditor ();
    editor.addToDesktop (0);
    editor.setVisible (true);
    editor.getLogoMenu ().showPopup ();
    editor.getPresetMenu ().showPopup ();

    fixture.closeEditor ();
    pumpMessages ();
    juce::PopupMenu::dismissAllActiveMenus ();
    pumpMessages ();

    // A new editor on the same processor works as before.
    auto& reopened = fixture.openEditor ();
    reopened.getLogoMenu ().setSelectedId (205, juce::sendNotificationSync);
    EXPECT_EQ (reopened.getWidth (), 1050);
}

TEST_F (EditorOnScreen, TheHostMayResizeTheEditor)
{
    EXPECT_TRUE (editor.isResizable ());
    auto* peer = editor.getPeer ();
    ASSERT_NE (peer, nullptr);
    EXPECT_EQ (peer->getConstrainer (), &editor.getResizeConstrainer ());
}
} // namespace
