/*
 * Checks which typeface and point height pluginLookAndFeel returns for labels, combo boxes and
 * slider popups. Label fonts are expected to depend on the label's name and on the factor passed
 * to setScaleFactor. A combo box is expected to create a text label carrying the box's own name,
 * so that label gets the per-name font. Faces are compared as typeface pointers from QV_Typefaces,
 * so the look-and-feel must return those same typeface objects.
 */
#include "widgets/QV_Typefaces.h"
#include "widgets/pluginLookAndFeel.h"

#include <gtest/gtest.h>

using korvinate::QV_Typefaces;

namespace
{
// Lets the parameter tables name a face without holding typeface pointers; typefaceFor resolves it
// when the test runs.
enum class Face
{
    regular,
    bold
};

juce::Typeface::Ptr typefaceFor (Face face)
{
    return face == Face::regular ? QV_Typefaces::getRegular () : QV_Typefaces::getBold ();
}

struct LabelFontCase
{
    float scaleFactor;
    const char* labelName;
    Face face;
    float points;
};

class LabelFonts : public ::testing::TestWithParam<LabelFontCase>
{
};

TEST_P (LabelFonts, FaceAndPointHeightFollowTheNameAndTheScaleFactor)
{
    const auto& expected = GetParam ();
    pluginLookAndFeel style (nullptr);
    style.setScaleFactor (expected.scaleFactor);
    juce::Label label (expected.labelName, {});

    const auto font = style.getLabelFont (label);

    EXPECT_EQ (font.getTypefacePtr (), typefaceFor (expected.face));
    EXPECT_NEAR (font.getHeightInPoints (), expected.points, 0.01f);
}

// Going from 1.0 to 2.0 doubles presetMenu, pluginVersion and circuitMenu (14 to 28, 9 to 18, 10
// to 20), but 0.5 gives 10, 5 and 6 rather than half; logoMenu and an empty name stay bold at 11
// points at every scale.
INSTANTIATE_TEST_SUITE_P (ScaleFactors, LabelFonts,
                          ::testing::Values (LabelFontCase{ 0.5f, "presetMenu", Face::regular, 10.0f },
                                             LabelFontCase{ 0.5f, "pluginVersion", Face::regular, 5.0f },
                                             LabelFontCase{ 0.5f, "circuitMenu", Face::bold, 6.0f },
                                             LabelFontCase{ 0.5f, "logoMenu", Face::bold, 11.0f },
                                             LabelFontCase{ 1.0f, "presetMenu", Face::regular, 14.0f },
                                             LabelFontCase{ 1.0f, "pluginVersion", Face::regular, 9.0f },
                                             LabelFontCase{ 1.0f, "circuitMenu", Face::bold, 10.0f },
                                             LabelFontCase{ 1.0f, "", Face::bold, 11.0f },
                                             LabelFontCase{ 2.0f, "presetMenu", Face::regular, 28.0f },
                                             LabelFontCase{ 2.0f, "pluginVersion", Face::regular, 18.0f },
                                             LabelFontCase{ 2.0f, "circuitMenu", Face::bold, 20.0f },
                                             LabelFontCase{ 2.0f, "logoMenu", Face::bold, 11.0f }));

// regularFace picks the branch below: true expects the regular typeface with a point height, false
// expects juce's default sans-serif with a plain height.
struct ComboFontCase
{
    const char* boxName;
    bool regularFace;
    float boxFontHeight;
    Face labelFace;
    float labelPoints;
};

class ComboBoxFonts : public ::testing::TestWithParam<ComboFontCase>
{
};

// The box font sizes the text label; the label itself is drawn with the label font of its name.
TEST_P (ComboBoxFonts, TextLabelIsNamedAfterTheBox)
{
    const auto& expected = GetParam ();
    pluginLookAndFeel style (nullptr);
    juce::ComboBox box (expected.boxName);
    // The box is set to this style, and its label's font is then read from the same style.
    box.setLookAndFeel (&style);
    box.setBounds (0, 0, 120, 24);

    const auto boxFont = style.getComboBoxFont (box);
    if (expected.regularFace)
    {
        EXPECT_EQ (boxFont.getTypefacePtr (), QV_Typefaces::getRegular ());
        EXPECT_NEAR (boxFont.getHeightInPoints (), expected.boxFontHeight, 0.01f);
    }
    else
    {
        // Compared by typeface name and getHeight, not by pointer and point height, because this
        // branch expects no custom face.
        EXPECT_EQ (boxFont.getTypefaceName (), juce::Font::getDefaultSansSerifFontName ());
        EXPECT_FLOAT_EQ (boxFont.getHeight (), expected.boxFontHeight);
    }

    // Child 0 is expected to be the box's text label.
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getName (), box.getName ());
    // In a 120 by 24 box the label sits one pixel in from the left and ends one pixel short of the
    // bottom; no room is kept for a button on the right.
    EXPECT_EQ (label->getBounds (), juce::Rectangle<int> (1, 0, 119, 23));

    const auto labelFont = style.getLabelFont (*label);
    EXPECT_EQ (labelFont.getTypefacePtr (), typefaceFor (expected.labelFace));
    EXPECT_NEAR (labelFont.getHeightInPoints (), expected.labelPoints, 0.01f);

    // Detached before style, a local declared earlier, is destroyed.
    box.setLookAndFeel (nullptr);
}

// Only presetMenu gets the regular face for the box, at 16 points; the other names get the default
// sans-serif at height 14.
INSTANTIATE_TEST_SUITE_P (Boxes, ComboBoxFonts,
                          ::testing::Values (ComboFontCase{ "presetMenu", true, 16.0f, Face::regular, 14.0f },
                                             ComboFontCase{ "circuitMenu", false, 14.0f, Face::bold, 10.0f },
                                             ComboFontCase{ "logoMenu", false, 14.0f, Face::bold, 11.0f }));

TEST (SliderPopups, BoldTwelvePointsAndAlwaysAbove)
{
    pluginLookAndFeel style (nullptr);
    juce::Slider slider;

    const auto font = style.getSliderPopupFont (slider);

    EXPECT_EQ (font.getTypefacePtr (), QV_Typefaces::getBold ());
    EXPECT_NEAR (font.getHeightInPoints (), 12.0f, 0.01f);
    // The popup placement must be above, even for a default slider.
    EXPECT_EQ (style.getSliderPopupPlacement (slider), juce::BubbleComponent::above);
}

} // namespace
