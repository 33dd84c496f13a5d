#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's drawing style, inherited by every child widget without a
// look-and-feel of its own: popup menus, value bubbles, combo boxes and their
// labels, slider popups and the resize corner. Fonts are chosen by component
// name ("presetMenu", "circuitMenu", "pluginVersion") and scaled with the editor.
class pluginLookAndFeel : public juce::LookAndFeel_V3
{
public:
    // Popup menus drawn with this style open as children of menuParent.
    explicit pluginLookAndFeel (juce::Component* menuParent);

    // The editor's height divided by its design height; scales the label fonts.
    void setScaleFactor (float newScaleFactor) noexcept { scaleFactor = newScaleFactor; }
    float getScaleFactor () const noexcept { return scaleFactor; }

    juce::Font getRegularFont (float pointHeight) const;
    juce::Font getBoldFont (float pointHeight) const;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

    juce::Font getSliderPopupFont (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

private:
    juce::Component* menuParentComponent;
    float scaleFactor = 1.0f;
    // The two lines of each diagonal stripe of the resize corner.
    juce::Colour resizerDarkColour{ 0xff2b302c };
    juce::Colour resizerLightColour{ 0xffe8e0cb };
    juce::Typeface::Ptr regularFace;
    juce::Typeface::Ptr boldFace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (pluginLookAndFeel)
};
