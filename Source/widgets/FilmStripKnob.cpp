/*
 * Implements a film-strip knob that paints the strip frame for its value and shows the value text
 * in a bubble. showBubble creates the bubble, updateBubble fills in its text and places it, and
 * deleteValueBubble removes it, either directly or from the bubble's own timer after a release or
 * a wheel step. The knob's own timer delays the bubble that hovering brings up. In layout-edit
 * mode, press, drag and release go to a ComponentDragger whose constrainer is refreshed on enter
 * and press; otherwise events go to the slider after the bubble is updated.
 */
#include "widgets/FilmStripKnob.h"

#include "widgets/LayoutEditing.h"

#include <cmath>

namespace korvinate
{

namespace
{
// The strip always holds 128 frames, so indexFor maps a proportion of 0.5 to (int) (127 * 0.5) =
// 63.
constexpr int filmStripFrameCount = 128;
// Milliseconds from the pointer entering to the hover bubble appearing.
constexpr int hoverDelayMs = 500;
// Milliseconds the bubble stays after a release or a wheel step before its own timer deletes it.
constexpr int bubbleAfterReleaseMs = 300;
} // namespace

//==============================================================================
FilmStripKnob::KnobPopupDisplayComponent::KnobPopupDisplayComponent (FilmStripKnob& knob) :
    owner (knob),
    font (knob.getLookAndFeel ().getSliderPopupFont (knob))
{
    setAlwaysOnTop (true);
    setAllowedPlacement (knob.getLookAndFeel ().getSliderPopupPlacement (knob));
    setLookAndFeel (&knob.getLookAndFeel ());
}

void FilmStripKnob::KnobPopupDisplayComponent::getContentSize (int& width, int& height)
{
    // The width is the measured text plus 18 px, and the height is 1.6 font heights, so a 14 px
    // font gives (int) 22.4 = 22 px.
    width = (int) std::ceil (font.getStringWidthFloat (text)) + 18;
    height = (int) (font.getHeight () * 1.6f);
}

void FilmStripKnob::KnobPopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (owner.findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, juce::Rectangle<int> (width, height), juce::Justification::centred, 1);
}

void FilmStripKnob::KnobPopupDisplayComponent::timerCallback ()
{
    // This destroys the bubble itself, so nothing may follow this call in this method.
    owner.deleteValueBubble ();
}

//==============================================================================
FilmStripKnob::FilmStripKnob (juce::Image strip, juce::AudioProcessorParameter* parameterToShow) :
    filmStrip (std::move (strip)),
    frames (filmStrip, filmStripFrameCount, false),
    parameter (parameterToShow)
{
    // With no text box, the value text is shown only in the bubble.
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The knob listens to its own keys so that the two-argument keyPressed can nudge it in
    // layout-edit mode.
    addKeyListener (this);
    setWantsKeyboardFocus (true);
}

FilmStripKnob::~FilmStripKnob ()
{
    // Stopping the hover timer first keeps timerCallback from creating a new bubble while the knob
    // is being destroyed.
    stopTimer ();
    removeKeyListener (this);
    valueBubble.reset ();
}

int FilmStripKnob::getFrameIndex ()
{
    // Uses the same value-to-proportion path as paint, so the index matches the frame on screen.
    return frames.indexFor (valueToProportionOfLength (getValue ()));
}

void FilmStripKnob::deleteValueBubble ()
{
    valueBubble.reset ();
}

void FilmStripKnob::showBubble ()
{
    if (!showValueBubble)
        return;

    // Any old bubble is destroyed before the new one is made, so at most one exists. The new one
    // has no text or position until updateBubble runs, which is why every caller follows with it.
    valueBubble.reset ();
    valueBubble = std::make_unique<KnobPopupDisplayComponent> (*this);

    // A bubble inside a parent component is clipped to that parent. A desktop bubble is a
    // temporary window that takes neither keys nor clicks.
    if (bubbleParent != nullptr)
        bubbleParent->addChildComponent (valueBubble.get ());
    else
        valueBubble->addToDesktop (juce::ComponentPeer::windowIsTemporary |
                                   juce::ComponentPeer::windowIgnoresKeyPresses |
                                   juce::ComponentPeer::windowIgnoresMouseClicks);

    valueBubble->setVisible (true);
}

void FilmStripKnob::updateBubble ()
{
    if (valueBubble == nullptr)
        return;

    valueBubble->setText (getTextFromValue (getValue ()));
    // Points the bubble at the knob from 15 px away, with a 10 px arrow.
    valueBubble->setPosition (this, 15, 10);
    valueBubble->repaint ();
}

void FilmStripKnob::dragInsideParent (const juce::MouseEvent& e)
{
    dragger.dragComponent (this, e, &dragConstrainer);
}

//==============================================================================
void FilmStripKnob::mouseEnter (const juce::MouseEvent&)
{
    // Refreshed on every entry so that a drag keeps the knob inside the parent's current size.
    LayoutEditing::keepInsideParent (dragConstrainer, *this);
    // If the pointer leaves within 500 ms, mouseExit stops this timer before the bubble appears.
    startTimer (hoverDelayMs);
}

void FilmStripKnob::mouseExit (const juce::MouseEvent&)
{
    // Leaving removes the bubble and cancels any pending hover bubble.
    deleteValueBubble ();
    stopTimer ();
}

void FilmStripKnob::mouseDown (const juce::MouseEvent& e)
{
    if (layoutEditMode)
    {
        // The parent may have been resized since the pointer came in.
        LayoutEditing::keepInsideParent (dragConstrainer, *this);
        dragger.startDraggingComponent (this, e);
        return;
    }

    // Only a left-button press brings up the bubble; any other press goes straight to the slider.
    if (e.mods.isLeftButtonDown ())
    {
        showBubble ();
        updateBubble ();
    }

    juce::Slider::mouseDown (e);
}

void FilmStripKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (layoutEditMode)
    {
        dragInsideParent (e);
        return;
    }

    // The bubble shows the value from before this drag step.
    updateBubble ();
    juce::Slider::mouseDrag (e);
}

void FilmStripKnob::mouseUp (const juce::MouseEvent& e)
{
    if (layoutEditMode)
    {
        dragInsideParent (e);
        return;
    }

    // On release the bubble lingers for 300 ms, then its own timer deletes it through the knob.
    if (valueBubble != nullptr)
        valueBubble->startTimer (bubbleAfterReleaseMs);

    juce::Slider::mouseUp (e);
}

void FilmStripKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // When showValueBubble is off, showBubble makes nothing, so the null check below skips the
    // timer.
    showBubble ();
    updateBubble ();

    if (valueBubble != nullptr)
        valueBubble->startTimer (bubbleAfterReleaseMs);

    juce::Slider::mouseWheelMove (e, wheel);
}

void FilmStripKnob::paint (juce::Graphics& g)
{
    drawFilmStripFrame (g, filmStrip, frames, valueToProportionOfLength (getValue ()), getLocalBounds ());
}

double FilmStripKnob::getValueFromText (const juce::String& text)
{
    // Without a parameter, the slider's own parsing is used.
    if (parameter == nullptr)
        return juce::Slider::getValueFromText (text);

    return parameter->getValueForText (text);
}

juce::String FilmStripKnob::getTextFromValue (double value)
{
    // With decimals requested and a parameter, the parameter formats the text, with 2 passed as
    // the string length. Otherwise the value is rounded and the suffix appended, so 3.6 with the
    // suffix " dB" gives "4 dB".
    if (getNumDecimalPlacesToDisplay () >= 1 && parameter != nullptr)
        return parameter->getText ((float) value, 2);

    return juce::String (juce::roundToInt (value)) + getTextValueSuffix ();
}

bool FilmStripKnob::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    // Outside layout-edit mode every key returns false and goes on to other handlers.
    return layoutEditMode && LayoutEditing::nudgeWithArrowKey (key, originatingComponent);
}

void FilmStripKnob::timerCallback ()
{
    showBubble ();
    updateBubble ();
    // Stopping here makes the hover timer fire once per start.
    stopTimer ();
}

} // namespace korvinate
