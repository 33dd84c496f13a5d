#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvinate
{

// Helpers shared by the widgets that the editor's layout-edit mode moves around
// (film-strip knobs, the footswitch and the LED) instead of operating them.
namespace LayoutEditing
{

// Sets the constrainer's minimum on-screen amounts to the parent's full height
// and width, which keeps a dragged widget entirely inside its parent.
void keepInsideParent (juce::ComponentBoundsConstrainer& constrainer, const juce::Component& widget);

// Moves the widget by one pixel for an arrow key pressed without any modifier.
// Returns false (and moves nothing) for every other key.
bool nudgeWithArrowKey (const juce::KeyPress& key, juce::Component* widget);

} // namespace LayoutEditing

} // namespace korvinate
