/*
 * Renders pluginLookAndFeel's popup menu items, separator, menu background, bubbles, corner
 * resizer, resizable frame and combo box into images through the draw helper, then checks chosen
 * pixels, colours and the bounds inkBounds reports. Each PluginStyle test gets a fresh
 * look-and-feel constructed with nullptr. drawItem sends every menu-item test through one 200 by
 * 24 item, so pixel coordinates such as the icon column stay fixed across tests. Expected colours
 * are literal constants in this file, so a palette change in the look-and-feel must be repeated
 * here.
 */
#include "WidgetTestSupport.h"

#include "widgets/pluginLookAndFeel.h"

#include <gtest/gtest.h>

using namespace widgettest;

namespace
{
// Same value as resizerLight and as the highlight fill checked in
// HighlightedItemIsFilledInsideAOnePixelMargin, so these tests expect one shared colour for all
// three.
const juce::Colour menuText (0xffe8e0cb);
// The alpha byte is below full, so the background is partly transparent, and the checks against it
// allow a tolerance of 1 for blending.
const juce::Colour menuBackground (0xe62b302c);
const juce::Colour resizerLight (0xffe8e0cb);
const juce::Colour resizerDark (0xff2b302c);

// Fixture whose only member is a look-and-feel built with nullptr; gtest creates a new fixture for
// every TEST_F, so no state carries over between tests.
class PluginStyle : public ::testing::Test
{
protected:
    pluginLookAndFeel style{ nullptr };
};

//==============================================================================
// Menu item (0, 0, 200, 24): its icon column is (4, 4, 21, 16), centred on (14.5, 12).
juce::Image drawItem (pluginLookAndFeel& style, bool ticked, const juce::Drawable* icon = nullptr,
                      bool highlighted = false, bool active = true)
{
    // Draws one non-separator item labelled "Item" with no submenu, no shortcut text and no text
    // colour override; only the tick, icon, highlight and active flags vary between callers.
    return draw (200, 24,
                 [&] (juce::Graphics& g)
                 {
                     // Arguments follow juce's drawPopupMenuItem order: separator, active,
                     // highlighted, ticked, has-submenu, then text, shortcut text, icon and text
                     // colour pointer.
                     style.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, active, highlighted, ticked, false, "Item",
                                              {}, icon, nullptr);
                 });
}

// The icon column from the comment above, spanning x 4 to 24 and y 4 to 19; its centre (14.5, 12)
// is why pixel (14, 12) is probed for the dot.
const juce::Rectangle<int> iconColumn (4, 4, 21, 16);

TEST_F (PluginStyle, TickedItemShowsASmallDotInsteadOfATick)
{
    const auto image = drawItem (style, true);
    // Measures ink only inside the column, then adds the column's top-left (4, 4) so the result is
    // in item coordinates.
    const auto column = inkBounds (image.getClippedImage (iconColumn), 1) + iconColumn.getPosition ();

    // The dot must fit in x 12 to 17 and y 10 to 15, at most 6 by 6 pixels around the column
    // centre; on failure the actual bounds are printed.
    EXPECT_TRUE (juce::Rectangle<int> (12, 10, 6, 6).contains (column)) << column.toString ();
    EXPECT_TRUE (isNear (image.getPixelAt (14, 12), menuText, 2));
    // An unticked item must leave the column empty, which shows the dot comes from the tick flag
    // alone.
    EXPECT_TRUE (inkBounds (drawItem (style, false).getClippedImage (iconColumn), 1).isEmpty ());
}

TEST_F (PluginStyle, TickedItemWithAnIconShowsTheIconAndNoDot)
{
    // A hollow square whose hole covers the place of the dot.
    juce::Path ring;
    ring.addRectangle (0.0f, 0.0f, 12.0f, 12.0f);
    ring.addRectangle (3.0f, 3.0f, 6.0f, 6.0f);
    // With non-zero winding off, the path fills even-odd, so the inner 6 by 6 square becomes a
    // hole.
    ring.setUsingNonZeroWinding (false);
    juce::DrawablePath icon;
    icon.setPath (ring);
    icon.setFill (juce::Colours::blue);

    const auto image = drawItem (style, true, &icon);

    // The column centre falls inside the hole, so any alpha here would mean a dot was painted with
    // or instead of the icon.
    EXPECT_EQ (image.getPixelAt (14, 12).getAlpha (), 0);
    // The strongest pixel in the column must be the icon's blue, so the icon keeps its own fill
    // colour.
    EXPECT_TRUE (isNear (strongestPixel (image.getClippedImage (iconColumn)), juce::Colours::blue, 2));
}

TEST_F (PluginStyle, HighlightedItemIsFilledInsideAOnePixelMargin)
{
    const auto image = drawItem (style, false, nullptr, true);

    // Row 0 stays clear while row 1 is filled, so the fill starts one pixel in; (198, 22) is the
    // bottom-right pixel of that inset area, and its exact match means the corner is square, not
    // rounded.
    EXPECT_EQ (image.getPixelAt (100, 0).getAlpha (), 0);
    EXPECT_EQ (image.getPixelAt (100, 1), juce::Colour (0xffe8e0cb));
    EXPECT_EQ (image.getPixelAt (198, 22), juce::Colour (0xffe8e0cb));
}

TEST_F (PluginStyle, InactiveItemTextIsFaint)
{
    EXPECT_GT (strongestPixel (drawItem (style, false)).getAlpha (), 250);
    // Inactive text peaks at about 77 of 255 alpha, roughly 30 percent, against above 250 for
    // active text.
    EXPECT_NEAR (strongestPixel (drawItem (style, false, nullptr, false, false)).getAlpha (), 77, 2);
}

TEST_F (PluginStyle, SeparatorIsADarkAndALightRowInTheMiddle)
{
    const auto image = draw (
        200, 10,
        [&] (juce::Graphics& g) {
            // A 10-pixel separator item: the separator flag is true and the text is empty.
            style.drawPopupMenuItem (g, { 0, 0, 200, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        });

    // Rows 4 and 5 are the middle of the 10-pixel item; exact colours mean the dark and light rows
    // sit on whole pixel rows without antialiasing.
    EXPECT_EQ (image.getPixelAt (100, 4), juce::Colour (0x33000000));
    EXPECT_EQ (image.getPixelAt (100, 5), juce::Colour (0x66ffffff));
    EXPECT_EQ (image.getPixelAt (2, 4).getAlpha (), 0);
    // The ink spans x 5 to 194, leaving 5 pixels at each end: 5 + 190 + 5 = 200.
    EXPECT_EQ (inkBounds (image, 1), juce::Rectangle<int> (5, 4, 190, 2));
}

TEST_F (PluginStyle, MenuBackgroundIsARoundedFillWithoutOutline)
{
    const auto image = draw (100, 60, [&] (juce::Graphics& g) { style.drawPopupMenuBackground (g, 100, 60); });

    // A clear top-left pixel shows the corner is rounded; (50, 1) and (1, 30) lie next to the
    // edges and still carry the fill colour, so no outline of another colour runs along them.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha (), 0);
    EXPECT_TRUE (isNear (image.getPixelAt (50, 30), menuBackground, 1));
    EXPECT_TRUE (isNear (image.getPixelAt (50, 1), menuBackground, 1));
    EXPECT_TRUE (isNear (image.getPixelAt (1, 30), menuBackground, 1));
}

//==============================================================================
struct TestBubble : juce::BubbleComponent
{
    // Fixed 10 by 10 content that paints nothing, so only drawBubble's own box reaches the image.
    void getContentSize (int& w, int& h) override { w = h = 10; }
    void paintContent (juce::Graphics&, int, int) override {}
};

// Parameterised over the tip position handed to drawBubble.
class BubbleTips : public PluginStyle, public ::testing::WithParamInterface<juce::Point<float>>
{
};

TEST_P (BubbleTips, BubbleIsARoundedBoxWithoutArrow)
{
    TestBubble bubble;
    // The bubble uses this look-and-feel while drawn and is detached at the end of the test,
    // before the fixture's style is destroyed.
    bubble.setLookAndFeel (&style);
    const juce::Rectangle<float> body (30.0f, 30.0f, 60.0f, 30.0f);

    const auto image = draw (120, 120, [&] (juce::Graphics& g) { style.drawBubble (g, bubble, GetParam (), body); });

    // Whichever side the tip lies on, the ink must stay within the body grown by one pixel, so
    // nothing reaches out towards the tip.
    EXPECT_TRUE (body.toNearestInt ().expanded (1).contains (inkBounds (image, 1)));
    // (60, 45) is the centre of the body (30 to 90, 30 to 60).
    EXPECT_TRUE (isNear (image.getPixelAt (60, 45), juce::Colour (0xd525251d), 1));
    EXPECT_LT (image.getPixelAt (30, 30).getAlpha (), 100); // a rounded corner
    bubble.setLookAndFeel (nullptr);
}

// Tips below, above, left of and right of the body, plus one at its centre.
INSTANTIATE_TEST_SUITE_P (Tips, BubbleTips,
                          ::testing::Values (juce::Point<float> (60.0f, 110.0f), juce::Point<float> (60.0f, 5.0f),
                                             juce::Point<float> (5.0f, 45.0f), juce::Point<float> (115.0f, 45.0f),
                                             juce::Point<float> (60.0f, 45.0f)));

//==============================================================================
// The corner of 40 x 40 has stripes of thickness 3 along x + y = 41, 53, 65 and 77
// (light), each with a dark one 3 further out.
TEST_F (PluginStyle, CornerResizerDrawsFourLightAndDarkStripes)
{
    // Hover and drag flags vary; the 40 by 40 size is the same for every call, so the images can
    // be compared pixel by pixel.
    const auto drawCorner = [&] (bool over, bool dragging)
    { return draw (40, 40, [&] (juce::Graphics& g) { style.drawCornerResizer (g, 40, 40, over, dragging); }); };
    const auto image = drawCorner (false, false);

    for (const auto lightSum : { 41, 53, 65, 77 })
    {
        // Pixels whose whole area lies inside one stripe (the last dark one is outside the corner).
        const auto lightX = (lightSum - 2) / 2;
        // For lightSum 41 this probes (19, 20), where x + y = 39; for the dark stripe at 44 the
        // probe below is (22, 22).
        const auto light = image.getPixelAt (lightX, lightSum - 2 - lightX);
        EXPECT_TRUE (isNear (light, resizerLight, 2)) << lightSum << ": " << light.toDisplayString (true);

        const auto darkSum = lightSum + 3;
        // The largest x + y inside a 40 by 40 image is 80, so the dark stripe at 80 (after light
        // 77) would need 82 and is skipped; the dark stripe at 68 is still checked.
        if (darkSum + 2 <= 80)
        {
            const auto darkX = darkSum / 2;
            const auto dark = image.getPixelAt (darkX, darkSum - darkX);
            EXPECT_TRUE (isNear (dark, resizerDark, 2)) << darkSum << ": " << dark.toDisplayString (true);
        }
    }

    // Between the stripes and above the first one there is nothing.
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha (), 0);
    // (23, 24) sums to 47, between the dark stripe at 44 and the light one at 53; (10, 10) sums to
    // 20, before the first stripe.
    EXPECT_EQ (image.getPixelAt (23, 24).getAlpha (), 0);

    // Hover and drag must give an image identical to the idle one; ASSERT_EQ stops at the first
    // mismatch instead of reporting up to 1600 failures.
    for (const auto& [over, dragging] : { std::pair{ true, false }, std::pair{ false, true } })
    {
        const auto other = drawCorner (over, dragging);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ (other.getPixelAt (x, y), image.getPixelAt (x, y));
    }
}

TEST_F (PluginStyle, ResizableFrameIsInvisible)
{
    const auto image =
        draw (50, 50, [&] (juce::Graphics& g) { style.drawResizableFrame (g, 50, 50, juce::BorderSize<int> (4)); });

    // Nothing above threshold 1 anywhere in the 50 by 50 area, although the border is 4 pixels.
    EXPECT_TRUE (inkBounds (image, 1).isEmpty ());
}

//==============================================================================
TEST_F (PluginStyle, ComboBoxIsAFlatBoxWithAnOutlineAndNoArrow)
{
    // The box gets a parent so the loop below can disable it by disabling the editor; juce's
    // isEnabled also looks at the parent.
    juce::Component editor;
    editor.setSize (200, 100);
    juce::ComboBox box ("circuitMenu");
    editor.addAndMakeVisible (box);
    box.setBounds (0, 0, 100, 20);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::blue);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::red);
    // Button and arrow colours are distinct from the others, so any arrow or button area would
    // show lime or yellow and fail the blue checks.
    box.setColour (juce::ComboBox::buttonColourId, juce::Colours::lime);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::yellow);

    for (const auto enabled : { true, false })
    {
        editor.setEnabled (enabled);
        const auto image =
            draw (100, 20, [&] (juce::Graphics& g) { style.drawComboBox (g, 100, 20, false, 80, 0, 20, 20, box); });

        // Red at row 0 and column 99 but blue at row 1 means a one-pixel outline; the same exact
        // colours are required both enabled and disabled.
        EXPECT_EQ (image.getPixelAt (50, 0), juce::Colours::red);
        EXPECT_EQ (image.getPixelAt (99, 10), juce::Colours::red);
        EXPECT_EQ (image.getPixelAt (50, 1), juce::Colours::blue);
        // Where a combo box's button area would be, x 80 to 98 on the middle row must all be
        // background blue.
        for (int x = 80; x < 99; ++x)
            ASSERT_EQ (image.getPixelAt (x, 10), juce::Colours::blue) << x;
    }
}

} // namespace
