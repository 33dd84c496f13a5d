#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvinate
{
// The preset selector: shows the current preset's name and, when clicked, a
// popup of the preset folder tree (one submenu per folder, sorted naturally)
// with "Open presets folder" at the end. Entries are numbered by a depth-first
// walk of that tree; the menu only shows names and notifies its listeners, the
// editor loads the files.
class QV_PresetMenu : public juce::ComboBox
{
public:
    QV_PresetMenu ();
    ~QV_PresetMenu () override;

    // Return and the arrow keys do nothing here; keys go on to the parents.
    bool keyPressed (const juce::KeyPress&) override;
    void showPopup () override;

    // Sets the root folder and rescans the tree without showing anything.
    void setPresetsFolder (const juce::String& folderPath);
    // Shows the current entry's name, with "*" appended when the mark is set.
    void setModified (bool isModified);
    bool isModifiedMarkShown () const noexcept { return modifiedMark; }

    // Steps with wrap-around; each shows the chosen entry and notifies.
    void selectPrevious ();
    void selectNext ();
    // The first entry with exactly this name, or entry 1 when none has it.
    void selectByName (const juce::String& name);
    // The entry of this file, which tells apart presets of one name in
    // different folders; by name as above when no entry has the path.
    void selectByPath (const juce::String& path, const juce::String& name);
    // Makes entry i current and shows its name (empty past the end).
    void showEntry (int index);

    int getCurrentIndex () const noexcept { return currentIndex; }
    const juce::String& getPresetsRoot () const noexcept { return presetsRoot; }
    const juce::StringArray& getPresetNames () const noexcept { return presetNames; }
    const juce::StringArray& getPresetPaths () const noexcept { return presetPaths; }
    // The path of entry i, empty past the end.
    juce::String getPathAt (int index) const { return presetPaths[index]; }

    // Rescans the tree and returns the popup as showPopup opens it.
    juce::PopupMenu createPopupMenu ();
    // What choosing popup item `result` does (0 when dismissed or for the folder item).
    static void menuResult (int result, QV_PresetMenu* menu);

private:
    void addFolderToMenu (juce::PopupMenu& menu, const juce::File& folder);
    void dropEntriesBeyondBuild ();

    int currentIndex = 1;
    juce::String presetsRoot;
    int buildCounter = 0;
    juce::StringArray presetPaths;
    juce::StringArray presetNames;
    bool modifiedMark = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_PresetMenu)
};
} // namespace korvinate
