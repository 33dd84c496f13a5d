/*
 * Implements an image button. Outside layout-edit mode it forwards mouse events to ImageButton.
 * Inside it, press, drag and release drive a ComponentDragger kept inside the parent, and arrow
 * keys nudge the button. The wheel is swallowed in both modes.
 */
#include "widgets/QV_ImageButton.h"

#include "widgets/LayoutEditing.h"

namespace korvinate
{

QV_ImageButton::QV_ImageButton () : juce::ImageButton (juce::String ())
{
    // The button listens to its own keys so that arrow nudging works in layout-edit mode.
    addKeyListener (this);
    setWantsKeyboardFocus (true);
}

QV_ImageButton::~QV_ImageButton ()
{
    removeKeyListener (this);
}

void QV_ImageButton::mouseEnter (const juce::MouseEvent& e)
{
    // In layout-edit mode, entering is not passed on, so the button shows no hover state.
    if (layoutEditMode)
        LayoutEditing::keepInsideParent (dragConstrainer, *this);
    else
        juce::ImageButton::mouseEnter (e);
}

void QV_ImageButton::mouseExit (const juce::MouseEvent& e)
{
    juce::ImageButton::mouseExit (e);
}

void QV_ImageButton::mouseDown (const juce::MouseEvent& e)
{
    if (!layoutEditMode)
    {
        juce::ImageButton::mouseDown (e);
        return;
    }

    // The parent may have been resized since the pointer came in.
    LayoutEditing::keepInsideParent (dragConstrainer, *this);
    // The press is not forwarded, so the button is not clicked while it is being moved.
    dragger.startDraggingComponent (this, e);
}

void QV_ImageButton::mouseDrag (const juce::MouseEvent& e)
{
    if (layoutEditMode)
        dragger.dragComponent (this, e, &dragConstrainer);
    else
        juce::ImageButton::mouseDrag (e);
}

void QV_ImageButton::mouseUp (const juce::MouseEvent& e)
{
    // The last drag step moves the button to the release point.
    if (layoutEditMode)
        dragger.dragComponent (this, e, &dragConstrainer);
    else
        juce::ImageButton::mouseUp (e);
}

// The wheel does nothing here and is not passed on to the parent.
void QV_ImageButton::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

bool QV_ImageButton::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    // Outside layout-edit mode every key returns false.
    return layoutEditMode && LayoutEditing::nudgeWithArrowKey (key, originatingComponent);
}

} // namespace korvinate
