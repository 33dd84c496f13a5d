#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Caption label that always paints through its own look-and-feel, whatever its
// parents install: the label's own font, at most two lines of text. The editor
// rescales it by giving it new bounds and a new font.
class QV_ResizableLabel : public juce::Label
{
public:
    class QV_ResizableLabelLAF : public juce::LookAndFeel_V2
    {
    public:
        void drawLabel (juce::Graphics&, juce::Label&) override;
    };

    explicit QV_ResizableLabel (const juce::String& name = {}, const juce::String& text = {});

    void paint (juce::Graphics&) override;

private:
    QV_ResizableLabelLAF labelLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_ResizableLabel)
};
