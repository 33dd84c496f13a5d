#pragma once

#include "editor/QV_SettingsDocumentWindow.h"
#include "editor/SettingsGUI.h"

namespace korvinate
{
// Holder of the settings window and its panel, owned by the editor. The
// window stays hidden until show () and is hidden again, never destroyed,
// by its close button, "Save" and "Cancel".
class QV_SettingsWindow : public juce::Component
{
public:
    QV_SettingsWindow (juce::Component& editorToCentreOn, PluginSettings& settingsToEdit);
    ~QV_SettingsWindow () override;

    // Puts the panel in the window, centres it on the editor and shows it.
    void show ();
    void hide ();
    bool isShowing () const { return documentWindow.isVisible (); }

    SettingsGUI& getPanel () noexcept { return panel; }
    QV_SettingsDocumentWindow& getDocumentWindow () noexcept { return documentWindow; }

private:
    juce::Component& editor;
    PluginSettings& settings;
    SettingsGUI panel;
    QV_SettingsDocumentWindow documentWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_SettingsWindow)
};
} // namespace korvinate
