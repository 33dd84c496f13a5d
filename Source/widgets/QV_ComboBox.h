#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvinate
{

// Combo box that ignores the keyboard: arrow and return keys neither change the
// selection nor open the menu, and every key goes on to the parents.
class QV_ComboBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    bool keyPressed (const juce::KeyPress&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_ComboBox)
};

} // namespace korvinate
