/*
 * A titled window with only a close button; it is created off the desktop and hidden, and closing
 * it hides it again.
 */
#include "editor/QV_SettingsDocumentWindow.h"

namespace korvinate
{
QV_SettingsDocumentWindow::QV_SettingsDocumentWindow () :
    juce::DocumentWindow ("Settings", juce::Colour (0xff808080), juce::DocumentWindow::closeButton, false)
{
    setVisible (false);
}

void QV_SettingsDocumentWindow::closeButtonPressed ()
{
    setVisible (false);
}
} // namespace korvinate
