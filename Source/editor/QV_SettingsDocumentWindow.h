#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvinate
{
// The desktop window "Settings". It joins the desktop only when first shown,
// and its close button hides it (like "Cancel") instead of destroying it.
class QV_SettingsDocumentWindow : public juce::DocumentWindow
{
public:
    QV_SettingsDocumentWindow ();

    void closeButtonPressed () override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_SettingsDocumentWindow)
};
} // namespace korvinate
