/*
 * Tests the image view, which draws a picture scaled from its top-left corner and can be nudged or
 * dragged only while layoutEditMode is set. The fixture places the view at (50, 60) with a 40 by
 * 40 size inside a 200 by 200 parent, so each move can be read from its position.
 */
#include "EditorTestSupport.h"

#include "editor/QV_ScaledImage.h"

#include <gtest/gtest.h>

using namespace editortest;

// The pedal's image view: drawing at a scale, and moving in layout-edit mode.
namespace
{
juce::Image solidImage (int width, int height, juce::Colour colour)
{
    // The image is cleared on creation, so pixel reads after the fill give exact colours.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType ());
    image.clear (image.getBounds (), colour);
    return image;
}

class ScaledImage : public ::testing::Test
{
protected:
    ScaledImage ()
    {
        parent.setSize (200, 200);
        parent.addAndMakeVisible (view);
        view.setBounds (50, 60, 40, 40);
    }

    juce::Component parent;
    korvinate::QV_ScaledImage view;
};

TEST_F (ScaledImage, DrawsTheImageFromTheTopLeftAtItsScale)
{
    view.image = solidImage (40, 20, juce::Colours::red);
    view.scale = 0.5f;

    juce::Image canvas (juce::Image::ARGB, 40, 40, true, juce::SoftwareImageType ());
    {
        juce::Graphics g (canvas);
        view.paintEntireComponent (g, false);
    }

    EXPECT_EQ (canvas.getPixelAt (5, 5), juce::Colours::red);
    // At scale 0.5 the 40 by 20 image covers 20 by 10 pixels: (18, 8) is inside, (25, 5) lies past
    // the right edge and (5, 15) lies below the bottom.
    EXPECT_EQ (canvas.getPixelAt (18, 8), juce::Colours::red);
    EXPECT_EQ (canvas.getPixelAt (25, 5).getAlpha (), 0);
    EXPECT_EQ (canvas.getPixelAt (5, 15).getAlpha (), 0);
}

TEST_F (ScaledImage, ArrowKeysMoveItOnlyInLayoutEditMode)
{
    const juce::KeyPress left (juce::KeyPress::leftKey), down (juce::KeyPress::downKey);
    const juce::KeyPress shiftedUp (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0);

    EXPECT_FALSE (view.keyPressed (left, &view));
    EXPECT_EQ (view.getPosition (), juce::Point<int> (50, 60));

    view.layoutEditMode = true;
    EXPECT_TRUE (view.keyPressed (left, &view));
    EXPECT_TRUE (view.keyPressed (down, &view));
    EXPECT_FALSE (view.keyPressed (shiftedUp, &view));
    EXPECT_FALSE (view.keyPressed (juce::KeyPress ('a'), &view));
    // Left and down each move the view by one pixel, from (50, 60) to (49, 61); shift with up and
    // a letter key are declined and leave the bounds alone.
    EXPECT_EQ (view.getBounds (), juce::Rectangle<int> (49, 61, 40, 40));
}

TEST_F (ScaledImage, MouseDragsItOnlyInLayoutEditMode)
{
    // Presses at (10, 10), moves by (15, -6) and releases.
    const auto drag = [this] { pressDragRelease (view, { 10.0f, 10.0f }, { 15.0f, -6.0f }); };

    drag ();
    EXPECT_EQ (view.getPosition (), juce::Point<int> (50, 60));

    view.layoutEditMode = true;
    drag ();
    // The drag offset is added to the position: (50 + 15, 60 - 6).
    EXPECT_EQ (view.getPosition (), juce::Point<int> (65, 54));
}
} // namespace
