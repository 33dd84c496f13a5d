/*
 * Keeps the resize corner at zero alpha until the mouse enters it, and sets it back when the mouse
 * leaves; dragging is the framework's corner behaviour through the constrainer. A double click
 * gives the parent defaultSize and keeps its position.
 */
#include "editor/QV_ResizableCornerComponent.h"

namespace korvinate
{
QV_ResizableCornerComponent::QV_ResizableCornerComponent (juce::Component* componentToResize,
                                                          juce::ComponentBoundsConstrainer* boundsConstrainer) :
    juce::ResizableCornerComponent (componentToResize, boundsConstrainer)
{
}

void QV_ResizableCornerComponent::mouseEnter (const juce::MouseEvent&)
{
    setAlpha (1.0f);
}

void QV_ResizableCornerComponent::mouseExit (const juce::MouseEvent&)
{
    setAlpha (0.0f);
}

void QV_ResizableCornerComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    // Not constrained: the default size is always allowed.
    if (auto* parent = getParentComponent ())
        parent->setBounds (parent->getX (), parent->getY (), defaultSize.first, defaultSize.second);
}
} // namespace korvinate
