#pragma once

#include "editor/QV_AboutGUI.h"

namespace korvinate
{
// Full-size translucent overlay over the editor with the about panel centred
// in it. Only the panel's "x" button hides it.
class QV_NewAboutComponent : public juce::Component
{
public:
    QV_NewAboutComponent ();

    void paint (juce::Graphics&) override;
    void resized () override;

    QV_AboutGUI& getPanel () noexcept { return panel; }

private:
    QV_AboutGUI panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_NewAboutComponent)
};
} // namespace korvinate
