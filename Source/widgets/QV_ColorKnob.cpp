/*
 * Implements the disc knob. Its look-and-feel paints a background ellipse and a concentric fill
 * ellipse scaled by the slider position. The knob also holds a flag that markValueChange raises.
 * The timer then clears the flag on the first tick with no mouse button down on the knob, so the
 * flag stays up through a drag and for at least one hold period.
 */
#include "widgets/QV_ColorKnob.h"

namespace korvinate
{

QV_ColorKnob::QV_ColorKnobLAF::QV_ColorKnobLAF (juce::Colour backgroundColour, juce::Colour fillColour)
{
    setColour (juce::Slider::backgroundColourId, backgroundColour);
    setColour (juce::Slider::rotarySliderFillColourId, fillColour);
    // A transparent outline, since the knob has no text box.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
}

// The value shows only as the size of the inner disc; the rotary angles are unused.
void QV_ColorKnob::QV_ColorKnobLAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                      float sliderPos, float, float, juce::Slider& slider)
{
    const auto w = (float) width;
    const auto h = (float) height;

    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.fillEllipse ((float) x, (float) y, w, h);

    const auto cx = (float) x + w * 0.5f;
    const auto cy = (float) y + h * 0.5f;

    g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
    // The disc is the full size times sliderPos, so a 40 px knob at 0.25 gives a 10 px disc
    // spanning 15 to 25 px.
    g.fillEllipse (cx - w * sliderPos * 0.5f, cy - h * sliderPos * 0.5f, w * sliderPos, h * sliderPos);
}

QV_ColorKnob::QV_ColorKnob (juce::Colour backgroundColour, juce::Colour fillColour,
                            juce::AudioProcessorParameter* boundParameter) :
    knobLookAndFeel (backgroundColour, fillColour),
    parameter (boundParameter)
{
    // A vertical drag turns the knob.
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setLookAndFeel (&knobLookAndFeel);
}

QV_ColorKnob::~QV_ColorKnob ()
{
    stopTimer ();
    // The look-and-feel is a member destroyed after this body, so the slider must drop its pointer
    // to it first.
    setLookAndFeel (nullptr);
}

void QV_ColorKnob::markValueChange (int holdMs)
{
    valueChangeActive = true;
    // A repeated call restarts the hold period.
    startTimer (holdMs);
}

void QV_ColorKnob::mouseExit (const juce::MouseEvent& e)
{
    // The slider's own exit handling only removes its value popup, if one is shown.
    juce::Slider::mouseExit (e);
}

void QV_ColorKnob::timerCallback ()
{
    // While a button is held, the timer keeps ticking every holdMs and the flag stays up.
    if (!valueChangeActive || isMouseButtonDown ())
        return;

    valueChangeActive = false;
    stopTimer ();
}

} // namespace korvinate
