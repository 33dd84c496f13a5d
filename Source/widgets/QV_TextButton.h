#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Flat text button: no background until pressed (then a light veil), a text
// colour that follows the toggle state, and one font whatever the height.
class QV_TextButton : public juce::TextButton
{
public:
    class QV_TextButtonLAF : public juce::LookAndFeel_V3
    {
    public:
        QV_TextButtonLAF (juce::Colour textOffColour, juce::Colour textOnColour);

        void setButtonFont (const juce::Font& newFont) { buttonFont = newFont; }
        const juce::Font& getButtonFont () const noexcept { return buttonFont; }

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool isHighlighted, bool isDown) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;

    private:
        juce::Font buttonFont;
    };

    QV_TextButton (juce::Colour textOffColour, juce::Colour textOnColour);
    ~QV_TextButton () override;

    void setButtonFont (const juce::Font& newFont);
    QV_TextButtonLAF& getButtonLookAndFeel () noexcept { return buttonLookAndFeel; }

    // Entering does not highlight the button; it shows highlighted only after a click.
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    QV_TextButtonLAF buttonLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_TextButton)
};
