#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvinate
{
// Draws an image at a uniform scale from its top-left corner. In layout-edit
// mode the mouse drags it and the arrow keys nudge it.
class QV_ScaledImage : public juce::Component, public juce::KeyListener
{
public:
    QV_ScaledImage () = default;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    bool layoutEditMode = false;
    juce::Image image;
    float scale = 1.0f;

private:
    juce::ComponentDragger dragger;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_ScaledImage)
};
} // namespace korvinate
