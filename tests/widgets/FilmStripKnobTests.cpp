/*
 * Drives FilmStripKnob through frame selection, the shipped strip's dimensions, value text, its
 * value bubble and layout-edit dragging, by calling its mouse, wheel and timer handlers directly.
 * The bubble and edit tests share KnobOnEditor, a knob configured inside a parent component that
 * uses the plugin look-and-feel. Each test builds its own fixture, so no state carries between
 * tests. Bubble lifetime is checked through the parent's child count, which drops back to one once
 * the bubble is deleted.
 */
#include "WidgetTestSupport.h"

#include "widgets/FilmStripKnob.h"
#include "widgets/pluginLookAndFeel.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

using korvinate::FilmStripKnob;
using namespace widgettest;

namespace
{
constexpr int stripFrames = 128;

// A knob set up the way the editor sets up its tone knobs, inside a parent
// that receives its bubbles.
struct KnobOnEditor
{
    // Members are built in declaration order, so editor and parameter exist before lookAndFeel and
    // knob receive their addresses; reordering the fields would pass pointers to objects not yet
    // built.
    KnobOnEditor () : lookAndFeel (&editor), knob (numberedStrip (stripFrames, 8, 8), &parameter)
    {
        editor.setSize (300, 300);
        editor.setLookAndFeel (&lookAndFeel);
        editor.addAndMakeVisible (knob);
        knob.setBounds (120, 150, 60, 60);
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setRange (0.0, 1.0, 0.0);
        // Alt-click and double-click return to the parameter's default, which the reset test
        // expects to be 0.25.
        knob.setDoubleClickReturnValue (true, parameter.getDefaultValue (), juce::ModifierKeys::altModifier);
        knob.setShowValueBubble (true);
        knob.setBubbleParent (&editor);
        knob.setValue (0.5, juce::dontSendNotification);
    }

    // Members are destroyed in reverse order, so lookAndFeel and knob go before editor; detaching
    // both here keeps the editor from referring to either once they are gone.
    ~KnobOnEditor ()
    {
        editor.removeAllChildren ();
        editor.setLookAndFeel (nullptr);
    }

    juce::Point<float> centre () const { return knob.getLocalBounds ().getCentre ().toFloat (); }

    juce::Component editor;
    pluginLookAndFeel lookAndFeel;
    TextParameter parameter;
    FilmStripKnob knob;
};

struct FrameCase
{
    double value;
    int frame;
};

class FilmStripKnobFrames : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P (FilmStripKnobFrames, PaintsTheTruncatedFrameOverTheWholeKnob)
{
    FilmStripKnob knob (numberedStrip (stripFrames, 8, 8), nullptr);
    knob.setRange (0.0, 1.0, 0.0);
    knob.setBounds (0, 0, 40, 24);
    knob.setValue (GetParam ().value, juce::dontSendNotification);

    const auto image = render (knob);

    // The frame is value * 127 truncated: 0.5 gives 63.5, so 63; 0.999 gives 126.87, so 126; only
    // exactly 1.0 reaches 127.
    EXPECT_EQ (knob.getFrameIndex (), GetParam ().frame);
    // Two corners and the centre of a 40 x 24 knob must all show the frame, so one frame is
    // stretched over the whole bounds.
    for (const auto point : { juce::Point<int> (1, 1), juce::Point<int> (20, 12), juce::Point<int> (38, 22) })
        EXPECT_EQ (frameShownAt (image, point.x, point.y), GetParam ().frame) << point.toString ();
}

INSTANTIATE_TEST_SUITE_P (Values, FilmStripKnobFrames,
                          ::testing::Values (FrameCase{ 0.0, 0 }, FrameCase{ 0.5, 63 }, FrameCase{ 0.999, 126 },
                                             FrameCase{ 1.0, 127 }));

TEST (FilmStripKnob, ShippedStripHas128FramesOf115By117)
{
    const auto strip = juce::ImageCache::getFromMemory (BinaryData::knob_strip_png, BinaryData::knob_strip_pngSize);
    FilmStripKnob knob (strip, nullptr);

    EXPECT_EQ (knob.getNumFrames (), 128);
    EXPECT_EQ (knob.getFrameWidth (), 115);
    EXPECT_EQ (knob.getFrameHeight (), 117);
}

TEST (FilmStripKnob, EmptyImagePaintsNothing)
{
    FilmStripKnob knob (juce::Image (), nullptr);
    knob.setBounds (0, 0, 30, 30);
    knob.setValue (knob.getMaximum (), juce::dontSendNotification);

    EXPECT_EQ (knob.getFrameWidth (), 0);
    EXPECT_EQ (knob.getFrameHeight (), 0);
    EXPECT_TRUE (inkBounds (render (knob), 1).isEmpty ());
}

TEST (FilmStripKnob, ValueTextComesFromTheParameterOrIsARoundedNumber)
{
    TextParameter parameter;
    FilmStripKnob knob (juce::Image (), &parameter);
    knob.setRange (0.0, 1.0, 0.0);
    EXPECT_EQ (knob.getTextFromValue (0.375), "v=0.375");
    EXPECT_DOUBLE_EQ (knob.getValueFromText ("v=0.625"), 0.625);

    // With a step of 1 and a suffix, 6.6 is written as 7 dB rather than through the parameter's v=
    // text.
    knob.setRange (0.0, 10.0, 1.0);
    knob.setTextValueSuffix (" dB");
    EXPECT_EQ (knob.getTextFromValue (6.6), "7 dB");
}

TEST (FilmStripKnobBubble, LeftPressShowsTheValueAboveTheKnobUntilThePointerLeaves)
{
    KnobOnEditor fixture;
    auto& knob = fixture.knob;

    knob.mouseDown (mouseEvent (knob, fixture.centre (), juce::ModifierKeys::leftButtonModifier, fixture.centre ()));

    auto* bubble = knob.getValueBubble ();
    ASSERT_NE (bubble, nullptr);
    EXPECT_EQ (bubble->getParentComponent (), &fixture.editor);
    EXPECT_TRUE (bubble->isVisible ());
    EXPECT_EQ (bubble->getText (), "v=0.500");
    // The bubble is a child of the editor, not of the knob, and its centre lies above the knob's
    // top edge.
    EXPECT_LT (bubble->getBounds ().getCentreY (), knob.getY ());

    knob.mouseUp (mouseEvent (knob, fixture.centre (), {}, fixture.centre ()));
    ASSERT_NE (knob.getValueBubble (), nullptr);
    EXPECT_TRUE (knob.getValueBubble ()->isTimerRunning ());

    knob.mouseExit (mouseEvent (knob, { -5.0f, -5.0f }, {}));
    EXPECT_EQ (knob.getValueBubble (), nullptr);
    // One child left means the bubble has been removed from the editor, not just hidden.
    EXPECT_EQ (fixture.editor.getNumChildComponents (), 1);
}

TEST (FilmStripKnobBubble, BubbleTimerDeletesTheBubble)
{
    KnobOnEditor fixture;
    // Calling the knob's timer as the hover timeout creates the bubble and stops that timer; the
    // bubble's own timer then deletes it.
    fixture.knob.timerCallback (); // the hover timeout

    ASSERT_NE (fixture.knob.getValueBubble (), nullptr);
    EXPECT_FALSE (fixture.knob.isTimerRunning ());

    fixture.knob.getValueBubble ()->timerCallback ();
    EXPECT_EQ (fixture.knob.getValueBubble (), nullptr);
    EXPECT_EQ (fixture.editor.getNumChildComponents (), 1);
}

TEST (FilmStripKnobBubble, RightDragTurnsTheKnobWithoutBubble)
{
    KnobOnEditor fixture;
    pressDragRelease (fixture.knob, fixture.centre (), { 0.0f, -50.0f }, juce::ModifierKeys::rightButtonModifier);

    EXPECT_EQ (fixture.knob.getValueBubble (), nullptr);
    EXPECT_GT (fixture.knob.getValue (), 0.5);
}

TEST (FilmStripKnobBubble, NoBubbleUnlessEnabled)
{
    KnobOnEditor fixture;
    fixture.knob.setShowValueBubble (false);

    fixture.knob.mouseDown (
        mouseEvent (fixture.knob, fixture.centre (), juce::ModifierKeys::leftButtonModifier, fixture.centre ()));
    fixture.knob.timerCallback ();

    EXPECT_EQ (fixture.knob.getValueBubble (), nullptr);
}

TEST (FilmStripKnobBubble, WheelShowsTheTextFromBeforeTheStep)
{
    KnobOnEditor fixture;
    auto& knob = fixture.knob;

    knob.mouseWheelMove (mouseEvent (knob, fixture.centre (), {}, fixture.centre (), 0, juce::Time (1000)), wheelUp ());

    ASSERT_NE (knob.getValueBubble (), nullptr);
    // The bubble shows 0.500 even though the wheel step has already raised the value.
    EXPECT_EQ (knob.getValueBubble ()->getText (), "v=0.500");
    EXPECT_TRUE (knob.getValueBubble ()->isTimerRunning ());
    EXPECT_GT (knob.getValue (), 0.5);
}

TEST (FilmStripKnob, AltClickAndDoubleClickReturnToTheDefault)
{
    KnobOnEditor fixture;
    auto& knob = fixture.knob;
    const auto altLeft = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);

    knob.mouseDown (mouseEvent (knob, fixture.centre (), altLeft, fixture.centre ()));
    // Alt with the left button resets on the press itself, without any drag or release.
    EXPECT_DOUBLE_EQ (knob.getValue (), 0.25);

    knob.setValue (0.9, juce::dontSendNotification);
    knob.mouseDoubleClick (
        mouseEvent (knob, fixture.centre (), juce::ModifierKeys::leftButtonModifier, fixture.centre (), 2));
    EXPECT_DOUBLE_EQ (knob.getValue (), 0.25);
}

TEST (FilmStripKnobLayoutEdit, PressesMoveTheKnobAndNeverTurnIt)
{
    KnobOnEditor fixture;
    auto& knob = fixture.knob;
    knob.setLayoutEditMode (true);
    knob.mouseEnter (mouseEvent (knob, fixture.centre (), {}));

    pressDragRelease (knob, fixture.centre (), { -30.0f, 20.0f });

    EXPECT_DOUBLE_EQ (knob.getValue (), 0.5);
    EXPECT_EQ (knob.getValueBubble (), nullptr);
    // A drag of (-30, 20) moves the bounds from (120, 150) to (90, 170) while the value stays at
    // 0.5.
    EXPECT_EQ (knob.getBounds (), juce::Rectangle<int> (90, 170, 60, 60));
}

} // namespace
