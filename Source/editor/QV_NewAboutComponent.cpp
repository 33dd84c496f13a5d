/*
 * Tints its whole area and keeps the fixed-size about panel centred, for example at (207, 130) in
 * a 700 x 600 editor.
 */
#include "editor/QV_NewAboutComponent.h"

namespace korvinate
{
QV_NewAboutComponent::QV_NewAboutComponent ()
{
    addAndMakeVisible (panel);
}

void QV_NewAboutComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x33000000));
}

void QV_NewAboutComponent::resized ()
{
    panel.setBounds (getLocalBounds ().withSizeKeepingCentre (QV_AboutGUI::panelWidth, QV_AboutGUI::panelHeight));
}
} // namespace korvinate
