/*
 * Paints the image scaled from its top-left corner. Only while layoutEditMode is set does the
 * mouse move the component through a ComponentDragger, which mouseDown primes with the grab
 * offset, and do the arrow keys nudge it through LayoutEditing. Outside that mode the mouse does
 * nothing here and keys are not consumed.
 */
#include "editor/QV_ScaledImage.h"

#include "widgets/LayoutEditing.h"

namespace korvinate
{
void QV_ScaledImage::mouseDown (const juce::MouseEvent& event)
{
    if (layoutEditMode)
        dragger.startDraggingComponent (this, event.getEventRelativeTo (this));
}

void QV_ScaledImage::mouseDrag (const juce::MouseEvent& event)
{
    if (layoutEditMode)
        dragger.dragComponent (this, event, nullptr);
}

void QV_ScaledImage::mouseUp (const juce::MouseEvent& event)
{
    if (layoutEditMode)
        dragger.dragComponent (this, event, nullptr);
}

void QV_ScaledImage::paint (juce::Graphics& g)
{
    if (image.isValid ())
        g.drawImageTransformed (image, juce::AffineTransform::scale (scale));
}

bool QV_ScaledImage::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    return layoutEditMode && LayoutEditing::nudgeWithArrowKey (key, originatingComponent);
}
} // namespace korvinate
