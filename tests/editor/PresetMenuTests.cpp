/*
 * Tests the preset dropdown against a scratch presets folder, with the fake desktop so that
 * revealing the folder records a call instead of opening anything. Each test writes placeholder
 * preset files and points the menu at the folder. It then drives the menu through showEntry, the
 * step calls or the static menuResult callback, and reads back its index, text and popup. Indices
 * in showEntry and getCurrentIndex count from zero, while popup item IDs and menuResult results
 * count from one, so result 2 lands on index 1.
 */
#include "EditorTestSupport.h"

#include "editor/QV_PresetMenu.h"

#include <gtest/gtest.h>

using namespace editortest;

// The preset menu on its own: numbering of the sorted tree, the popup it
// builds, stepping with wrap-around and the modified mark.
namespace
{
class PresetMenu : public ::testing::Test
{
protected:
    // The override holds a reference to desktop, which is declared first, so desktop is built
    // before the override and destroyed after it.
    PresetMenu () : desktopOverride (desktop) {}

    void makeFiles (const juce::StringArray& relativePaths)
    {
        for (const auto& path : relativePaths)
        {
            const auto file = presets.folder.getChildFile (path);
            file.getParentDirectory ().createDirectory ();
            // The contents are a bare placeholder element; the listings in these tests depend only
            // on file names and folders, and createDirectory makes folders such as Crunch on the
            // way.
            file.replaceWithText ("<Scorchbox_Preset/>");
        }

        // The folder is set after every file is written, so the tree the menu reads includes all
        // of them.
        menu.setPresetsFolder (presets.path ());
    }

    FakeDesktop desktop;
    korvinate::DesktopServices::ScopedOverride desktopOverride;
    ScratchFolder presets;
    korvinate::QV_PresetMenu menu;
};

TEST_F (PresetMenu, NumbersTheNaturallySortedTreeDepthFirst)
{
    // Natural order puts Lead 2 before Lead 10 and A before b regardless of case; the uppercase
    // .KVP still counts, while notes.txt and Empty/x.txt add no entry.
    makeFiles ({ "b.kvp", "A.kvp", "Crunch/Lead 10.kvp", "Crunch/Lead 2.kvp", "Zed.KVP", "notes.txt", "Empty/x.txt" });

    // Crunch sorts between b and Zed, so its two presets take indices 2 and 3, and Zed is index 4.
    EXPECT_EQ (menu.getPresetNames ().joinIntoString ("|"), "A|b|Lead 2|Lead 10|Zed");
    EXPECT_EQ (menu.getPathAt (2), presets.folder.getChildFile ("Crunch/Lead 2.kvp").getFullPathName ());
    // Index 5 is one past the last of the five entries and yields an empty path rather than
    // failing.
    EXPECT_EQ (menu.getPathAt (5), juce::String ());
}

TEST_F (PresetMenu, PopupHasOneSubmenuPerFolderAndEndsWithTheFolderItem)
{
    makeFiles ({ "A.kvp", "Crunch/Lead 2.kvp", "Crunch/Lead 10.kvp", "Empty/readme.txt", "Zed.kvp" });
    // Index 2 is Lead 10, the second entry inside Crunch, which the deep scan below expects to
    // find ticked.
    menu.showEntry (2);

    const auto popup = menu.createPopupMenu ();
    juce::StringArray shape;

    // The shallow iterator sees only top-level items, so each submenu is summarised by its item
    // count; items without an ID show as none.
    for (juce::PopupMenu::MenuItemIterator it (popup); it.next ();)
    {
        const auto& item = it.getItem ();

        if (item.isSeparator)
            shape.add ("-");
        else if (item.subMenu != nullptr)
            shape.add (item.text + "[" + juce::String (item.subMenu->getNumItems ()) + "]");
        else
            shape.add (item.text + "#" + (item.itemID > 0 ? juce::String (item.itemID) : "none") +
                       (item.isTicked ? "v" : ""));
    }

    // Empty still gets a submenu with no items, and top-level IDs skip those used inside Crunch: A
    // is 1, Crunch holds 2 and 3, Zed is 4.
    EXPECT_EQ (shape.joinIntoString (" "), "A#1 Crunch[2] Empty[0] Zed#4 - Open presets folder#none");

    // The ticked entry is the current one, inside its submenu.
    juce::PopupMenu::MenuItemIterator deep (popup, true);
    juce::StringArray ticked;

    while (deep.next ())
        if (deep.getItem ().isTicked)
            ticked.add (deep.getItem ().text);

    EXPECT_EQ (ticked.joinIntoString ("|"), "Lead 10");
}

TEST_F (PresetMenu, FolderItemRevealsTheRootWithoutAResult)
{
    makeFiles ({ "A.kvp" });
    const auto popup = menu.createPopupMenu ();
    juce::PopupMenu::MenuItemIterator it (popup);
    const juce::PopupMenu::Item* last = nullptr;

    while (it.next ())
        last = &it.getItem ();

    ASSERT_NE (last, nullptr);
    // The folder item has no ID, so it acts through its own action callback; calling that directly
    // must reveal the presets root through the desktop.
    ASSERT_TRUE (last->action != nullptr);
    last->action ();

    ASSERT_EQ (desktop.revealed.size (), 1u);
    EXPECT_EQ (desktop.revealed[0], presets.folder);
}

TEST_F (PresetMenu, StepsWrapAroundTheList)
{
    makeFiles ({ "1.kvp", "2.kvp", "3.kvp", "4.kvp", "5.kvp" });

    struct Step
    {
        int start;
        bool forward;
        int expected;
    };

    // With five entries, previous from 0 wraps to 4 and next from 4 wraps to 0; out-of-range
    // starts are covered too, where 9 stepping back lands on 0 and -5 stepping forward lands on 4.
    for (const auto& step : { Step{ 0, false, 4 }, Step{ 4, true, 0 }, Step{ 2, true, 3 }, Step{ 2, false, 1 },
                              Step{ 9, false, 0 }, Step{ -5, true, 4 } })
    {
        menu.showEntry (step.start);
        step.forward ? menu.selectNext () : menu.selectPrevious ();
        // The streamed start and direction name the failing case in the test output.
        EXPECT_EQ (menu.getCurrentIndex (), step.expected) << step.start << (step.forward ? " next" : " previous");
        // The shown text follows the index into the same sorted name list.
        EXPECT_EQ (menu.getText (), menu.getPresetNames ()[step.expected]);
    }
}

TEST_F (PresetMenu, StepsOnAnEmptyList)
{
    // The folder holds no presets, so neither step has anything to move through; the index stays 0
    // and the text stays empty.
    menu.setPresetsFolder (presets.path ());
    menu.showEntry (0);

    menu.selectPrevious ();
    EXPECT_EQ (menu.getCurrentIndex (), 0);

    menu.selectNext ();
    EXPECT_EQ (menu.getCurrentIndex (), 0);
    EXPECT_EQ (menu.getText (), "");
}

TEST_F (PresetMenu, SelectsByExactNameOrFallsBackToEntryOne)
{
    makeFiles ({ "Clean.kvp", "Crunch.kvp", "Lead.kvp" });

    menu.selectByName ("Lead");
    EXPECT_EQ (menu.getCurrentIndex (), 2);
    // The match is case-sensitive, so lead matches no file and the fallback puts the index at 1.
    menu.selectByName ("lead");
    EXPECT_EQ (menu.getCurrentIndex (), 1);
}

TEST_F (PresetMenu, ModifiedMarkGoesWhenAnotherEntryIsChosen)
{
    makeFiles ({ "Clean.kvp", "Crunch.kvp" });
    menu.showEntry (0);

    menu.setModified (true);
    // The modified mark is an asterisk appended to the shown name.
    EXPECT_EQ (menu.getText (), "Clean*");

    // Result 2 is the one-based popup ID of Crunch.
    korvinate::QV_PresetMenu::menuResult (2, &menu);
    EXPECT_EQ (menu.getText (), "Crunch");
    EXPECT_EQ (menu.getCurrentIndex (), 1);
    // The flag read back by isModifiedMarkShown stays set even though the new text carries no
    // asterisk.
    EXPECT_TRUE (menu.isModifiedMarkShown ());

    // Dismissing, the folder item and a vanished menu change nothing.
    korvinate::QV_PresetMenu::menuResult (0, &menu);
    // A null menu pointer is accepted and leaves the live menu unchanged.
    korvinate::QV_PresetMenu::menuResult (0, nullptr);
    EXPECT_EQ (menu.getCurrentIndex (), 1);
}

TEST_F (PresetMenu, ChoosingTheShownNameAgainSendsNoChange)
{
    // Both presets are named Same in different folders, so moving from one to the other changes
    // the index but not the shown text.
    makeFiles ({ "A/Same.kvp", "B/Same.kvp" });
    struct Counter : juce::ComboBox::Listener
    {
        void comboBoxChanged (juce::ComboBox*) override { ++count; }
        int count = 0;
    } counter;

    menu.showEntry (0);
    // Messages from the initial showEntry are delivered before the listener is added, so only a
    // change from menuResult could be counted.
    pumpMessages ();
    menu.addListener (&counter);

    korvinate::QV_PresetMenu::menuResult (2, &menu);
    pumpMessages ();
    menu.removeListener (&counter);

    EXPECT_EQ (menu.getCurrentIndex (), 1);
    // The index moves to 1, yet no comboBoxChanged arrives because the text is unchanged.
    EXPECT_EQ (counter.count, 0);
}

TEST_F (PresetMenu, IgnoresTheKeyboard)
{
    makeFiles ({ "A.kvp", "B.kvp" });
    menu.showEntry (0);

    // keyPressed returns false for each key, so the key passes on to other components and the
    // selection does not move.
    for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::upKey, juce::KeyPress::downKey })
        EXPECT_FALSE (menu.keyPressed (juce::KeyPress (key)));

    EXPECT_EQ (menu.getCurrentIndex (), 0);
}
} // namespace
