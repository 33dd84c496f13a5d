#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace korvinate
{
// The editor's resize corner: invisible until the mouse is over it, dragging
// resizes through the constrainer, and a double click restores the default size.
class QV_ResizableCornerComponent : public juce::ResizableCornerComponent
{
public:
    QV_ResizableCornerComponent (juce::Component* componentToResize,
                                 juce::ComponentBoundsConstrainer* boundsConstrainer);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    // Width and height a double click gives the resized component.
    std::pair<int, int> defaultSize{ 400, 300 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_ResizableCornerComponent)
};
} // namespace korvinate
