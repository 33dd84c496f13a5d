/*
 * Runs FilmStripKnob, QV_ImageButton and QV_Animation through the same layout-edit drag and
 * arrow-key tests, then checks behaviour specific to the button and the LED. Each widget kind is
 * wrapped in Editable, which exposes it as a component, a key listener and a layout-edit switch,
 * so one parameterised body serves all three. For every test, LayoutEditFixture makes a fresh
 * widget at startBounds inside a 200 x 150 parent, sets the mode, and only then sends input. The
 * drag cases expect the position to be clamped so the whole widget stays inside the parent.
 */
#include "WidgetTestSupport.h"

#include "widgets/FilmStripKnob.h"
#include "widgets/QV_Animation.h"
#include "widgets/QV_ImageButton.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

using namespace widgettest;

// The three widgets the editor's layout-edit mode moves: the tone knobs, the
// footswitch and the LED. Each is dragged and nudged inside a 200 x 150 parent.
namespace
{
// A 40 x 30 widget at (50, 40) in a 200 x 150 parent can reach x 0 to 160 and y 0 to 120, the
// limits the drag cases expect.
const juce::Rectangle<int> startBounds (50, 40, 40, 30);

struct EditableWidget
{
    virtual ~EditableWidget () = default;
    virtual juce::Component& component () = 0;
    virtual juce::KeyListener& keys () = 0;
    virtual void setLayoutEditMode (bool) = 0;
};

// Forwards its constructor arguments to the wrapped widget; keys() compiles only for widget types
// that are themselves juce::KeyListeners.
template <typename Widget> struct Editable : EditableWidget
{
    template <typename... Args> explicit Editable (Args&&... args) : widget (std::forward<Args> (args)...) {}

    juce::Component& component () override { return widget; }
    juce::KeyListener& keys () override { return widget; }
    void setLayoutEditMode (bool on) override { widget.setLayoutEditMode (on); }

    Widget widget;
};

struct WidgetKind
{
    const char* name;
    std::function<std::unique_ptr<EditableWidget> ()> make;
};

// make builds a new widget on every call, so parameterised tests never share one; the LED strip
// has two frames.
const WidgetKind widgetKinds[] = {
    { "FilmStripKnob",
      [] { return std::make_unique<Editable<korvinate::FilmStripKnob>> (numberedStrip (128, 8, 8), nullptr); } },
    { "QV_ImageButton", [] { return std::make_unique<Editable<korvinate::QV_ImageButton>> (); } },
    { "QV_Animation", [] { return std::make_unique<Editable<QV_Animation>> (numberedStrip (2, 8, 8), 2); } },
};

// gtest calls these PrintTo overloads to name parameters in failure output instead of dumping
// their bytes.
void PrintTo (const WidgetKind& kind, std::ostream* out)
{
    *out << kind.name;
}

class LayoutEditFixture
{
protected:
    void build (const WidgetKind& kind, bool layoutEditMode)
    {
        parent.setSize (200, 150);
        editable = kind.make ();
        parent.addAndMakeVisible (editable->component ());
        editable->component ().setBounds (startBounds);
        editable->setLayoutEditMode (layoutEditMode);
        // A mouse-enter at (5, 5) follows the mode change, giving every widget the same
        // enter-then-press sequence a real pointer produces.
        editable->component ().mouseEnter (mouseEvent (editable->component (), { 5.0f, 5.0f }, {}));
    }

    juce::Component& widget () { return editable->component (); }

    juce::Component parent;
    std::unique_ptr<EditableWidget> editable;
};

//==============================================================================
struct DragCase
{
    juce::Point<float> offset;
    juce::Point<int> expectedPosition;
};

void PrintTo (const DragCase& drag, std::ostream* out)
{
    *out << "drag by " << drag.offset.toString ();
}

class LayoutEditDrag : public LayoutEditFixture, public ::testing::TestWithParam<std::tuple<WidgetKind, DragCase>>
{
};

TEST_P (LayoutEditDrag, WidgetFollowsThePointerButStaysInsideItsParent)
{
    const auto& [kind, drag] = GetParam ();
    build (kind, true);

    // The press lands at (10, 10) inside the widget and moves by the case's offset before release.
    pressDragRelease (widget (), { 10.0f, 10.0f }, drag.offset);

    EXPECT_EQ (widget ().getPosition (), drag.expectedPosition);
    // The intersection equals the bounds only when no part of the widget lies outside the parent.
    EXPECT_EQ (widget ().getBounds ().getIntersection (parent.getLocalBounds ()), widget ().getBounds ());
}

// Every widget kind meets every drag, 3 x 6 cases. For example, (-60, 0) would put x at -10 and is
// held at 0, and (0, 500) stops y at 120.
INSTANTIATE_TEST_SUITE_P (Drags, LayoutEditDrag,
                          ::testing::Combine (::testing::ValuesIn (widgetKinds),
                                              ::testing::Values (DragCase{ { 10.0f, 5.0f }, { 60, 45 } },
                                                                 DragCase{ { -60.0f, 0.0f }, { 0, 40 } },
                                                                 DragCase{ { 0.0f, 500.0f }, { 50, 120 } },
                                                                 DragCase{ { 1000.0f, 1000.0f }, { 160, 120 } },
                                                                 DragCase{ { -1000.0f, -1000.0f }, { 0, 0 } },
                                                                 DragCase{ { 1000.0f, -1000.0f }, { 160, 0 } })),
                          [] (const auto& testCase) {
                              // Each name joins the widget kind and the case index, for example
                              // QV_Animation_3.
                              return std::string (std::get<0> (testCase.param).name) + "_" +
                                     std::to_string (testCase.index);
                          });

//==============================================================================
struct KeyCase
{
    juce::KeyPress key;
    bool handled;
    juce::Point<int> expectedPosition;
};

void PrintTo (const KeyCase& keyCase, std::ostream* out)
{
    *out << keyCase.key.getTextDescription ();
}

class LayoutEditKeys : public LayoutEditFixture, public ::testing::TestWithParam<std::tuple<WidgetKind, KeyCase>>
{
};

TEST_P (LayoutEditKeys, PlainArrowKeysNudgeByOnePixel)
{
    const auto& [kind, keyCase] = GetParam ();
    build (kind, true);

    // Plain arrows move the widget one pixel and are reported as handled; arrows with Shift, Alt
    // or Ctrl, and a letter, are not handled and leave the position alone.
    EXPECT_EQ (editable->keys ().keyPressed (keyCase.key, &widget ()), keyCase.handled);
    EXPECT_EQ (widget ().getPosition (), keyCase.expectedPosition);
    // The width is checked so that a nudge is known to move the widget, not resize it.
    EXPECT_EQ (widget ().getBounds ().getWidth (), startBounds.getWidth ());
}

TEST_P (LayoutEditKeys, NoKeyIsHandledOutsideLayoutEditMode)
{
    const auto& [kind, keyCase] = GetParam ();
    build (kind, false);

    // With the mode off, even plain arrows are refused and the bounds stay exactly at startBounds.
    EXPECT_FALSE (editable->keys ().keyPressed (keyCase.key, &widget ()));
    EXPECT_EQ (widget ().getBounds (), startBounds);
}

INSTANTIATE_TEST_SUITE_P (
    Keys, LayoutEditKeys,
    ::testing::Combine (
        ::testing::ValuesIn (widgetKinds),
        ::testing::Values (
            KeyCase{ juce::KeyPress (juce::KeyPress::upKey), true, { 50, 39 } },
            KeyCase{ juce::KeyPress (juce::KeyPress::downKey), true, { 50, 41 } },
            KeyCase{ juce::KeyPress (juce::KeyPress::leftKey), true, { 49, 40 } },
            KeyCase{ juce::KeyPress (juce::KeyPress::rightKey), true, { 51, 40 } },
            KeyCase{
                juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0), false, { 50, 40 } },
            KeyCase{ juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::altModifier, 0), false, { 50, 40 } },
            KeyCase{ juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0), false, { 50, 40 } },
            KeyCase{ juce::KeyPress ('a'), false, { 50, 40 } })),
    [] (const auto& testCase)
    { return std::string (std::get<0> (testCase.param).name) + "_" + std::to_string (testCase.index); });

//==============================================================================
// Outside layout-edit mode the indicator ignores the mouse, the wheel and the keys.
TEST (QV_Animation, OnlyTheProgramChangesItsValue)
{
    juce::Component parent;
    parent.setSize (200, 150);
    QV_Animation led (numberedStrip (2, 8, 8), 2);
    parent.addAndMakeVisible (led);
    led.setBounds (startBounds);
    led.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    led.setRange (0.0, 1.0, 0.0);
    led.setValue (0.0, juce::dontSendNotification);

    pressDragRelease (led, { 10.0f, 20.0f }, { 0.0f, -100.0f });
    led.mouseWheelMove (mouseEvent (led, { 5.0f, 5.0f }, {}, {}, 0, juce::Time (1000)), wheelUp ());
    led.keyPressed (juce::KeyPress (juce::KeyPress::upKey));

    // An upward drag of 100 px, a wheel step and an up arrow all leave the value at 0 and the
    // bounds unchanged.
    EXPECT_DOUBLE_EQ (led.getValue (), 0.0);
    EXPECT_EQ (led.getBounds (), startBounds);
    EXPECT_EQ (frameShownAt (render (led), 20, 15), 0);

    // Only setValue from code switches the drawn frame from 0 to 1.
    led.setValue (1.0, juce::dontSendNotification);
    EXPECT_EQ (frameShownAt (render (led), 20, 15), 1);
}

TEST (QV_ImageButton, LayoutEditPressDoesNotPressTheButton)
{
    juce::Component parent;
    parent.setSize (200, 150);
    korvinate::QV_ImageButton button;
    parent.addAndMakeVisible (button);
    button.setBounds (startBounds);
    button.setTriggeredOnMouseDown (true); // so that a press alone clicks
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };

    button.mouseDown (mouseEvent (button, { 10.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier, { 10.0f, 10.0f }));
    // In normal mode a press triggers the click at once, because the button fires on mouse down.
    EXPECT_EQ (button.getState (), juce::Button::buttonDown);
    EXPECT_EQ (clicks, 1);
    button.setState (juce::Button::buttonNormal);

    button.setLayoutEditMode (true);
    button.mouseDown (mouseEvent (button, { 10.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier, { 10.0f, 10.0f }));
    // Once in layout-edit mode, the same press neither changes the state nor clicks.
    EXPECT_EQ (button.getState (), juce::Button::buttonNormal);
    EXPECT_EQ (clicks, 1);
}

TEST (QV_ImageButton, HoverEntersTheOverState)
{
    juce::Component parent;
    parent.setSize (200, 150);
    korvinate::QV_ImageButton button;
    parent.addAndMakeVisible (button);
    button.setBounds (startBounds);

    button.mouseEnter (mouseEvent (button, { 5.0f, 5.0f }, {}));
    // Entering sets buttonOver, and leaving restores buttonNormal without any press.
    EXPECT_EQ (button.getState (), juce::Button::buttonOver);
    button.mouseExit (mouseEvent (button, { -5.0f, -5.0f }, {}));
    EXPECT_EQ (button.getState (), juce::Button::buttonNormal);
}

//==============================================================================
// Counts wheel events that reach the editor.
struct WheelCountingParent : juce::Component
{
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheelEvents; }
    int wheelEvents = 0;
};

TEST (WheelOverWidgets, NeitherTheFootswitchNorTheLedPassesTheWheelOn)
{
    WheelCountingParent editor;
    editor.setSize (200, 150);
    korvinate::QV_ImageButton footswitch;
    QV_Animation led (numberedStrip (2, 8, 8), 2);
    juce::ImageButton plainButton;

    // All three children share startBounds; their handlers are called directly, so the overlap
    // does not decide which one receives an event.
    for (auto* widget : std::initializer_list<juce::Component*>{ &footswitch, &led, &plainButton })
    {
        editor.addAndMakeVisible (widget);
        widget->setBounds (startBounds);
    }

    footswitch.mouseWheelMove (mouseEvent (footswitch, { 5.0f, 5.0f }, {}, {}, 0, juce::Time (1000)), wheelUp ());
    led.mouseWheelMove (mouseEvent (led, { 5.0f, 5.0f }, {}, {}, 0, juce::Time (2000)), wheelUp ());
    EXPECT_EQ (editor.wheelEvents, 0);

    // An ordinary image button hands the wheel to its parent.
    plainButton.mouseWheelMove (mouseEvent (plainButton, { 5.0f, 5.0f }, {}, {}, 0, juce::Time (3000)), wheelUp ());
    // The plain ImageButton's single wheel event arrives at the parent, which shows the counter
    // works.
    EXPECT_EQ (editor.wheelEvents, 1);
}

} // namespace
