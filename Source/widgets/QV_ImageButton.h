#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvinate
{

// Image button that swallows mouse-wheel events and, in layout-edit mode, is
// moved by mouse and arrow keys (always staying inside its parent) instead of
// being pressed.
class QV_ImageButton : public juce::ImageButton, public juce::KeyListener
{
public:
    QV_ImageButton ();
    ~QV_ImageButton () override;

    void setLayoutEditMode (bool shouldEditLayout) noexcept { layoutEditMode = shouldEditLayout; }
    bool isLayoutEditMode () const noexcept { return layoutEditMode; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    using juce::ImageButton::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

private:
    bool layoutEditMode = false;
    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer dragConstrainer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_ImageButton)
};

} // namespace korvinate
