/*
 * Implements a display-only film-strip slider: paint draws the frame for its value, and mouse,
 * wheel and slider keys are swallowed so the user never changes it. In layout-edit mode, press,
 * drag and release drive a ComponentDragger kept inside the parent, and the listener's keyPressed
 * nudges the slider with the arrow keys.
 */
#include "widgets/QV_Animation.h"

#include "widgets/LayoutEditing.h"

QV_Animation::QV_Animation (juce::Image image, int numFrames) :
    filmStrip (std::move (image)),
    frames (filmStrip, numFrames, false)
{
    // The slider listens to its own keys so that arrow nudging works in layout-edit mode.
    addKeyListener (this);
    setWantsKeyboardFocus (true);
}

QV_Animation::~QV_Animation ()
{
    removeKeyListener (this);
}

void QV_Animation::mouseEnter (const juce::MouseEvent&)
{
    korvinate::LayoutEditing::keepInsideParent (dragConstrainer, *this);
}

void QV_Animation::mouseDown (const juce::MouseEvent& e)
{
    // The press never reaches Slider::mouseDown, so it can neither start a value drag nor grab
    // focus through the slider.
    if (!layoutEditMode)
        return;

    // The parent may have been resized since the pointer came in.
    korvinate::LayoutEditing::keepInsideParent (dragConstrainer, *this);
    dragger.startDraggingComponent (this, e);
}

void QV_Animation::mouseDrag (const juce::MouseEvent& e)
{
    if (layoutEditMode)
        dragger.dragComponent (this, e, &dragConstrainer);
}

void QV_Animation::mouseUp (const juce::MouseEvent& e)
{
    // The last drag step moves the component to the release point.
    if (layoutEditMode)
        dragger.dragComponent (this, e, &dragConstrainer);
}

// Empty so that the slider's double-click handling never runs.
void QV_Animation::mouseDoubleClick (const juce::MouseEvent&) {}

void QV_Animation::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

void QV_Animation::paint (juce::Graphics& g)
{
    korvinate::drawFilmStripFrame (g, filmStrip, frames, valueToProportionOfLength (getValue ()), getLocalBounds ());
}

bool QV_Animation::keyPressed (const juce::KeyPress&)
{
    // Returning false sends every key on to the key listeners and parents.
    return false;
}

bool QV_Animation::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    return layoutEditMode && korvinate::LayoutEditing::nudgeWithArrowKey (key, originatingComponent);
}
