/*
 * Keeps two parallel arrays, names and full paths, filled by a depth-first walk of the preset
 * folder, where entry i is popup item i + 1. Every popup and every setPresetsFolder call repeats
 * the walk, overwriting entries in place and then dropping any left past the new count. Selection
 * only moves currentIndex and sets the shown text with an asynchronous change notification.
 * Choosing an item goes through menuResult, which maps the item id back to an entry.
 */
#include "editor/QV_PresetMenu.h"

#include "editor/DesktopServices.h"
#include "storage/PluginSettings.h"
#include "storage/PresetTree.h"

namespace korvinate
{
QV_PresetMenu::QV_PresetMenu () = default;

QV_PresetMenu::~QV_PresetMenu () = default;

bool QV_PresetMenu::keyPressed (const juce::KeyPress&)
{
    return false;
}

// buildCounter, reset by the caller, numbers the .kvp files in walk order; all other files are
// skipped.
void QV_PresetMenu::addFolderToMenu (juce::PopupMenu& menu, const juce::File& folder)
{
    for (const auto& child : sortedPresetFolderChildren (folder))
    {
        if (child.isDirectory ())
        {
            // The folder's presets are numbered before the entries after it.
            juce::PopupMenu subMenu;
            addFolderToMenu (subMenu, child);
            menu.addSubMenu (child.getFileName (), subMenu, true);
        }
        else if (child.hasFileExtension (".kvp"))
        {
            const auto name = child.getFileNameWithoutExtension ();
            // The item of the current entry is drawn ticked.
            menu.addItem (buildCounter + 1, name, true, buildCounter == currentIndex);

            // Existing slots are reused before new ones are appended.
            if (buildCounter < presetNames.size ())
            {
                presetNames.set (buildCounter, name);
                presetPaths.set (buildCounter, child.getFullPathName ());
            }
            else
            {
                presetNames.add (name);
                presetPaths.add (child.getFullPathName ());
            }

            ++buildCounter;
        }
    }
}

void QV_PresetMenu::setPresetsFolder (const juce::String& folderPath)
{
    presetsRoot = folderPath;
    buildCounter = 0;
    juce::PopupMenu discarded;
    // The menu built here is thrown away; only the arrays are refilled.
    addFolderToMenu (discarded, PluginSettings::fileAt (presetsRoot));
    dropEntriesBeyondBuild ();
}

void QV_PresetMenu::dropEntriesBeyondBuild ()
{
    // A tree that shrank since the last build (a preset deleted here or outside
    // the plug-in) would otherwise leave entries naming files that are gone,
    // and stepping through the presets would land on them.
    presetNames.removeRange (buildCounter, presetNames.size () - buildCounter);
    presetPaths.removeRange (buildCounter, presetPaths.size () - buildCounter);
}

juce::PopupMenu QV_PresetMenu::createPopupMenu ()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel ());
    buildCounter = 0;
    addFolderToMenu (menu, PluginSettings::fileAt (presetsRoot));
    dropEntriesBeyondBuild ();
    menu.addSeparator ();
    // The root is captured by value, so the action opens the folder that was current when the
    // popup was built.
    menu.addItem ("Open presets folder", [root = presetsRoot]
                  { DesktopServices::get ().revealInFileBrowser (PluginSettings::fileAt (root)); });
    return menu;
}

void QV_PresetMenu::showPopup ()
{
    auto menu = createPopupMenu ();
    // Scrolls the popup so that the current entry's item id is visible.
    const auto options = juce::PopupMenu::Options ()
                             .withTargetComponent (this)
                             .withMinimumWidth (getWidth ())
                             .withMaximumNumColumns (1)
                             .withStandardItemHeight (20)
                             .withItemThatMustBeVisible (currentIndex + 1);
    // forComponent delivers a null menu pointer if this component is deleted while the popup is
    // open.
    menu.showMenuAsync (options, juce::ModalCallbackFunction::forComponent (menuResult, this));
}

void QV_PresetMenu::menuResult (int result, QV_PresetMenu* menu)
{
    if (menu == nullptr)
        return;

    // Clears the menu-open state and repaints.
    menu->hidePopup ();

    // A dismissed popup, or an item without a positive id, changes nothing.
    if (result <= 0)
        return;

    menu->showEntry (result - 1);
}

void QV_PresetMenu::showEntry (int index)
{
    currentIndex = index;
    setText (presetNames[index], juce::sendNotificationAsync);
}

void QV_PresetMenu::setModified (bool isModified)
{
    modifiedMark = isModified;
    setText (presetNames[currentIndex] + (isModified ? "*" : ""), juce::sendNotificationAsync);
}

void QV_PresetMenu::selectPrevious ()
{
    const auto count = presetPaths.size ();
    // Steps back with wrap-around from 0 to the last entry; an index past the count resets to 0,
    // and with no entries the result is -1 and nothing is shown.
    const auto index = currentIndex > count ? 0 : (currentIndex > 0 ? currentIndex : count) - 1;

    if (index >= 0)
        showEntry (index);
}

void QV_PresetMenu::selectNext ()
{
    const auto count = presetPaths.size ();
    // Steps forward, wrapping from the last entry to 0; with no entries it shows entry 0, whose
    // name is empty.
    auto index = currentIndex + 1 < count ? currentIndex + 1 : 0;

    // An index below -1 jumps to the last entry instead.
    if (currentIndex < -1)
        index = count - 1;

    showEntry (index);
}

void QV_PresetMenu::selectByName (const juce::String& name)
{
    const auto found = presetNames.indexOf (name);
    showEntry (found >= 0 ? found : 1);
}

void QV_PresetMenu::selectByPath (const juce::String& path, const juce::String& name)
{
    const auto found = presetPaths.indexOf (path);

    if (found >= 0)
        showEntry (found);
    else
        selectByName (name);
}
} // namespace korvinate
