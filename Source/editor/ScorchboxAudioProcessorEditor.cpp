// Construction, painting and teardown of the editor. The layout is in
// EditorLayout.cpp, the event handling and the timer in EditorEvents.cpp.

#include "editor/ScorchboxAudioProcessorEditor.h"

#include "BinaryData.h"
#include "core/ScorchboxAudioProcessor.h"
#include "editor/DesktopServices.h"
#include "widgets/QV_Typefaces.h"

namespace
{
// Shown in brackets on the second line of the about panel's version label.
const char* const buildIdentifier = "b0007.20cc89a";
// The preset chosen when the processor has neither a preset index nor a name.
const char* const initialPresetName = "00 - INIT";

// Turns one icon-font code point into a string, for the preset bar's button texts.
juce::String glyph (juce::juce_wchar character)
{
    return juce::String::charToString (character);
}

juce::Image loadImage (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// The about panel's body text, with paragraphs separated by blank lines.
juce::String aboutText ()
{
    return juce::String ("Analog modeled british distortion pedal.") + "\r\n\r\n" +
           "Circuit modelling, DSP and design by the Korvinate team." + "\r\n\r\n" +
           "Please visit korvinate.com for the end-user license agreement and for support.";
}
} // namespace

ScorchboxAudioProcessorEditor::ScorchboxAudioProcessorEditor (ScorchboxAudioProcessor& processorToEdit) :
    juce::AudioProcessorEditor (processorToEdit),
    audioProcessor (processorToEdit),
    settingsWindow (*this, processorToEdit.settings)
{
    // Created first, because every build step below hands it to widgets.
    editorLookAndFeel = std::make_unique<pluginLookAndFeel> (this);
    setLookAndFeel (editorLookAndFeel.get ());
    // Popup menus use the two theme colours, swapped for the highlighted item.
    editorLookAndFeel->setColour (juce::PopupMenu::highlightedBackgroundColourId, lightThemeColour);
    editorLookAndFeel->setColour (juce::PopupMenu::highlightedTextColourId, darkThemeColour);
    editorLookAndFeel->setColour (juce::PopupMenu::backgroundColourId, darkThemeColour);
    editorLookAndFeel->setColour (juce::PopupMenu::textColourId, lightThemeColour);
    editorLookAndFeel->setColour (juce::BubbleComponent::backgroundColourId, darkThemeColour);
    editorLookAndFeel->setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xd9f0e9de));
    editorLookAndFeel->setColour (juce::TooltipWindow::textColourId, juce::Colour (0xd9f0e9de));
    // The preset menu's "Default" (nothing selected) is drawn in this colour, at half alpha.
    editorLookAndFeel->setColour (juce::ComboBox::textColourId, lightThemeColour);
    // Seeded from the millisecond counter, so each editor instance gets its own random sequence.
    randomGenerator.setSeed ((juce::int64) juce::Time::getMillisecondCounter ());

    // The build steps only create and style widgets; all sizes and positions come from resized.
    buildLogoMenu ();
    buildPresetMenu ();
    buildPresetBar ();

    pluginVersion.setName ("pluginVersion");
    pluginVersion.setText ("v" JucePlugin_VersionString, juce::dontSendNotification);
    pluginVersion.setLookAndFeel (editorLookAndFeel.get ());
    pluginVersion.setColour (juce::Label::textColourId, lightThemeColour);
    pluginVersion.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (pluginVersion);

    newsComponent =
        std::make_unique<korvinate::QV_NewsFeedComponent> (lightThemeColour, korvinate::QV_Typefaces::getIcons ());
    newsComponent->setName ("newsFeed");
    newsComponent->setLinkLauncher ([] (const juce::URL& url)
                                    { korvinate::DesktopServices::get ().openInBrowser (url); });
    addAndMakeVisible (*newsComponent);

    backgroundImage = loadImage (BinaryData::background_png, BinaryData::background_pngSize);
    pedalImage = loadImage (BinaryData::pedal_png, BinaryData::pedal_pngSize);
    logoDrawable = juce::Drawable::createFromImageData (BinaryData::logo_svg, (size_t) BinaryData::logo_svgSize);

    // Recolours the parts of the SVG drawn in that colour with the light theme colour; this is
    // skipped if the data did not parse.
    if (logoDrawable != nullptr)
        logoDrawable->replaceColour (juce::Colour (0xff000000), lightThemeColour);

    pedalView.setName ("Plugin BG");
    pedalView.layoutEditMode = false;
    addAndMakeVisible (pedalView);

    buildToneKnobs ();
    buildFootswitchAndLed ();
    buildBottomRow ();

    auto& about = aboutPanel.getPanel ();
    // Two lines: the version, then the build identifier in brackets.
    about.getVersionLabel ().setText (juce::String ("v" JucePlugin_VersionString) + "\n(" + buildIdentifier + ")",
                                      juce::dontSendNotification);
    about.getContentBox ().setText (aboutText (), false);
    about.getFooterLabel ().setText ("(c) Korvinate. All rights reserved.", juce::dontSendNotification);
    aboutPanel.setName ("aboutPanel");
    addAndMakeVisible (aboutPanel);
    // Added after the widgets so it covers them when shown; the resize corner added next still
    // sits above it.
    aboutPanel.setVisible (false);

    resizeCorner = std::make_unique<korvinate::QV_ResizableCornerComponent> (this, &resizeConstrainer);
    resizeCorner->setName ("resizeCorner");
    // A double click on the corner returns the editor to the design size.
    resizeCorner->defaultSize = { baseWidth, baseHeight };
    addAndMakeVisible (*resizeCorner);
    // Starts invisible; hovering over it shows it.
    resizeCorner->setAlpha (0.0f);

    // A stored size outside the limits is applied as it is; the limits only
    // act on later resizing.
    setSize (audioProcessor.newCurrentWidth, audioProcessor.newCurrentHeight);

    // With no primary display the big size is the upper limit; otherwise the display's usable area
    // is.
    auto maximumWidth = bigWidth, maximumHeight = bigHeight;

    if (const auto* display = juce::Desktop::getInstance ().getDisplays ().getPrimaryDisplay ())
    {
        maximumWidth = display->userArea.getWidth ();
        maximumHeight = display->userArea.getHeight ();
    }

    resizeConstrainer.setSizeLimits (smallWidth, smallHeight, maximumWidth, maximumHeight);
    // Fixed to the design ratio 700 : 600 (about 1.167), so width and height change together and
    // sx and sy stay nearly equal.
    resizeConstrainer.setFixedAspectRatio ((double) ((float) baseWidth / (float) baseHeight));
    // Later resizes, including drags on the corner, are checked against these limits from here on.
    setConstrainer (&resizeConstrainer);

    startTimer (timerIntervalMs);
}

ScorchboxAudioProcessorEditor::~ScorchboxAudioProcessorEditor ()
{
    // Stopped first so no timer callback runs while the editor is being torn down.
    stopTimer ();
    // Detaches the editor's own look and feel before it goes away.
    setLookAndFeel (nullptr);
    newsComponent.reset ();
    // These vectors only list widgets owned by other members, so clearing them destroys nothing.
    filmStripKnobs.clear ();
    animations.clear ();
    imageButtons.clear ();
    // The widgets go before editorLookAndFeel, which is declared before them.
}

void ScorchboxAudioProcessorEditor::buildLogoMenu ()
{
    addAndMakeVisible (logoMenu);
    logoMenu.setName ("logoMenu");
    logoMenu.addListener (this);
    logoMenu.setEditableText (false);
    logoMenu.setLookAndFeel (editorLookAndFeel.get ());

    for (const auto id : { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId,
                           juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId })
        logoMenu.setColour (id, juce::Colour (0x00000000));

    logoMenu.setColour (juce::ComboBox::textColourId, lightThemeColour);

    auto* root = logoMenu.getRootMenu ();
    // Ids 1, 2 and 100 to 103 are the ones EditorLinks::forMenuItem maps to web pages, so they
    // must stay in step with it.
    root->addItem (1, "Visit Korvinate Website");
    root->addItem (2, "Open Online Manual");
    root->addSeparator ();

    juce::PopupMenu online;
    online.addItem (100, "Korvinate YouTube");
    online.addItem (101, "Facebook Page");
    online.addItem (102, "Facebook User Group");
    online.addItem (103, "Korvinate User Area");
    root->addSubMenu ("Korvinate Online", online, true);
    root->addSeparator ();
    root->addItem (4, "About");
    root->addSeparator ();
    root->addItem (5, "Settings");
    root->addSeparator ();

    juce::PopupMenu sizes;
    sizes.addItem (203, "Small");
    sizes.addItem (204, "Default");
    sizes.addItem (205, "Big");
    root->addSubMenu ("Size", sizes, true);
    root->addSeparator ();
    root->addItem (999, "Edit");
}

void ScorchboxAudioProcessorEditor::buildPresetMenu ()
{
    // The preset tree is scanned first, so the name lookup below has entries to search.
    presetMenu.setPresetsFolder (audioProcessor.settings.presetsPath);
    addAndMakeVisible (presetMenu);
    presetMenu.setName ("presetMenu");
    presetMenu.addListener (this);
    presetMenu.setEditableText (false);
    presetMenu.setLookAndFeel (editorLookAndFeel.get ());

    for (const auto id :
         { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId, juce::ComboBox::buttonColourId })
        presetMenu.setColour (id, juce::Colour (0x00000000));

    presetMenu.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xffececec));
    presetMenu.setColour (juce::ComboBox::textColourId, lightThemeColour);
    presetMenu.setTextWhenNothingSelected ("Default");

    // Entry 0 is shown before the stored preset is looked up.
    presetMenu.showEntry (0);

    // Without an initial preset at start-up the processor has no name yet.
    editorPresetName = audioProcessor.currentPresetIndex == 0.0f && audioProcessor.currentPresetName.isEmpty ()
                           ? juce::String (initialPresetName)
                           : audioProcessor.currentPresetName;
    // A name with no entry falls back to entry 1.
    presetMenu.selectByName (editorPresetName);
    // The processor's index is overwritten with the menu's, so both agree on the entry in use; the
    // field is a float.
    audioProcessor.currentPresetIndex = (float) presetMenu.getCurrentIndex ();
    // Restores the "*" mark from the processor's state.
    presetMenu.setModified (audioProcessor.presetModified);
}

// Creates one preset-bar button in the owning pointer and registers the editor as its listener. It
// returns the button so the caller can chain the font setting.
QV_TextButton& ScorchboxAudioProcessorEditor::addPresetBarButton (std::unique_ptr<QV_TextButton>& button,
                                                                  const juce::String& name, const juce::String& text)
{
    button = std::make_unique<QV_TextButton> (lightThemeColour, lightThemeColour);
    addAndMakeVisible (*button);
    button->setName (name);
    button->setButtonText (text);
    button->addListener (this);
    return *button;
}

void ScorchboxAudioProcessorEditor::buildPresetBar ()
{
    using korvinate::QV_Typefaces;
    const juce::Font icons (QV_Typefaces::getIcons ());

    // These fonts are at design size; layOutPresetBar replaces them with scaled ones on each
    // resize.
    addPresetBarButton (prevButton, "prevButton", glyph (QV_Typefaces::caretLeft))
        .setButtonFont (icons.withPointHeight (18.0f));
    addPresetBarButton (nextButton, "nextButton", glyph (QV_Typefaces::caretRight))
        .setButtonFont (icons.withPointHeight (18.0f));
    addPresetBarButton (saveButton, "saveButton", glyph (QV_Typefaces::save))
        .setButtonFont (icons.withPointHeight (14.0f));
    addPresetBarButton (delButton, "delButton", glyph (QV_Typefaces::remove))
        .setButtonFont (icons.withPointHeight (14.0f));
    addPresetBarButton (randButton, "randButton", glyph (QV_Typefaces::random))
        .setButtonFont (icons.withPointHeight (12.0f));
    addPresetBarButton (resetButton, "resetButton", glyph (QV_Typefaces::repeat))
        .setButtonFont (icons.withPointHeight (12.0f));

    auto& hq = addPresetBarButton (hqButton, "hqButton", "HQ");
    hq.setButtonFont (juce::Font (QV_Typefaces::getBold ()).withPointHeight (12.0f));
    // HQ is a toggle, and its own look and feel draws the text in a different colour while it is
    // off.
    hq.setClickingTogglesState (true);
    hq.getButtonLookAndFeel ().setColour (juce::TextButton::textColourOnId, lightThemeColour);
    hq.getButtonLookAndFeel ().setColour (juce::TextButton::textColourOffId, juce::Colour (0x80f0e9de));
}

void ScorchboxAudioProcessorEditor::buildToneKnobs ()
{
    // All five knobs share one film-strip image.
    const auto strip = loadImage (BinaryData::knob_strip_png, BinaryData::knob_strip_pngSize);
    const std::pair<std::unique_ptr<korvinate::FilmStripKnob>*, const char*> knobs[] = {
        { &gainSlider, "gainSlider" },     { &bassSlider, "bassSlider" },     { &midSlider, "midSlider" },
        { &trebleSlider, "trebleSlider" }, { &volumeSlider, "volumeSlider" },
    };
    // Parallel to knobs: entry i of one goes with entry i of the other, so both lists must keep
    // the same order.
    const int parameters[] = { ParamIndex::gain, ParamIndex::bass, ParamIndex::mid, ParamIndex::treble,
                               ParamIndex::volume };

    for (size_t i = 0; i < std::size (knobs); ++i)
    {
        auto& parameter = audioProcessor.getParameterAt (parameters[i]);
        auto& knob = *knobs[i].first;
        knob = std::make_unique<korvinate::FilmStripKnob> (strip, &parameter);
        addAndMakeVisible (*knob);
        knob->setName (knobs[i].second);
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob->setTextValueSuffix ({});
        knob->setShowValueBubble (true);
        // The value bubble is drawn in the editor rather than inside the small knob.
        knob->setBubbleParent (this);
        knob->setLookAndFeel (editorLookAndFeel.get ());
        knob->addListener (this);
        // The range is normalised to 0-1, and an alt-double-click returns the knob to the
        // parameter's default.
        knob->setRange (0.0, 1.0, 0.0);
        knob->setDoubleClickReturnValue (true, parameter.getDefaultValue (), juce::ModifierKeys::altModifier);
        knob->setAlpha (1.0f);
        knob->setLayoutEditMode (false);
        // filmStripKnobs only lists the knobs owned by the unique pointers above.
        filmStripKnobs.push_back (knob.get ());
    }
}

void ScorchboxAudioProcessorEditor::buildFootswitchAndLed ()
{
    led = std::make_unique<QV_Animation> (loadImage (BinaryData::led_strip_png, BinaryData::led_strip_pngSize), 2);
    addAndMakeVisible (*led);
    led->setName ("powerLed");
    led->setSliderStyle (juce::Slider::RotaryVerticalDrag);
    led->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    led->setTextValueSuffix ({});
    led->setRange (0.0, 1.0, 0.0);
    led->setAlpha (1.0f);
    led->setLayoutEditMode (false);
    animations.push_back (led.get ());

    addAndMakeVisible (footswitch);
    footswitch.setName ("footswitch");
    const auto up = loadImage (BinaryData::footswitch_up_png, BinaryData::footswitch_up_pngSize);
    const auto down = loadImage (BinaryData::footswitch_down_png, BinaryData::footswitch_down_pngSize);
    const juce::Colour clear (0x00000000);
    // Uses the up image when released and the down image while pressed, with no separate hover
    // image.
    footswitch.setImages (true, true, true, up, 1.0f, clear, {}, 1.0f, clear, down, 1.0f, clear, 0.0f);
    footswitch.addListener (this);
    // A press does not flip the button's own state; the editor's listener receives the click
    // instead.
    footswitch.setClickingTogglesState (false);
    footswitch.setAlpha (1.0f);
    footswitch.setLayoutEditMode (false);
    imageButtons.push_back (&footswitch);
}

void ScorchboxAudioProcessorEditor::buildBottomRow ()
{
    const juce::Colour knobBackground (0xccaba69e);
    // Captions, parameters and knobNames are indexed together with colourKnobs as 0 IN, 1 OUT, 2
    // MIX and 3 GATE, the order layOutBottomRow relies on when it puts colourKnobs[3] under GATE.
    const std::pair<QV_ResizableLabel*, const char*> captions[] = {
        { &inLabel, "IN" }, { &outLabel, "OUT" }, { &mixLabel, "MIX" }, { &gateLabel, "GATE" }
    };
    const int parameters[] = { ParamIndex::inputGain, ParamIndex::outputGain, ParamIndex::mix, ParamIndex::gate };
    const char* const knobNames[] = { "inKnob", "outKnob", "mixKnob", "gateKnob" };

    // Each of the three arrays is read at i, so each needs as many entries as colourKnobs.
    for (size_t i = 0; i < colourKnobs.size (); ++i)
    {
        auto& caption = *captions[i].first;
        addAndMakeVisible (caption);
        caption.setName (captions[i].second);
        caption.setText (captions[i].second, juce::dontSendNotification);
        caption.setJustificationType (juce::Justification::centred);
        caption.setColour (juce::Label::textColourId, lightThemeColour);

        auto& parameter = audioProcessor.getParameterAt (parameters[i]);
        auto& knob = colourKnobs[i];
        knob = std::make_unique<korvinate::QV_ColorKnob> (knobBackground, lightThemeColour, &parameter);
        addAndMakeVisible (*knob);
        knob->setName (knobNames[i]);
        knob->addListener (this);
        knob->setRange (0.0, 1.0, 0.0);
        knob->setDoubleClickReturnValue (true, parameter.getDefaultValue (), juce::ModifierKeys::altModifier);
    }

    addAndMakeVisible (typeLabel);
    typeLabel.setName ("TYPE");
    typeLabel.setText ("TYPE", juce::dontSendNotification);
    typeLabel.setJustificationType (juce::Justification::centred);
    typeLabel.setColour (juce::Label::textColourId, lightThemeColour);

    addAndMakeVisible (circuitMenu);
    circuitMenu.setName ("circuitMenu");
    circuitMenu.addListener (this);
    circuitMenu.setEditableText (false);
    circuitMenu.setLookAndFeel (editorLookAndFeel.get ());

    for (const auto id : { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId,
                           juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId })
        circuitMenu.setColour (id, juce::Colour (0x00000000));

    circuitMenu.setColour (juce::ComboBox::textColourId, lightThemeColour);
    circuitMenu.setColour (juce::ComboBox::outlineColourId, lightThemeColour);
    // Item ids start at 1, so Default is 1 and Modern is 4.
    circuitMenu.addItemList ({ "Default", "Bright", "Hi Gain", "Modern" }, 1);
    // Set without notifying, so building the menu does not trigger a change.
    circuitMenu.setSelectedId (circuitMenuIdToShow (), juce::dontSendNotification);
}

void ScorchboxAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Recomputed here so the drawing always matches the current size.
    scaleX = (float) getWidth () / (float) baseWidth;
    scaleY = (float) getHeight () / (float) baseHeight;

    g.fillAll (juce::Colour (0xff171819));

    // When the embedded image failed to load, only the flat fill is drawn.
    if (backgroundImage.isValid ())
    {
        // A little larger than the window; the excess is clipped.
        const auto scale = (float) (scaleX * imageScale) * 1.12f;
        g.drawImageTransformed (backgroundImage, juce::AffineTransform::scale (scale));
    }

    // The logo is scaled to 0.12, moved to (10, 10) and then scaled by the editor factors, so it
    // starts at (10 * sx, 10 * sy), the logo menu's corner: (15, 15) at 1050 x 900.
    if (logoDrawable != nullptr)
        logoDrawable->draw (g, 1.0f,
                            juce::AffineTransform::scale (0.12f).translated (10.0f, 10.0f).scaled (scaleX, scaleY));
}
