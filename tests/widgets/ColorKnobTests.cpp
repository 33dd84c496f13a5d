/*
 * Renders QV_ColorKnob at several sizes and values and measures its discs from the pixels on the
 * middle row and column. It then checks that the value-change flag clears on the first timer tick
 * when no button is held.
 */
#include "WidgetTestSupport.h"

#include "widgets/QV_ColorKnob.h"

#include <gtest/gtest.h>

using korvinate::QV_ColorKnob;
using namespace widgettest;

namespace
{
const juce::Colour background (0xff204080);
const juce::Colour fill (0xfff0e9de);

// Length of the run of pixels close to the colour along a row or a column
// through the middle of the image.
int runAlongMiddle (const juce::Image& image, juce::Colour colour, bool horizontal)
{
    // Counts every matching pixel on the line, not one contiguous span, so the count equals a
    // disc's extent only while its colour appears as a single span there.
    int count = 0;
    const auto length = horizontal ? image.getWidth () : image.getHeight ();

    for (int i = 0; i < length; ++i)
    {
        const auto pixel =
            horizontal ? image.getPixelAt (i, image.getHeight () / 2) : image.getPixelAt (image.getWidth () / 2, i);
        count += isNear (pixel, colour, 40) ? 1 : 0;
    }

    return count;
}

struct DiscCase
{
    int width;
    int height;
    double value;
};

class ColorKnobDiscs : public ::testing::TestWithParam<DiscCase>
{
};

TEST_P (ColorKnobDiscs, FillDiscFollowsTheValueInsideTheBackgroundDisc)
{
    const auto [width, height, value] = GetParam ();
    QV_ColorKnob knob (background, fill, nullptr);
    knob.setRange (0.0, 1.0, 0.0);
    knob.setBounds (0, 0, width, height);
    knob.setValue (value, juce::dontSendNotification);

    const auto image = render (knob);
    const auto fillWidth = runAlongMiddle (image, fill, true);
    const auto fillHeight = runAlongMiddle (image, fill, false);

    // The fill extent tracks value times size within 2 px; for example, 90 x 40 at 0.5 gives about
    // 45 by 20.
    EXPECT_NEAR (fillWidth, width * value, 2.0);
    EXPECT_NEAR (fillHeight, height * value, 2.0);
    // Fill plus background spans the whole side, so the fill sits inside the background disc and
    // together they reach the bounds; at value 0 the background alone does.
    EXPECT_NEAR (fillWidth + runAlongMiddle (image, background, true), width, 2.0);
    EXPECT_NEAR (fillHeight + runAlongMiddle (image, background, false), height, 2.0);

    // Discs, not boxes: the corners stay empty.
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha (), 0);
    EXPECT_EQ (image.getPixelAt (width - 2, height - 2).getAlpha (), 0);
}

INSTANTIATE_TEST_SUITE_P (Values, ColorKnobDiscs,
                          ::testing::Values (DiscCase{ 60, 60, 0.0 }, DiscCase{ 60, 60, 0.5 }, DiscCase{ 60, 60, 1.0 },
                                             DiscCase{ 90, 40, 0.5 }, DiscCase{ 40, 90, 0.75 }));

TEST (ColorKnob, ValueChangeFlagEndsAtTheFirstTickWithoutAButtonHeld)
{
    QV_ColorKnob knob (background, fill, nullptr);
    EXPECT_FALSE (knob.isValueChangeActive ());

    knob.markValueChange ();
    EXPECT_TRUE (knob.isValueChangeActive ());
    // markValueChange starts a 300 ms timer; one callback with no button held clears the flag and
    // stops the timer.
    EXPECT_EQ (knob.getTimerInterval (), 300);

    knob.timerCallback ();
    EXPECT_FALSE (knob.isValueChangeActive ());
    EXPECT_FALSE (knob.isTimerRunning ());
}

} // namespace
