/*
 * Builds the about panel as a fixed 285 x 340 component with a painted logo, name, version and
 * footer labels, a read-only scrolling text box and an "x" button. The version, body and footer
 * texts start empty, and the owner fills them in through the header's getters. The close button
 * hides the parent, not the panel itself, so the panel is meant to sit inside an overlay.
 */
#include "editor/QV_AboutGUI.h"

#include "BinaryData.h"

namespace korvinate
{
namespace
{
// Sets centred white text in the given font without sending a change notification.
void setUpLabel (juce::Label& label, const juce::String& text, const juce::Font& font)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
}
} // namespace

QV_AboutGUI::QV_AboutGUI () :
    childLookAndFeel (std::make_unique<juce::LookAndFeel_V4> ()),
    logo (juce::ImageCache::getFromMemory (BinaryData::about_logo_png, BinaryData::about_logo_pngSize))
{
    // The framework's plain style, so that the editor's label fonts (chosen by
    // name) do not replace the panel's own.
    setLookAndFeel (childLookAndFeel.get ());

    contentBox.setName ("contentBox");
    contentBox.setMultiLine (true, true);
    contentBox.setReadOnly (true);
    contentBox.setScrollbarsShown (true);
    contentBox.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    contentBox.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    contentBox.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    contentBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    addAndMakeVisible (contentBox);

    // The name label shows the plug-in name from the build settings.
    setUpLabel (nameLabel, JucePlugin_Name, juce::Font (12.0f, juce::Font::bold));
    addAndMakeVisible (nameLabel);
    versionLabel.setName ("versionLabel");
    setUpLabel (versionLabel, {}, juce::Font (10.0f, juce::Font::plain));
    addAndMakeVisible (versionLabel);
    footerLabel.setName ("footerLabel");
    setUpLabel (footerLabel, {}, juce::Font (10.0f, juce::Font::plain));
    addAndMakeVisible (footerLabel);

    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    // The plain style outlines buttons in this colour.
    closeButton.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    closeButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    closeButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    closeButton.addListener (this);
    addAndMakeVisible (closeButton);

    // The panel's fixed size; the overlay keeps it at this size whatever its own size is.
    setSize (panelWidth, panelHeight);
}

QV_AboutGUI::~QV_AboutGUI ()
{
    closeButton.removeListener (this);
    // Detached before childLookAndFeel is destroyed along with the members.
    setLookAndFeel (nullptr);
}

void QV_AboutGUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff393a3c));

    // The logo is drawn horizontally centred at y 10 and skipped when the embedded image failed to
    // load.
    if (logo.isValid ())
        g.drawImageAt (logo, (getWidth () - logo.getWidth ()) / 2, 10);
}

void QV_AboutGUI::resized ()
{
    const auto w = getWidth ();
    // A fixed vertical stack: name 50-65, version 83-108, text 133-293 and footer 320-335, all
    // within the 340-unit height, with the close button in the top-right corner.
    nameLabel.setBounds (0, 50, w, 15);
    versionLabel.setBounds (0, nameLabel.getBottom () + 18, w, 25);
    contentBox.setBounds (3, versionLabel.getBottom () + 25, w - 3, 160);
    footerLabel.setBounds (0, 320, w, 15);
    closeButton.setBounds (w - 25, 0, 24, 24);
}

void QV_AboutGUI::buttonClicked (juce::Button* button)
{
    if (button != &closeButton)
        return;

    // Hides the overlay around the panel; with no parent, the click does nothing.
    if (auto* overlay = getParentComponent ())
        overlay->setVisible (false);
}
} // namespace korvinate
