/*
 * Checks two widgets against their plain JUCE counterparts. QV_ResizableLabel is rendered to count
 * its text lines, to show that its font holds under a parent's look-and-feel, and to measure the
 * alpha of its text and frame when disabled. QV_ComboBox is fed navigation and letter keys and
 * must not consume them, change the selection or open a menu, while a plain ComboBox given the
 * down key moves to the next item.
 */
#include "WidgetTestSupport.h"

#include "widgets/QV_ComboBox.h"
#include "widgets/QV_ResizableLabel.h"
#include "widgets/pluginLookAndFeel.h"

#include <gtest/gtest.h>

using namespace widgettest;

namespace
{
const juce::String threeLinesOfText ("alpha beta gamma delta epsilon zeta eta theta iota");

// Both label types get identical bounds, font, justification and text, so any difference in line
// count comes from how each one draws.
template <typename LabelType> juce::Image renderCaption (LabelType& label)
{
    label.setBounds (0, 0, 90, 200);
    label.setFont (juce::Font (14.0f));
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setText (threeLinesOfText, juce::dontSendNotification);
    return render (label);
}

TEST (ResizableLabel, DrawsAtMostTwoLines)
{
    QV_ResizableLabel caption ("caption", {});
    EXPECT_EQ (countInkRows (renderCaption (caption), { 0, 0, 90, 200 }), 2);

    // The same text in an ordinary label of this height takes more lines.
    juce::Label plain ("plain", {});
    // The plain label is given an explicit LookAndFeel_V2 and released from it before that
    // look-and-feel goes out of scope.
    juce::LookAndFeel_V2 classic;
    plain.setLookAndFeel (&classic);
    EXPECT_GT (countInkRows (renderCaption (plain), { 0, 0, 90, 200 }), 2);
    plain.setLookAndFeel (nullptr);
}

TEST (ResizableLabel, UsesItsOwnFontWhateverItsParentInstalls)
{
    juce::Component editor;
    pluginLookAndFeel editorStyle (&editor);
    editor.setLookAndFeel (&editorStyle);
    QV_ResizableLabel caption ("IN", "IN");
    editor.addAndMakeVisible (caption);
    caption.setBounds (0, 0, 120, 60);
    caption.setFont (juce::Font (40.0f));
    caption.setColour (juce::Label::textColourId, juce::Colours::white);

    // The editor's style would pick an 11 point face for a label of this name.
    EXPECT_GT (inkBounds (render (caption)).getHeight (), 20);

    // This detaches the caption and the style before editorStyle, which is declared after editor,
    // is destroyed at the end of the test.
    editor.removeAllChildren ();
    editor.setLookAndFeel (nullptr);
}

TEST (ResizableLabel, DisabledLabelDrawsTextAndFrameAtHalfAlpha)
{
    juce::Component editor;
    editor.setSize (100, 100);
    QV_ResizableLabel caption ("GATE", "GATE");
    editor.addAndMakeVisible (caption);
    caption.setBounds (0, 0, 80, 40);
    caption.setFont (juce::Font (30.0f));
    caption.setColour (juce::Label::textColourId, juce::Colours::white);
    caption.setColour (juce::Label::outlineColourId, juce::Colours::red);

    for (const auto enabled : { true, false })
    {
        // Disabling the parent disables the caption as well. Pixel (0, 20) lies on the red outline
        // and the inset area holds only text, so both are expected at 255 when enabled and about
        // 128 when disabled.
        editor.setEnabled (enabled);
        const auto image = render (caption);
        const auto expectedAlpha = enabled ? 255 : 128;

        EXPECT_NEAR (image.getPixelAt (0, 20).getAlpha (), expectedAlpha, 1) << "frame, enabled " << enabled;
        EXPECT_NEAR (image.getPixelAt (0, 20).getRed (), 255, 3);
        EXPECT_NEAR (strongestPixel (image.getClippedImage ({ 2, 2, 76, 36 })).getAlpha (), expectedAlpha, 1)
            << "text, enabled " << enabled;
    }
}

//==============================================================================
struct KeyCase
{
    const char* name;
    juce::KeyPress key;
};

class ComboBoxKeys : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P (ComboBoxKeys, KeysNeitherChangeTheSelectionNorAreConsumed)
{
    korvinate::QV_ComboBox box ("circuitMenu");
    box.addItemList ({ "Default", "Bright", "Hi Gain", "Modern" }, 1);
    box.setSelectedId (2, juce::dontSendNotification);

    EXPECT_FALSE (box.keyPressed (GetParam ().key));
    EXPECT_EQ (box.getSelectedId (), 2);
    // dismissAllActiveMenus returns false when no menu is open, so the key did not pop the list
    // up.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus ());
}

// Each case's name becomes its test name, so a failure reports the key, for example up or letter.
INSTANTIATE_TEST_SUITE_P (Keys, ComboBoxKeys,
                          ::testing::Values (KeyCase{ "up", juce::KeyPress (juce::KeyPress::upKey) },
                                             KeyCase{ "down", juce::KeyPress (juce::KeyPress::downKey) },
                                             KeyCase{ "left", juce::KeyPress (juce::KeyPress::leftKey) },
                                             KeyCase{ "right", juce::KeyPress (juce::KeyPress::rightKey) },
                                             KeyCase{ "return", juce::KeyPress (juce::KeyPress::returnKey) },
                                             KeyCase{ "letter", juce::KeyPress ('b') }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (ComboBoxKeys, AnOrdinaryComboBoxWouldMoveTheSelection)
{
    juce::ComboBox box ("plain");
    box.addItemList ({ "Default", "Bright", "Hi Gain", "Modern" }, 1);
    box.setSelectedId (2, juce::dontSendNotification);

    EXPECT_TRUE (box.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    // Down from item 2 selects item 3 and reports the key as handled.
    EXPECT_EQ (box.getSelectedId (), 3);
}

} // namespace
