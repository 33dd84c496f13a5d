/*
 * Opens the editor through EditorFixture and checks its about overlay. The overlay covers the
 * whole editor, and a fixed 285 by 340 panel sits centred in it with its labels, text box and
 * close button at set places. The texts are filled in, and clicks on the overlay leave it shown
 * while the close button hides it.
 */
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace editortest;

// The about overlay as the editor builds it.
namespace
{
class AboutPanel : public ::testing::Test
{
protected:
    // Members are initialised in declaration order, so the fixture exists before openEditor is
    // called on it.
    AboutPanel () : editor (fixture.openEditor ()), about (editor.getAboutPanel ()), panel (about.getPanel ()) {}

    EditorFixture fixture;
    ScorchboxAudioProcessorEditor& editor;
    korvinate::QV_NewAboutComponent& about;
    korvinate::QV_AboutGUI& panel;
};

TEST_F (AboutPanel, CentresTheFixedSizePanelOverTheWholeEditor)
{
    for (const auto& size : { juce::Point<int> (700, 600), juce::Point<int> (466, 400) })
    {
        editor.setSize (size.x, size.y);
        EXPECT_EQ (about.getBounds (), editor.getLocalBounds ());
        // Integer division centres the panel: at 466 by 400 it lands at ((466 - 285) / 2, (400 -
        // 340) / 2) = (90, 30).
        EXPECT_EQ (panel.getBounds (), juce::Rectangle<int> ((size.x - 285) / 2, (size.y - 340) / 2, 285, 340));
    }

    EXPECT_EQ (panel.getNameLabel ().getBounds (), juce::Rectangle<int> (0, 50, 285, 15));
    EXPECT_EQ (panel.getVersionLabel ().getBounds (), juce::Rectangle<int> (0, 83, 285, 25));
    EXPECT_EQ (panel.getContentBox ().getBounds (), juce::Rectangle<int> (3, 133, 282, 160));
    EXPECT_EQ (panel.getFooterLabel ().getBounds (), juce::Rectangle<int> (0, 320, 285, 15));
    EXPECT_EQ (panel.getCloseButton ().getBounds (), juce::Rectangle<int> (260, 0, 24, 24));
}

TEST_F (AboutPanel, ShowsNameVersionAndAReadOnlyText)
{
    EXPECT_EQ (panel.getNameLabel ().getText (), "Scorch Box");
    EXPECT_EQ (panel.getVersionLabel ().getText (), "v1.0.1\n(b0007.20cc89a)");
    EXPECT_TRUE (panel.getFooterLabel ().getText ().isNotEmpty ());

    auto& text = panel.getContentBox ();
    EXPECT_TRUE (text.isReadOnly ());
    EXPECT_TRUE (text.isMultiLine ());
    // Line endings are normalised first so the split gives five lines: three paragraphs, with
    // blank lines at 1 and 3.
    const auto paragraphs = juce::StringArray::fromLines (text.getText ().replace ("\r\n", "\n"));
    ASSERT_EQ (paragraphs.size (), 5);
    EXPECT_EQ (paragraphs[0], "Analog modeled british distortion pedal.");
    EXPECT_TRUE (paragraphs[1].isEmpty () && paragraphs[3].isEmpty ());
    EXPECT_TRUE (paragraphs[4].contains ("korvinate.com"));
}

TEST_F (AboutPanel, OnlyTheCloseButtonHidesTheOverlay)
{
    about.setVisible (true);
    const juce::Point<float> outside (5.0f, 5.0f);
    // A press and release on the overlay itself, away from the close button.
    about.mouseDown (mouseEvent (about, outside, juce::ModifierKeys::leftButtonModifier, outside));
    about.mouseUp (mouseEvent (about, outside, juce::ModifierKeys::leftButtonModifier, outside));
    EXPECT_TRUE (about.isVisible ());

    panel.buttonClicked (&panel.getCloseButton ());
    EXPECT_FALSE (about.isVisible ());
}
} // namespace
