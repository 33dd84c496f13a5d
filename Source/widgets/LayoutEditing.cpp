/*
 * Holds the two layout-edit helpers. One sets a drag constrainer from the size of the widget's
 * parent, and the other moves a widget by one pixel for each unmodified arrow key.
 */
#include "widgets/LayoutEditing.h"

namespace korvinate::LayoutEditing
{

void keepInsideParent (juce::ComponentBoundsConstrainer& constrainer, const juce::Component& widget)
{
    // Without a parent the constrainer is left unchanged. A 400×300 parent gives top, left, bottom
    // and right amounts of 300, 400, 300 and 400.
    if (const auto* parent = widget.getParentComponent ())
        constrainer.setMinimumOnscreenAmounts (parent->getHeight (), parent->getWidth (), parent->getHeight (),
                                               parent->getWidth ());
}

bool nudgeWithArrowKey (const juce::KeyPress& key, juce::Component* widget)
{
    // Any modifier makes the key return false, so combinations such as shift-arrow reach other
    // handlers.
    if (widget == nullptr || key.getModifiers ().isAnyModifierKeyDown ())
        return false;

    juce::Point<int> step;

    if (key.isKeyCode (juce::KeyPress::upKey))
        step = { 0, -1 };
    else if (key.isKeyCode (juce::KeyPress::downKey))
        step = { 0, 1 };
    else if (key.isKeyCode (juce::KeyPress::leftKey))
        step = { -1, 0 };
    else if (key.isKeyCode (juce::KeyPress::rightKey))
        step = { 1, 0 };
    else
        return false;

    // The position is relative to the parent and is not clamped here.
    widget->setTopLeftPosition (widget->getPosition () + step);
    return true;
}

} // namespace korvinate::LayoutEditing
