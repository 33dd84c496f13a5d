/*
 * Builds the settings panel over a PluginSettings object: four path rows seeded from the stored
 * folders, two toggles seeded from the stored flags, and Save and Cancel buttons this component
 * listens to. Edits stay in the rows and toggles until Save copies all of them back, writes the
 * settings file, hides the panel through onHide and shows a restart message. Cancel only hides,
 * leaving the settings object untouched. All positions are fixed pixels inside the 400 x 300
 * panel.
 */
#include "editor/SettingsGUI.h"

#include "editor/DesktopServices.h"

namespace korvinate
{
namespace
{
const juce::Colour panelColour (0xff393a3c);

void setUpHeading (juce::Label& label, const juce::String& text, const juce::Font& font)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
}
} // namespace

SettingsGUI::SettingsGUI (PluginSettings& settingsToEdit) : settings (settingsToEdit)
{
    setUpHeading (headingLabel, "PATHS", juce::Font (12.0f, juce::Font::bold));
    addAndMakeVisible (headingLabel);
    noteLabel.setName ("noteLabel");
    setUpHeading (noteLabel, "(Please restart the plugin after saving)", juce::Font (10.0f, juce::Font::italic));
    addAndMakeVisible (noteLabel);

    // save () reads the rows back by these same indices, so reordering the rows here must be
    // mirrored there.
    rows[0] = std::make_unique<pathSetting> ("Settings:", settings.settingsPath);
    rows[1] = std::make_unique<pathSetting> ("Presets:", settings.presetsPath);
    rows[2] = std::make_unique<pathSetting> ("Samples:", settings.samplesPath);
    rows[3] = std::make_unique<pathSetting> ("IR:", settings.irFilesPath);

    for (auto& row : rows)
        addAndMakeVisible (*row);

    for (auto* toggle : { &legacyParametersToggle, &disableNewsfeedToggle })
    {
        toggle->setColour (juce::ToggleButton::textColourId, juce::Colours::white);
        addAndMakeVisible (*toggle);
    }

    disableNewsfeedToggle.setToggleState (settings.newsfeedDisabled, juce::dontSendNotification);
    legacyParametersToggle.setToggleState (settings.usingLegacyParameters, juce::dontSendNotification);

    saveButton.setName ("saveButton");
    cancelButton.setName ("cancelButton");

    for (auto* button : { &saveButton, &cancelButton })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    // Sized last, once every child exists, so the first resized () lays all of them out.
    setSize (panelWidth, panelHeight);
}

SettingsGUI::~SettingsGUI ()
{
    saveButton.removeListener (this);
    cancelButton.removeListener (this);
}

void SettingsGUI::paint (juce::Graphics& g)
{
    g.fillAll (panelColour);
}

void SettingsGUI::resized ()
{
    headingLabel.setBounds (0, 10, getWidth (), 15);
    noteLabel.setBounds (0, 25, getWidth (), 15);

    // Rows are stacked every 30 px from y = 50, so row 3 spans 140 to 170 and stays clear of the
    // toggles at 190 and 220.
    for (int i = 0; i < (int) rows.size (); ++i)
        rows[(size_t) i]->setBounds (0, 50 + 30 * i, pathSetting::rowWidth, pathSetting::rowHeight);

    legacyParametersToggle.setBounds (10, 190, 200, 20);
    disableNewsfeedToggle.setBounds (10, 220, 200, 20);
    saveButton.setBounds (110, 260, 80, 24);
    // Cancel starts 90 px after Save's left edge, which leaves a 10 px gap after Save's 80 px
    // width.
    cancelButton.setBounds (saveButton.getX () + 90, 260, 80, 24);
}

void SettingsGUI::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
        save ();
    else if (button == &cancelButton)
        hide ();
}

void SettingsGUI::save ()
{
    // Every field is copied, changed or not, so the file always gets the panel's full state.
    settings.settingsPath = rows[0]->getPath ();
    settings.presetsPath = rows[1]->getPath ();
    settings.samplesPath = rows[2]->getPath ();
    settings.irFilesPath = rows[3]->getPath ();
    settings.newsfeedDisabled = disableNewsfeedToggle.getToggleState ();
    settings.usingLegacyParameters = legacyParametersToggle.getToggleState ();

    // A failed write is not reported; the restart note applies either way.
    settings.saveSettings ();
    hide ();
    DesktopServices::get ().showMessage ("Scorch Box", "Please, restart your DAW to apply the new saved settings.",
                                         nullptr);
}

void SettingsGUI::hide ()
{
    // With no onHide set, Save and Cancel leave the panel on screen; Save still writes and shows
    // its message.
    if (onHide != nullptr)
        onHide ();
}
} // namespace korvinate
