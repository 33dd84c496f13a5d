#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/FilmStripFrames.h"

// Display-only film strip (the editor's LED): paints the frame chosen by its
// value, which only the program sets. Mouse, wheel and keys never change it;
// in layout-edit mode the mouse and arrow keys move it inside its parent.
class QV_Animation : public juce::Slider, public juce::KeyListener
{
public:
    // image: numFrames equally tall frames stacked vertically.
    QV_Animation (juce::Image image, int numFrames);
    ~QV_Animation () override;

    void setLayoutEditMode (bool shouldEditLayout) noexcept { layoutEditMode = shouldEditLayout; }
    bool isLayoutEditMode () const noexcept { return layoutEditMode; }

    int getNumFrames () const noexcept { return frames.numFrames; }
    int getFrameWidth () const noexcept { return frames.frameWidth; }
    int getFrameHeight () const noexcept { return frames.frameHeight; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    // The slider's own arrow-key stepping is switched off.
    bool keyPressed (const juce::KeyPress&) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

private:
    bool layoutEditMode = false;
    juce::Image filmStrip;
    korvinate::FilmStripFrames frames;
    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer dragConstrainer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_Animation)
};
