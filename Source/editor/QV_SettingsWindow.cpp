/*
 * Pairs the settings panel with its window. The panel's onHide and the window's close button both
 * end in hiding, while show () puts the panel in, sizes the window to it and centres it on the
 * editor.
 */
#include "editor/QV_SettingsWindow.h"

namespace korvinate
{
QV_SettingsWindow::QV_SettingsWindow (juce::Component& editorToCentreOn, PluginSettings& settingsToEdit) :
    editor (editorToCentreOn),
    settings (settingsToEdit),
    panel (settings)
{
    panel.onHide = [this] { hide (); };
}

QV_SettingsWindow::~QV_SettingsWindow ()
{
    // Detaches the panel, which the window does not own, before the members are destroyed.
    documentWindow.clearContentComponent ();
}

void QV_SettingsWindow::show ()
{
    documentWindow.setAlwaysOnTop (true);
    documentWindow.setContentNonOwned (&panel, true);
    // The window's own size, which holds the whole panel below the title bar.
    documentWindow.centreAroundComponent (&editor, documentWindow.getWidth (), documentWindow.getHeight ());

    if (!documentWindow.isOnDesktop ())
        documentWindow.addToDesktop ();

    documentWindow.setVisible (true);
}

void QV_SettingsWindow::hide ()
{
    documentWindow.setVisible (false);
}
} // namespace korvinate
