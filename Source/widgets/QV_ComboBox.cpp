/*
 * Reports every key as unused, so the combo box's own key handling never runs.
 */
#include "widgets/QV_ComboBox.h"

namespace korvinate
{

bool QV_ComboBox::keyPressed (const juce::KeyPress&)
{
    return false;
}

} // namespace korvinate
