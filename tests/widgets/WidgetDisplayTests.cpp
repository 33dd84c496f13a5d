/*
 * Exercises behaviour that needs a real desktop: a combo box's keyboard-focus outline, a popup
 * menu that opens as a child of the editor with a dot on the ticked item, and a knob's value
 * bubble placed on the desktop. EditorWindow puts a 400 by 300 editor on the desktop, builds
 * pluginLookAndFeel with the editor's address and adds a circuitMenu combo box of four items with
 * Bright selected. Its destructor closes menus, removes children and takes the editor off the
 * desktop before the members are destroyed.
 */
#include "WidgetTestSupport.h"

#include "widgets/FilmStripKnob.h"
#include "widgets/QV_ComboBox.h"
#include "widgets/pluginLookAndFeel.h"

#include <gtest/gtest.h>

using namespace widgettest;

// Behaviour that needs windows on a display: keyboard focus, popup menus and
// bubbles placed on the desktop.
namespace
{
// Bounds of the pixels inside area that differ from the area's top-left pixel
// (the item's own background, highlighted or not).
juce::Rectangle<int> markBounds (const juce::Image& image, juce::Rectangle<int> area)
{
    // The top-left pixel of the area counts as background, and pixels within 8 of it are ignored.
    const auto background = image.getPixelAt (area.getX (), area.getY ());
    juce::RectangleList<int> marks;

    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
            if (!isNear (image.getPixelAt (x, y), background, 8))
                marks.addWithoutMerging ({ x, y, 1, 1 });

    // An empty result means the area holds no mark at all.
    return marks.getBounds ();
}

class EditorWindow : public ::testing::Test
{
protected:
    // editor is declared before style, so it is already constructed when style receives its
    // address.
    EditorWindow () : style (&editor)
    {
        editor.setLookAndFeel (&style);
        editor.setBounds (100, 100, 400, 300);
        editor.addToDesktop (0);
        editor.setVisible (true);

        circuitMenu.setName ("circuitMenu");
        editor.addAndMakeVisible (circuitMenu);
        circuitMenu.setLookAndFeel (&style);
        circuitMenu.setBounds (50, 250, 120, 24);
        // IDs count from 1, so Bright gets ID 2, which setSelectedId then ticks.
        circuitMenu.addItemList ({ "Default", "Bright", "Hi Gain", "Modern" }, 1);
        circuitMenu.setSelectedId (2, juce::dontSendNotification);
        circuitMenu.setColour (juce::ComboBox::backgroundColourId, juce::Colours::blue);
        circuitMenu.setColour (juce::ComboBox::outlineColourId, juce::Colours::red);
        circuitMenu.setColour (juce::ComboBox::buttonColourId, juce::Colours::lime);
    }

    ~EditorWindow () override
    {
        // Menus are dismissed before the children go, since the menu test finds the menu window
        // among the editor's children.
        juce::PopupMenu::dismissAllActiveMenus ();
        editor.removeAllChildren ();
        editor.removeFromDesktop ();
        // The look-and-feel is detached here because style is destroyed after this destructor
        // returns.
        editor.setLookAndFeel (nullptr);
    }

    juce::Component editor;
    pluginLookAndFeel style;
    korvinate::QV_ComboBox circuitMenu;
};

TEST_F (EditorWindow, FocusedComboBoxHasAButtonColourOutlineUnderTheOutlineColour)
{
    editor.toFront (true);
    circuitMenu.setWantsKeyboardFocus (true);
    circuitMenu.grabKeyboardFocus ();
    // Skipped rather than failed when the display gives the window no focus, since nothing can be
    // said about the outline then.
    if (!circuitMenu.hasKeyboardFocus (false))
        GTEST_SKIP () << "the display gave the window no keyboard focus";

    auto image = render (circuitMenu);
    // At x 60, row 0 is the red outline, row 1 a lime focus line and row 2 the blue background.
    EXPECT_EQ (image.getPixelAt (60, 0), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (60, 1), juce::Colours::lime);
    EXPECT_EQ (image.getPixelAt (60, 2), juce::Colours::blue);

    // Disabled, the focus outline goes although the focus stays.
    circuitMenu.setEnabled (false);
    image = render (circuitMenu);
    EXPECT_EQ (image.getPixelAt (60, 0), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (60, 1), juce::Colours::blue);
}

TEST_F (EditorWindow, MenusOpenInsideTheEditorWithADotForTheTickedItem)
{
    circuitMenu.showPopup ();

    juce::Component* menuWindow = nullptr;
    // Any child other than circuitMenu is taken as the menu window; if there are several, the last
    // one wins.
    for (auto* child : editor.getChildren ())
        if (child != &circuitMenu)
            menuWindow = child;

    ASSERT_NE (menuWindow, nullptr) << "the menu did not open inside the editor";
    EXPECT_FALSE (menuWindow->isOnDesktop ());
    EXPECT_TRUE (editor.getLocalBounds ().contains (menuWindow->getBounds ()));

    // Items are the menu's children, in menu order; "Bright" (ID 2) is ticked.
    ASSERT_GE (menuWindow->getNumChildComponents (), 4);
    for (int i = 0; i < 4; ++i)
    {
        auto* item = menuWindow->getChildComponent (i);
        // Rebuilds each item's icon column: inside a one-pixel inset, five quarters of the inner
        // height wide, shrunk by 3 on every side. A 24-pixel item gives inner height 22, width 110
        // / 4 = 27, and so (4, 4, 21, 16), the column of the drawing tests.
        const auto column = juce::Rectangle<int> (1, 1, item->getWidth () - 2, item->getHeight () - 2)
                                .removeFromLeft (((item->getHeight () - 2) * 5) / 4)
                                .reduced (3);
        const auto ink = markBounds (render (*item), column);

        // Index 1 is Bright, the selected item.
        if (i == 1)
        {
            EXPECT_FALSE (ink.isEmpty ());
            EXPECT_LE (ink.getWidth (), 6);
            EXPECT_LE (ink.getHeight (), 6);
        }
        else
        {
            EXPECT_TRUE (ink.isEmpty ()) << "item " << i;
        }
    }
}

TEST_F (EditorWindow, KnobWithoutBubbleParentPutsItsBubbleOnTheDesktop)
{
    TextParameter parameter;
    // No bubble parent is set on this knob, and the test expects its bubble on the desktop.
    korvinate::FilmStripKnob knob (numberedStrip (128, 8, 8), &parameter);
    editor.addAndMakeVisible (knob);
    knob.setBounds (150, 100, 60, 60);
    knob.setRange (0.0, 1.0, 0.0);
    knob.setShowValueBubble (true);

    // Calling the timer callback directly shows the bubble without waiting for the timer.
    knob.timerCallback ();

    ASSERT_NE (knob.getValueBubble (), nullptr);
    EXPECT_TRUE (knob.getValueBubble ()->isOnDesktop ());
    // The bubble's centre must lie above the knob's top edge on screen.
    EXPECT_LT (knob.getValueBubble ()->getScreenBounds ().getCentreY (), knob.getScreenBounds ().getY ());

    // After leaving, getValueBubble must return nullptr.
    knob.mouseExit (mouseEvent (knob, { -5.0f, -5.0f }, {}));
    EXPECT_EQ (knob.getValueBubble (), nullptr);
}

} // namespace
