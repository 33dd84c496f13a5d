/*
 * Builds one folder row: a caption label, a read-only field that shows the current path, and a
 * "..." button. The button opens a folder chooser through DesktopServices, starting at the user's
 * home folder. A chosen folder replaces the stored path and the field's text together. The row
 * only holds the path; its owner reads it with getPath ().
 */
#include "editor/pathSetting.h"

#include "editor/DesktopServices.h"

namespace korvinate
{
namespace
{
const juce::Colour panelColour (0xff393a3c);
} // namespace

pathSetting::pathSetting (const juce::String& caption, const juce::String& initialPath)
{
    captionLabel.setText (caption, juce::dontSendNotification);
    captionLabel.setFont (juce::Font (15.0f, juce::Font::bold));
    captionLabel.setJustificationType (juce::Justification::centredLeft);
    captionLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    captionLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    captionLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    captionLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    addAndMakeVisible (captionLabel);

    pathField.setMultiLine (false);
    // Read-only, so the path changes only through the chooser or setPath () and the field never
    // drifts from the stored path.
    pathField.setReadOnly (true);
    addAndMakeVisible (pathField);

    chooseButton.addListener (this);
    addAndMakeVisible (chooseButton);

    setPath (initialPath);
    setSize (rowWidth, rowHeight);
}

pathSetting::~pathSetting ()
{
    chooseButton.removeListener (this);
}

void pathSetting::paint (juce::Graphics& g)
{
    g.fillAll (panelColour);
}

void pathSetting::resized ()
{
    captionLabel.setBounds (8, 8, 64, 24);
    pathField.setBounds (80, 8, 240, 24);
    chooseButton.setBounds (336, 8, 31, 24);
}

void pathSetting::setPath (const juce::String& newPath)
{
    path = newPath;
    pathField.setText (path, true);
}

void pathSetting::buttonClicked (juce::Button* button)
{
    if (button != &chooseButton)
        return;

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // When the chooser returns nothing, the if-test fails and the old path stays.
    if (const auto chosen = DesktopServices::get ().chooseFolder ("Select new path...", home))
        setPath (chosen->getFullPathName () + "/");
}
} // namespace korvinate
