#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace korvinate
{

// Small vector knob: a flat background disc with a concentric fill disc whose
// diameter follows the value, from nothing at the minimum to the whole knob
// at the maximum. Carries a short-lived "value is changing" flag that the
// editor raises and the knob clears once the user has let go.
class QV_ColorKnob : public juce::Slider, public juce::Timer
{
public:
    class QV_ColorKnobLAF : public juce::LookAndFeel_V3
    {
    public:
        QV_ColorKnobLAF (juce::Colour backgroundColour, juce::Colour fillColour);

        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    };

    // parameter (not owned) is the parameter the editor binds the knob to; it may be null.
    QV_ColorKnob (juce::Colour backgroundColour, juce::Colour fillColour, juce::AudioProcessorParameter* parameter);
    ~QV_ColorKnob () override;

    juce::AudioProcessorParameter* getParameter () const noexcept { return parameter; }

    // Raises the flag and checks every holdMs whether it may be cleared.
    void markValueChange (int holdMs = 300);
    bool isValueChangeActive () const noexcept { return valueChangeActive; }

    void mouseExit (const juce::MouseEvent&) override;
    // Clears the flag on the first tick without a mouse button held on the knob.
    void timerCallback () override;

private:
    bool valueChangeActive = false;
    QV_ColorKnobLAF knobLookAndFeel;
    juce::AudioProcessorParameter* parameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_ColorKnob)
};

} // namespace korvinate
