/*
 * Implements a flat text button whose LookAndFeel_V3 subclass holds its colours and a single font.
 * The background is a rectangle in the button colour, adjusted for focus, enabled state, hover and
 * press. The text takes the on or off colour from the toggle state and uses the stored font. The
 * button installs that look-and-feel when built and removes it before destruction; setButtonFont
 * replaces the stored font and repaints.
 */
#include "widgets/QV_TextButton.h"

QV_TextButton::QV_TextButtonLAF::QV_TextButtonLAF (juce::Colour textOffColour, juce::Colour textOnColour)
{
    // Both fills are transparent, so only the contrasting step below can make the background
    // visible.
    setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000));
    setColour (juce::TextButton::textColourOnId, textOnColour);
    setColour (juce::TextButton::textColourOffId, textOffColour);
}

// A borderless square-cornered fill; on the transparent default colours this
// is invisible at rest and a white veil while pressed or after a click.
void QV_TextButton::QV_TextButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                            const juce::Colour& backgroundColour, bool isHighlighted,
                                                            bool isDown)
{
    // Saturation is scaled by 1.3 with keyboard focus and 0.9 without; alpha is scaled by 0.9 when
    // enabled and 0.5 when disabled.
    auto base = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                    .withMultipliedAlpha (button.isEnabled () ? 0.9f : 0.5f);

    if (isDown || isHighlighted)
        base = base.contrasting (isDown ? 0.2f : 0.1f);

    const auto w = (float) button.getWidth () - 1.0f;
    const auto h = (float) button.getHeight () - 1.0f;

    // Buttons one pixel or less in either direction draw no background.
    if (w <= 0.0f || h <= 0.0f)
        return;

    // For a 99×29 button, w = 98 and h = 28, so 28 × 0.45 = 12.6 and the thickness is 1.26. The
    // fill then starts 1.13 px in and is 96.74 px wide.
    const auto thickness = juce::jmin (juce::jmin (w, h) * 0.45f, 15.0f) * 0.1f;

    g.setColour (base);
    g.fillRect (0.5f + thickness * 0.5f, 0.5f + thickness * 0.5f, w - thickness, h - thickness);
}

juce::Font QV_TextButton::QV_TextButtonLAF::getTextButtonFont (juce::TextButton&, int)
{
    // The same font is returned whatever the button height.
    return buttonFont;
}

void QV_TextButton::QV_TextButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight ()));

    const auto colourId =
        button.getToggleState () ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour (button.findColour (colourId).withMultipliedAlpha (button.isEnabled () ? 1.0f : 0.5f));

    // The area is 98% of the size, anchored at the top-left, so a 100×30 button gives 98×29.
    const auto area =
        juce::Rectangle<int> ((int) (0.98f * (float) button.getWidth ()), (int) (0.98f * (float) button.getHeight ()));
    // The final true lets the text be shortened with an ellipsis when it does not fit.
    g.drawText (button.getButtonText (), area, juce::Justification::centred, true);
}

QV_TextButton::QV_TextButton (juce::Colour textOffColour, juce::Colour textOnColour) :
    buttonLookAndFeel (textOffColour, textOnColour)
{
    setLookAndFeel (&buttonLookAndFeel);
}

QV_TextButton::~QV_TextButton ()
{
    // The look-and-feel is a member, so the button drops it before the member is destroyed.
    setLookAndFeel (nullptr);
}

void QV_TextButton::setButtonFont (const juce::Font& newFont)
{
    buttonLookAndFeel.setButtonFont (newFont);
    repaint ();
}

void QV_TextButton::mouseEnter (const juce::MouseEvent&) {}

void QV_TextButton::mouseExit (const juce::MouseEvent& e)
{
    juce::TextButton::mouseExit (e);
}
