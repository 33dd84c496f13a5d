/*
 * Checks the editor's layout, construction state and size handling against hard-coded expectations
 * through EditorFixture from EditorTestSupport.h. The parameterised EditorLayout suite runs each
 * check at the three sizes in sizes, either storing the size in the processor before openEditor or
 * calling setSize afterwards. It then compares every named child with the matching column of
 * expectedBounds. The EditorConstruction tests each open a fresh fixture and look at what the
 * constructor leaves behind: child order, hidden overlays, the 50 ms timer, button texts, colours,
 * resize limits, and parameter values that reach the widgets only on the first timerCallback.
 */
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

using namespace editortest;

// The layout at the design size, the "Small" size and the "Big" size: every
// named child against the scaling formulas (values worked out by hand in
// 32-bit float), plus the size bookkeeping around it.
namespace
{
// Index 0 is the 700x600 design size, 1 the "Small" size and 2 the "Big" size. At Small the x
// scale 466/700 is slightly below the y scale 400/600, so resizeCorner's 12x12 becomes 7 wide but
// 8 high. At Big both scales are 1.5, and logoMenu's width 103 × 1.5 = 154.5 is expected as 154,
// so fractions are dropped.
const std::array<juce::Point<int>, 3> sizes{ { { 700, 600 }, { 466, 400 }, { 1050, 900 } } };

// Expected bounds by child name, one rectangle per entry of sizes.
const std::map<juce::String, std::array<juce::Rectangle<int>, 3>> expectedBounds{
    { "logoMenu", { { { 10, 10, 103, 29 }, { 6, 6, 68, 19 }, { 15, 15, 154, 43 } } } },
    { "presetMenu", { { { 237, 6, 225, 27 }, { 158, 4, 149, 18 }, { 356, 9, 337, 40 } } } },
    { "prevButton", { { { 210, 6, 27, 27 }, { 140, 4, 18, 18 }, { 316, 9, 40, 40 } } } },
    { "nextButton", { { { 462, 6, 27, 27 }, { 307, 4, 18, 18 }, { 693, 9, 40, 40 } } } },
    { "saveButton", { { { 489, 6, 27, 27 }, { 325, 4, 18, 18 }, { 733, 9, 40, 40 } } } },
    { "delButton", { { { 516, 6, 27, 27 }, { 343, 4, 18, 18 }, { 773, 9, 40, 40 } } } },
    { "resetButton", { { { 183, 6, 27, 27 }, { 122, 4, 18, 18 }, { 276, 9, 40, 40 } } } },
    { "randButton", { { { 156, 6, 27, 27 }, { 104, 4, 18, 18 }, { 236, 9, 40, 40 } } } },
    { "hqButton", { { { 129, 5, 27, 27 }, { 86, 3, 18, 18 }, { 196, 7, 40, 40 } } } },
    { "newsFeed", { { { 533, 0, 40, 40 }, { 354, 0, 26, 26 }, { 798, 0, 60, 60 } } } },
    { "pluginVersion", { { { 226, 25, 248, 27 }, { 151, 16, 165, 18 }, { 339, 37, 372, 40 } } } },
    { "Plugin BG", { { { 159, 47, 382, 507 }, { 106, 31, 254, 338 }, { 239, 70, 573, 761 } } } },
    { "gainSlider", { { { 181, 95, 57, 58 }, { 120, 63, 38, 39 }, { 271, 142, 86, 87 } } } },
    { "bassSlider", { { { 251, 95, 57, 58 }, { 167, 63, 38, 39 }, { 376, 142, 86, 87 } } } },
    { "midSlider", { { { 322, 95, 57, 58 }, { 214, 63, 38, 39 }, { 483, 142, 86, 87 } } } },
    { "trebleSlider", { { { 392, 95, 57, 58 }, { 260, 63, 38, 39 }, { 588, 142, 86, 87 } } } },
    { "volumeSlider", { { { 461, 95, 57, 58 }, { 306, 63, 38, 39 }, { 691, 142, 86, 87 } } } },
    { "powerLed", { { { 338, 284, 21, 21 }, { 225, 189, 14, 14 }, { 507, 426, 32, 32 } } } },
    { "footswitch", { { { 319, 348, 57, 52 }, { 212, 232, 38, 35 }, { 478, 522, 86, 78 } } } },
    { "IN", { { { 322, 558, 55, 12 }, { 214, 372, 36, 8 }, { 483, 837, 82, 18 } } } },
    { "inKnob", { { { 340, 573, 17, 17 }, { 225, 382, 11, 11 }, { 510, 859, 25, 25 } } } },
    { "GATE", { { { 267, 558, 55, 12 }, { 178, 372, 36, 8 }, { 401, 837, 82, 18 } } } },
    { "gateKnob", { { { 285, 573, 17, 17 }, { 189, 382, 11, 11 }, { 428, 859, 25, 25 } } } },
    { "TYPE", { { { 212, 558, 55, 12 }, { 142, 372, 36, 8 }, { 319, 837, 82, 18 } } } },
    { "circuitMenu", { { { 208, 573, 60, 17 }, { 139, 382, 39, 11 }, { 314, 859, 90, 25 } } } },
    { "OUT", { { { 377, 558, 55, 12 }, { 250, 372, 36, 8 }, { 565, 837, 82, 18 } } } },
    { "outKnob", { { { 395, 573, 17, 17 }, { 261, 382, 11, 11 }, { 592, 859, 25, 25 } } } },
    { "MIX", { { { 432, 558, 55, 12 }, { 286, 372, 36, 8 }, { 647, 837, 82, 18 } } } },
    { "mixKnob", { { { 450, 573, 17, 17 }, { 297, 382, 11, 11 }, { 674, 859, 25, 25 } } } },
    { "aboutPanel", { { { 0, 0, 700, 600 }, { 0, 0, 466, 400 }, { 0, 0, 1050, 900 } } } },
    { "resizeCorner", { { { 688, 588, 12, 12 }, { 458, 392, 7, 8 }, { 1032, 882, 18, 18 } } } },
};

// The int parameter is an index into sizes and into each expectedBounds array. Each test instance
// gets its own EditorFixture.
class EditorLayout : public ::testing::TestWithParam<int>
{
protected:
    EditorFixture fixture;
};

TEST_P (EditorLayout, EveryNamedChildHasTheScaledBounds)
{
    // The size is written into the processor before openEditor, so the editor must open at the
    // stored size rather than at 700x600.
    const auto size = sizes[(size_t) GetParam ()];
    fixture.processor.newCurrentWidth = size.x;
    fixture.processor.newCurrentHeight = size.y;
    auto& editor = fixture.openEditor ();
    // ASSERT stops the test here, because the child checks below are meaningless if the editor did
    // not take the stored size.
    ASSERT_EQ (editor.getBounds (), juce::Rectangle<int> (0, 0, size.x, size.y));

    // std::map iterates in key order, so children are checked alphabetically. Construction order
    // is covered by ChildrenAreStackedInConstructionOrder.
    for (const auto& [name, bounds] : expectedBounds)
    {
        const auto* child = findChild (editor, name);
        // ASSERT_NE stops the test before a missing child is dereferenced on the next line.
        ASSERT_NE (child, nullptr) << name;
        EXPECT_EQ (child->getBounds (), bounds[(size_t) GetParam ()]) << name;
    }

    // The editor keeps separate x and y factors relative to 700x600. The look-and-feel takes the
    // vertical one: at Small, 400/600 rather than 466/700.
    EXPECT_FLOAT_EQ (editor.getScaleX (), (float) size.x / 700.0f);
    EXPECT_FLOAT_EQ (editor.getScaleY (), (float) size.y / 600.0f);
    EXPECT_FLOAT_EQ (editor.getEditorLookAndFeel ().getScaleFactor (), (float) size.y / 600.0f);
}

// Opens at the default size first and resizes afterwards. This checks that setSize alone re-lays
// out the children and writes the new size back into the processor.
TEST_P (EditorLayout, ResizingLaysOutAgainAndStoresTheSizeInTheProcessor)
{
    auto& editor = fixture.openEditor ();
    const auto size = sizes[(size_t) GetParam ()];
    editor.setSize (size.x, size.y);

    EXPECT_EQ (fixture.processor.newCurrentWidth, size.x);
    EXPECT_EQ (fixture.processor.newCurrentHeight, size.y);
    // gainSlider in the top row and MIX in the bottom row are enough to show the layout was redone
    // for the new size.
    EXPECT_EQ (findChild (editor, "gainSlider")->getBounds (), expectedBounds.at ("gainSlider")[(size_t) GetParam ()]);
    EXPECT_EQ (findChild (editor, "MIX")->getBounds (), expectedBounds.at ("MIX")[(size_t) GetParam ()]);
}

// Values 0, 1 and 2 select the design, Small and Big columns respectively.
INSTANTIATE_TEST_SUITE_P (DesignSmallAndBig, EditorLayout, ::testing::Values (0, 1, 2));

TEST (EditorConstruction, ChildrenAreStackedInConstructionOrder)
{
    EditorFixture fixture;
    auto& editor = fixture.openEditor ();
    const juce::StringArray expectedOrder{
        "logoMenu",    "presetMenu",   "prevButton",    "nextButton", "saveButton", "delButton",  "randButton",
        "resetButton", "hqButton",     "pluginVersion", "newsFeed",   "Plugin BG",  "gainSlider", "bassSlider",
        "midSlider",   "trebleSlider", "volumeSlider",  "powerLed",   "footswitch", "IN",         "inKnob",
        "OUT",         "outKnob",      "MIX",           "mixKnob",    "GATE",       "gateKnob",   "TYPE",
        "circuitMenu", "aboutPanel",   "resizeCorner"
    };
    juce::StringArray order;

    // getChildren returns children in stacking order, which matches the order they were added.
    // Unnamed children and the one named "bubble" are skipped, so only the widgets listed in
    // expectedOrder are compared.
    for (auto* child : editor.getChildren ())
        if (child->getName ().isNotEmpty () && child->getName () != "bubble")
            order.add (child->getName ());

    // Joining both lists into one string makes a failure print the whole order at once.
    EXPECT_EQ (order.joinIntoString (","), expectedOrder.joinIntoString (","));
}

TEST (EditorConstruction, ShowsNoOverlayWindowOrResizeCornerUntilAsked)
{
    EditorFixture fixture;
    auto& editor = fixture.openEditor ();

    EXPECT_FALSE (editor.getAboutPanel ().isVisible ());
    EXPECT_FALSE (editor.getSettingsWindow ().isShowing ());
    // The resize corner exists from the start but is fully transparent until something raises its
    // alpha.
    EXPECT_EQ (editor.getResizeCorner ().getAlpha (), 0.0f);
    EXPECT_TRUE (editor.isTimerRunning ());
    // The editor's timer runs from construction with a 50 ms period. Parameter values reach the
    // widgets through it; see WidgetsShowTheParametersFromTheFirstTimerTickOn.
    EXPECT_EQ (editor.getTimerInterval (), 50);
}

TEST (EditorConstruction, TheProcessorCreatesThisEditor)
{
    EditorFixture fixture;
    // createEditorIfNeeded must hand back this editor class. The unique_ptr owns it so it is
    // deleted at the end of the test.
    std::unique_ptr<juce::AudioProcessorEditor> editor (fixture.processor.createEditorIfNeeded ());
    EXPECT_NE (dynamic_cast<ScorchboxAudioProcessorEditor*> (editor.get ()), nullptr);
    // The processor is told the editor is going away before the unique_ptr deletes it.
    fixture.processor.editorBeingDeleted (editor.get ());
}

TEST (EditorConstruction, GivesTheWidgetsTheirTexts)
{
    EditorFixture fixture;
    auto& editor = fixture.openEditor ();
    // Each button's text must be exactly the single character with the listed code, compared
    // through charToString.
    const std::pair<const char*, juce::juce_wchar> glyphs[] = { { "prevButton", 0xf0d9 }, { "nextButton", 0xf0da },
                                                                { "saveButton", 0xf0c7 }, { "delButton", 0xf00d },
                                                                { "randButton", 0xf074 }, { "resetButton", 0xf01e } };

    for (const auto& [name, glyph] : glyphs)
    {
        EXPECT_EQ (findChild<juce::Button> (editor, name)->getButtonText (), juce::String::charToString (glyph))
            << name;
        // None of these six buttons latches; hqButton below is the only one checked to toggle on
        // click.
        EXPECT_FALSE (findChild<juce::Button> (editor, name)->getClickingTogglesState ()) << name;
    }

    auto& hq = *findChild<juce::Button> (editor, "hqButton");
    EXPECT_EQ (hq.getButtonText (), "HQ");
    EXPECT_TRUE (hq.getClickingTogglesState ());

    const juce::StringArray logoItems{
        "Visit Korvinate Website", "Open Online Manual", "Korvinate Online", "About", "Settings", "Size", "Edit"
    };
    juce::StringArray shown;

    // MenuItemIterator is built without recursion, so only top-level entries of the logo menu are
    // collected. Separators are skipped.
    for (juce::PopupMenu::MenuItemIterator it (*editor.getLogoMenu ().getRootMenu ()); it.next ();)
        if (!it.getItem ().isSeparator)
            shown.add (it.getItem ().text);

    EXPECT_EQ (shown, logoItems);
}

// One expected colour: a child name, a JUCE colour ID, and the ARGB value findColour must return
// for that child.
struct ColourCase
{
    const char* name;
    int colourId;
    juce::uint32 expected;
};

TEST (EditorConstruction, ColoursTheWidgets)
{
    EditorFixture fixture;
    auto& editor = fixture.openEditor ();
    const ColourCase cases[] = {
        { "logoMenu", juce::ComboBox::backgroundColourId, 0x00000000 },
        { "logoMenu", juce::ComboBox::arrowColourId, 0x00000000 },
        { "logoMenu", juce::ComboBox::textColourId, 0xfff0e9de },
        { "presetMenu", juce::ComboBox::outlineColourId, 0x00000000 },
        { "presetMenu", juce::ComboBox::arrowColourId, 0xffececec },
        { "presetMenu", juce::ComboBox::textColourId, 0xfff0e9de },
        { "circuitMenu", juce::ComboBox::outlineColourId, 0xfff0e9de },
        { "circuitMenu", juce::ComboBox::buttonColourId, 0x00000000 },
        { "hqButton", juce::TextButton::textColourOnId, 0xfff0e9de },
        { "hqButton", juce::TextButton::textColourOffId, 0x80f0e9de },
        { "saveButton", juce::TextButton::textColourOffId, 0xfff0e9de },
        { "pluginVersion", juce::Label::textColourId, 0xfff0e9de },
        { "TYPE", juce::Label::textColourId, 0xfff0e9de },
        { "inKnob", juce::Slider::backgroundColourId, 0xccaba69e },
        { "inKnob", juce::Slider::rotarySliderFillColourId, 0xfff0e9de },
    };

    // findColour on the child falls back to its look-and-feel when the child has no colour of its
    // own. So this checks the effective colour whichever way it was set.
    for (const auto& c : cases)
        EXPECT_EQ (findChild (editor, c.name)->findColour (c.colourId).getARGB (), c.expected)
            << c.name << " " << c.colourId;

    auto& style = editor.getEditorLookAndFeel ();
    // These IDs belong to popup menus and bubbles, which are not named children. They are looked
    // up on the editor's own look-and-feel.
    EXPECT_EQ (style.findColour (juce::PopupMenu::backgroundColourId).getARGB (), 0xff3f3f3fu);
    EXPECT_EQ (style.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB (), 0xfff0e9deu);
    EXPECT_EQ (style.findColour (juce::BubbleComponent::outlineColourId).getARGB (), 0xd9f0e9deu);
}

TEST (EditorConstruction, WidgetsShowTheParametersFromTheFirstTimerTickOn)
{
    EditorFixture fixture;
    fixture.processor.getParameterAt (ParamIndex::gain).setValue (0.8f);
    fixture.processor.getParameterAt (ParamIndex::hq).setValue (1.0f);
    auto& editor = fixture.openEditor ();
    auto& gain = *findChild<juce::Slider> (editor, "gainSlider");
    auto& hq = *findChild<juce::Button> (editor, "hqButton");

    // Parameters were set before openEditor, yet the widgets still show 0 and off. Construction
    // alone does not copy parameter values into them.
    EXPECT_EQ (gain.getValue (), 0.0);
    EXPECT_FALSE (hq.getToggleState ());
    EXPECT_EQ (editor.getLed ().getValue (), 0.0);

    // A single tick is enough to bring the slider, the HQ toggle and the LED up to the processor's
    // state.
    editor.timerCallback ();
    EXPECT_FLOAT_EQ ((float) gain.getValue (), 0.8f);
    EXPECT_TRUE (hq.getToggleState ());
    EXPECT_EQ (editor.getLed ().getValue (), 1.0);
}

TEST (EditorConstruction, AppliesAStoredSizeOutsideTheLimitsUnchanged)
{
    EditorFixture fixture;
    // 300x200 is below the 466x400 minimum checked in the next test. The stored size is applied as
    // is, not clamped.
    fixture.processor.newCurrentWidth = 300;
    fixture.processor.newCurrentHeight = 200;
    auto& editor = fixture.openEditor ();

    EXPECT_EQ (editor.getWidth (), 300);
    EXPECT_EQ (editor.getHeight (), 200);
}

TEST (EditorConstruction, LimitsInteractiveResizingToTheSmallSizeAndTheDesignAspectRatio)
{
    EditorFixture fixture;
    auto& editor = fixture.openEditor ();
    // The editor's constrainer must be this exact object, so the limits read below are the ones
    // applied to interactive resizing.
    const auto& constrainer = editor.getResizeConstrainer ();

    EXPECT_EQ (editor.getConstrainer (), &constrainer);
    EXPECT_EQ (constrainer.getMinimumWidth (), 466);
    EXPECT_EQ (constrainer.getMinimumHeight (), 400);
    EXPECT_GE (constrainer.getMaximumWidth (), 466);
    // The ratio is computed in float and then widened. The expected value therefore carries float
    // precision, not the double value of 700/600.
    EXPECT_DOUBLE_EQ (constrainer.getFixedAspectRatio (), (double) (700.0f / 600.0f));
}

TEST (EditorConstruction, ShowsTheVersionAndBindsTheCircuitMenuItems)
{
    EditorFixture fixture;
    auto& editor = fixture.openEditor ();

    EXPECT_EQ (findChild<juce::Label> (editor, "pluginVersion")->getText (), "v1.0.1");
    auto& circuit = editor.getCircuitMenu ();
    // ASSERT guards getItemText (2) below. Index 2 is the third item, while getSelectedId counts
    // IDs, and ID 1 is selected.
    ASSERT_EQ (circuit.getNumItems (), 4);
    EXPECT_EQ (circuit.getItemText (2), "Hi Gain");
    EXPECT_EQ (circuit.getSelectedId (), 1);
}
} // namespace
