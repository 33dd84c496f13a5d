#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/QV_NewAboutComponent.h"
#include "editor/QV_PresetMenu.h"
#include "editor/QV_ResizableCornerComponent.h"
#include "editor/QV_ScaledImage.h"
#include "editor/QV_SettingsWindow.h"
#include "news/QV_NewsFeedComponent.h"
#include "widgets/FilmStripKnob.h"
#include "widgets/QV_Animation.h"
#include "widgets/QV_ColorKnob.h"
#include "widgets/QV_ComboBox.h"
#include "widgets/QV_ImageButton.h"
#include "widgets/QV_ResizableLabel.h"
#include "widgets/QV_TextButton.h"
#include "widgets/pluginLookAndFeel.h"

#include <array>
#include <memory>
#include <vector>

class ScorchboxAudioProcessor;
class QV_NewFloatParameter;

namespace korvinate
{
class QV_NewsfeedProcessor;
}

// The plug-in window: the pedal with its knobs, LED and footswitch over a
// textured background, the preset bar at the top, the small knobs and the
// circuit menu at the bottom. Designed at 700 x 600 and scaled as a whole.
// Everything the user changes lives in the processor, so a reopened editor
// shows the same state.
class ScorchboxAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      public juce::Slider::Listener,
                                      public juce::ComboBox::Listener,
                                      public juce::Button::Listener,
                                      public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 50;
    // How long a colour knob's caption shows the value text after a change.
    static constexpr int captionValueHoldMs = 300;

    explicit ScorchboxAudioProcessorEditor (ScorchboxAudioProcessor& processorToEdit);
    ~ScorchboxAudioProcessorEditor () override;

    void paint (juce::Graphics&) override;
    void resized () override;
    void timerCallback () override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    // Design size, the "Small" (and minimum) size and the "Big" size.
    const int baseWidth = 700, baseHeight = 600;
    const int smallWidth = 466, smallHeight = 400;
    const int bigWidth = 1050, bigHeight = 900;
    // The artwork has twice the resolution of the design units.
    const double imageScale = 0.5;
    const juce::Colour darkThemeColour{ 0xff3f3f3f };
    const juce::Colour lightThemeColour{ 0xfff0e9de };

    float getScaleX () const noexcept { return scaleX; }
    float getScaleY () const noexcept { return scaleY; }
    bool isLayoutEditMode () const noexcept { return layoutEditMode; }
    const juce::String& getEditorPresetName () const noexcept { return editorPresetName; }

    korvinate::QV_PresetMenu& getPresetMenu () noexcept { return presetMenu; }
    korvinate::QV_ComboBox& getLogoMenu () noexcept { return logoMenu; }
    korvinate::QV_ComboBox& getCircuitMenu () noexcept { return circuitMenu; }
    korvinate::QV_ImageButton& getFootswitch () noexcept { return footswitch; }
    QV_Animation& getLed () noexcept { return *led; }
    korvinate::QV_NewAboutComponent& getAboutPanel () noexcept { return aboutPanel; }
    korvinate::QV_SettingsWindow& getSettingsWindow () noexcept { return settingsWindow; }
    korvinate::QV_ResizableCornerComponent& getResizeCorner () noexcept { return *resizeCorner; }
    const juce::ComponentBoundsConstrainer& getResizeConstrainer () const noexcept { return resizeConstrainer; }
    korvinate::QV_NewsFeedComponent& getNewsComponent () noexcept { return *newsComponent; }
    pluginLookAndFeel& getEditorLookAndFeel () noexcept { return *editorLookAndFeel; }

private:
    void buildLogoMenu ();
    void buildPresetMenu ();
    void buildPresetBar ();
    void buildToneKnobs ();
    void buildFootswitchAndLed ();
    void buildBottomRow ();
    QV_TextButton& addPresetBarButton (std::unique_ptr<QV_TextButton>& button, const juce::String& name,
                                       const juce::String& text);

    void layOutPresetBar (float sx, float sy);
    void layOutPedal (float sx, float sy);
    void layOutBottomRow (float sx, float sy);

    void logoMenuChosen (int itemId);
    void presetMenuChanged ();
    void toggleLayoutEditMode ();
    void savePreset ();
    // The circuit menu's item for what MODS selects: its circuit, or for the
    // values above the circuits the circuit the processor keeps using.
    int circuitMenuIdToShow () const;
    void deletePreset ();
    void randomiseParameters ();
    void revertPreset ();
    void markPresetModified ();
    void handOverNews (korvinate::QV_NewsfeedProcessor& newsStore);
    void updateCaptions ();

    // The parameter a slider is bound to, or null for the LED and unknown sliders.
    QV_NewFloatParameter* parameterFor (const juce::Slider*) const;
    korvinate::QV_ColorKnob* asColourKnob (const juce::Slider*) const;

    ScorchboxAudioProcessor& audioProcessor;

    float scaleX = 1.0f, scaleY = 1.0f;

    juce::Image backgroundImage;
    juce::Image pedalImage;
    // The maker's word mark, parsed once and recoloured.
    std::unique_ptr<juce::Drawable> logoDrawable;
    korvinate::QV_ScaledImage pedalView;
    std::unique_ptr<pluginLookAndFeel> editorLookAndFeel;
    korvinate::QV_NewAboutComponent aboutPanel;
    korvinate::QV_SettingsWindow settingsWindow;
    korvinate::QV_ComboBox logoMenu;
    std::unique_ptr<QV_TextButton> prevButton, nextButton, saveButton, delButton, randButton, resetButton, hqButton;
    korvinate::QV_PresetMenu presetMenu;
    juce::Label pluginVersion;
    std::unique_ptr<korvinate::FilmStripKnob> gainSlider, bassSlider, midSlider, trebleSlider, volumeSlider;
    std::unique_ptr<QV_Animation> led;
    korvinate::QV_ImageButton footswitch;
    QV_ResizableLabel inLabel, outLabel, mixLabel, gateLabel, typeLabel;
    // IN, OUT, MIX, GATE
    std::array<std::unique_ptr<korvinate::QV_ColorKnob>, 4> colourKnobs;
    korvinate::QV_ComboBox circuitMenu;
    std::unique_ptr<korvinate::QV_ResizableCornerComponent> resizeCorner;
    juce::ComponentBoundsConstrainer resizeConstrainer;
    std::vector<korvinate::FilmStripKnob*> filmStripKnobs;
    std::vector<QV_Animation*> animations;
    std::vector<korvinate::QV_ImageButton*> imageButtons;
    std::unique_ptr<korvinate::QV_NewsFeedComponent> newsComponent;
    bool newsHandedOver = false, newsReadHandedBack = false;
    juce::String editorPresetName;
    juce::Random randomGenerator;
    bool layoutEditMode = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScorchboxAudioProcessorEditor)
};
