/*
 * Paints a label through its own LookAndFeel_V2 subclass, whatever its parents install. It draws
 * the background, the text in the label's font inside its border on at most two lines, and a
 * one-pixel outline.
 */
#include "widgets/QV_ResizableLabel.h"

namespace
{
constexpr int maximumLines = 2;
}

// The classic label drawing with a fixed limit of two lines and the border read
// straight from the label.
void QV_ResizableLabel::QV_ResizableLabelLAF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (!label.isBeingEdited ())
    {
        // A disabled label draws its text and outline at half opacity.
        const auto alpha = label.isEnabled () ? 1.0f : 0.5f;

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (getLabelFont (label));

        // The text is inset by the label's border size.
        const auto textArea = label.getBorderSize ().subtractedFrom (label.getLocalBounds ());
        g.drawFittedText (label.getText (), textArea, label.getJustificationType (), maximumLines);

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled ())
    {
        // While the label is being edited, its editor shows the text, so only the outline colour
        // is set here.
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    // The outline is drawn in whichever colour is current at this point.
    g.drawRect (label.getLocalBounds ().toFloat (), 1.0f);
}

QV_ResizableLabel::QV_ResizableLabel (const juce::String& name, const juce::String& text) : juce::Label (name, text) {}

void QV_ResizableLabel::paint (juce::Graphics& g)
{
    // Calls the member look-and-feel directly, bypassing getLookAndFeel.
    labelLookAndFeel.drawLabel (g, *this);
}
