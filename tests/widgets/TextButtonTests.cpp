/*
 * Tests QV_TextButton through rendered images: the white veil drawn for hover and press states,
 * the text colour picked from the toggle and enabled states, truncation with an ellipsis, and a
 * font size that does not grow with the button. Each test builds a ButtonOnEditor, which puts the
 * button in a 200 by 200 parent, gives it red off and green on colours and a 20-point bold font.
 * Mouse handling is tested by calling mouseEnter and mouseExit directly with events from
 * mouseEvent.
 */
#include "WidgetTestSupport.h"

#include "widgets/QV_TextButton.h"
#include "widgets/QV_Typefaces.h"

#include <gtest/gtest.h>

using namespace widgettest;

namespace
{
// Pure red and pure green, so strongestPixel tells the off and on colours apart at once.
const juce::Colour offColour (0xffff0000);
const juce::Colour onColour (0xff00ff00);

juce::Font boldFont (float pointHeight)
{
    return juce::Font (korvinate::QV_Typefaces::getBold ()).withPointHeight (pointHeight);
}

// The parent lets a test disable the button through its editor, as TextButtonTextColour does.
struct ButtonOnEditor
{
    ButtonOnEditor (int width, int height, const juce::String& text = {}) : button (offColour, onColour)
    {
        editor.setSize (200, 200);
        editor.addAndMakeVisible (button);
        button.setBounds (0, 0, width, height);
        button.setButtonText (text);
        // Every button starts with 20-point bold; TextButtonTextColour switches it to 40 points.
        button.setButtonFont (boldFont (20.0f));
    }

    juce::Component editor;
    QV_TextButton button;
};

struct VeilCase
{
    juce::Button::ButtonState state;
    // Expected alpha of the pixel at the button's centre.
    int alpha;
};

class TextButtonVeil : public ::testing::TestWithParam<VeilCase>
{
};

TEST_P (TextButtonVeil, TransparentButtonShowsAWhiteVeilOnlyWhenPressedOrAfterAClick)
{
    ButtonOnEditor fixture (40, 30);
    fixture.button.setState (GetParam ().state);

    const auto image = render (fixture.button);
    const auto inside = image.getPixelAt (20, 15);

    EXPECT_NEAR (inside.getAlpha (), GetParam ().alpha, 1);
    if (GetParam ().alpha > 0)
    {
        // The veil must be white at the expected alpha, within 1.
        EXPECT_TRUE (isNear (inside, juce::Colours::white.withAlpha ((juce::uint8) GetParam ().alpha), 1))
            << inside.toDisplayString (true);
        // A plain square fill inset by half the line thickness: no outline, no rounded corners.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha (), 0);
        // (2, 2) and (37, 27), near opposite corners of the 40 by 30 button, must equal the centre
        // exactly, so the fill keeps square corners.
        EXPECT_EQ (image.getPixelAt (2, 2), inside);
        EXPECT_EQ (image.getPixelAt (37, 27), inside);
    }
}

// 26 and 51 are about 10 and 20 percent of 255; the normal state draws no veil.
INSTANTIATE_TEST_SUITE_P (States, TextButtonVeil,
                          ::testing::Values (VeilCase{ juce::Button::buttonNormal, 0 },
                                             VeilCase{ juce::Button::buttonOver, 26 },
                                             VeilCase{ juce::Button::buttonDown, 51 }));

TEST (TextButton, EnteringDoesNotHighlightAndLeavingClearsTheHighlight)
{
    ButtonOnEditor fixture (40, 30);
    auto& button = fixture.button;

    // Entering must not switch the button to buttonOver.
    button.mouseEnter (mouseEvent (button, { 5.0f, 5.0f }, {}));
    EXPECT_EQ (button.getState (), juce::Button::buttonNormal);

    // The state is set by hand because entering does not set it; leaving must then bring it back
    // to buttonNormal.
    button.setState (juce::Button::buttonOver);
    button.mouseExit (mouseEvent (button, { -5.0f, -5.0f }, {}));
    EXPECT_EQ (button.getState (), juce::Button::buttonNormal);
}

struct TextColourCase
{
    bool toggledOn;
    bool enabled;
    juce::Colour expected;
};

class TextButtonTextColour : public ::testing::TestWithParam<TextColourCase>
{
};

TEST_P (TextButtonTextColour, FollowsTheToggleStateAtHalfAlphaWhenDisabled)
{
    // One 40-point H in a 120 by 60 button gives enough solid pixels for strongestPixel to land on
    // the text colour.
    ButtonOnEditor fixture (120, 60, "H");
    fixture.button.setButtonFont (boldFont (40.0f));
    fixture.button.setToggleState (GetParam ().toggledOn, juce::dontSendNotification);
    // Disabling the parent disables the button as well.
    fixture.editor.setEnabled (GetParam ().enabled);

    const auto text = strongestPixel (render (fixture.button));

    // Colours are stored premultiplied, so half-transparent ones come back slightly rounded.
    EXPECT_TRUE (isNear (text, GetParam ().expected, 3)) << text.toDisplayString (true);
}

// Disabled buttons keep their colour at alpha 128, half of 255.
INSTANTIATE_TEST_SUITE_P (States, TextButtonTextColour,
                          ::testing::Values (TextColourCase{ false, true, offColour },
                                             TextColourCase{ true, true, onColour },
                                             TextColourCase{ false, false, offColour.withAlpha ((juce::uint8) 128) },
                                             TextColourCase{ true, false, onColour.withAlpha ((juce::uint8) 128) }));

struct EllipsisCase
{
    const char* text;
    bool ellipsis;
};

class TextButtonEllipsis : public ::testing::TestWithParam<EllipsisCase>
{
};

TEST_P (TextButtonEllipsis, TextWiderThanTheButtonEndsInDotsOnTheBaseline)
{
    ButtonOnEditor fixture (100, 30, GetParam ().text);
    const auto image = render (fixture.button);
    const auto ink = inkBounds (image);

    ASSERT_FALSE (ink.isEmpty ());
    // Ink ends at x 98 or less in a 100-pixel button, so text never reaches the right edge.
    EXPECT_LE (ink.getRight (), 98);

    // The right end of a capital W reaches the top of the text; an ellipsis does not.
    const auto rightEnd = inkBounds (image.getClippedImage (ink.withLeft (ink.getRight () - 4)));
    // The tail is the last 4 columns of ink; if its top starts below half the ink height, it is
    // taken as dots rather than a W.
    const auto onlyNearBaseline = rightEnd.getY () > ink.getHeight () / 2;
    EXPECT_EQ (onlyNearBaseline, GetParam ().ellipsis);
}

// The test expects three W's to fit in 100 pixels at 20 points and twelve to be cut with dots.
INSTANTIATE_TEST_SUITE_P (Texts, TextButtonEllipsis,
                          ::testing::Values (EllipsisCase{ "WWW", false }, EllipsisCase{ "WWWWWWWWWWWW", true }));

TEST (TextButton, FontDoesNotFollowTheButtonHeight)
{
    ButtonOnEditor small (100, 30, "H");
    ButtonOnEditor tall (100, 90, "H");

    const auto smallInk = inkBounds (render (small.button));
    const auto tallInk = inkBounds (render (tall.button));

    // Buttons 30 and 90 pixels high with the same font must give ink of the same size within a
    // pixel.
    EXPECT_NEAR (smallInk.getHeight (), tallInk.getHeight (), 1);
    EXPECT_NEAR (smallInk.getWidth (), tallInk.getWidth (), 1);
}

} // namespace
