#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/FilmStripFrames.h"

#include <memory>

namespace korvinate
{

// Bitmap rotary knob: paints one frame of a vertical film strip chosen by its
// value, shows the parameter's value text in a bubble while it is hovered,
// pressed or wheeled, and in layout-edit mode is moved by mouse and arrow keys
// instead of being turned.
class FilmStripKnob : public juce::Slider, public juce::KeyListener, public juce::Timer
{
public:
    // The small bubble with the parameter's value text, shown above the knob.
    class KnobPopupDisplayComponent : public juce::BubbleComponent, public juce::Timer
    {
    public:
        explicit KnobPopupDisplayComponent (FilmStripKnob& owner);

        void setText (const juce::String& newText) { text = newText; }
        const juce::String& getText () const noexcept { return text; }

        void getContentSize (int& width, int& height) override;
        void paintContent (juce::Graphics&, int width, int height) override;
        // Deletes the bubble through its owner; nothing may touch it afterwards.
        void timerCallback () override;

    private:
        FilmStripKnob& owner;
        juce::Font font;
        juce::String text;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobPopupDisplayComponent)
    };

    // filmStrip: 128 equally tall frames stacked from minimum to maximum.
    // parameter (not owned) supplies the value texts; it may be null.
    FilmStripKnob (juce::Image filmStrip, juce::AudioProcessorParameter* parameter);
    ~FilmStripKnob () override;

    void setShowValueBubble (bool shouldShow) noexcept { showValueBubble = shouldShow; }
    // Component the bubble is added to; null puts the bubble on the desktop.
    void setBubbleParent (juce::Component* newParent) noexcept { bubbleParent = newParent; }
    void setLayoutEditMode (bool shouldEditLayout) noexcept { layoutEditMode = shouldEditLayout; }
    bool isLayoutEditMode () const noexcept { return layoutEditMode; }

    int getNumFrames () const noexcept { return frames.numFrames; }
    int getFrameWidth () const noexcept { return frames.frameWidth; }
    int getFrameHeight () const noexcept { return frames.frameHeight; }
    // The frame that paint draws for the current value.
    int getFrameIndex ();

    KnobPopupDisplayComponent* getValueBubble () const noexcept { return valueBubble.get (); }
    void deleteValueBubble ();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;

    using juce::Slider::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    // Hover timeout: shows the bubble half a second after the pointer came in.
    void timerCallback () override;

private:
    void showBubble ();
    void updateBubble ();
    void dragInsideParent (const juce::MouseEvent&);

    std::unique_ptr<KnobPopupDisplayComponent> valueBubble;
    juce::Component* bubbleParent = nullptr;
    bool showValueBubble = false;
    bool layoutEditMode = false;
    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer dragConstrainer;
    juce::Image filmStrip;
    FilmStripFrames frames;
    juce::AudioProcessorParameter* parameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripKnob)
};

} // namespace korvinate
