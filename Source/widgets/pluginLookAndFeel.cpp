/*
 * Supplies the editor's visual style and fonts. The constructor takes the shared regular and bold
 * typefaces and sets the palette that components look up with findColour. Combo boxes hand their
 * name on to their text label, so getLabelFont can pick a face and size for each menu by that
 * name. Label sizes follow the scale factor the editor sets. Every popup menu opens inside the one
 * parent component given at construction.
 */
#include "widgets/pluginLookAndFeel.h"

#include "widgets/QV_Typefaces.h"

namespace
{
// These must equal the component names set on the widgets; a name that matches none of them gets
// the default bold 11-point label font.
const juce::String presetMenuName ("presetMenu");
const juce::String circuitMenuName ("circuitMenu");
const juce::String versionLabelName ("pluginVersion");
} // namespace

// Holding the typeface pointers keeps both faces alive as long as this look-and-feel exists.
pluginLookAndFeel::pluginLookAndFeel (juce::Component* menuParent) :
    menuParentComponent (menuParent),
    regularFace (korvinate::QV_Typefaces::getRegular ()),
    boldFace (korvinate::QV_Typefaces::getBold ())
{
    // These colours are used by any component drawn with this look-and-feel that has not set its
    // own colour for the same id.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffe8e0cb));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xe62b302c));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xe62b302c));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffe8e0cb));
    setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xd525251d));
    setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xd5eeece7));
    setColour (juce::TooltipWindow::textColourId, juce::Colour (0xd5eeece7));
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffdedddd));
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff313030));
}

juce::Font pluginLookAndFeel::getRegularFont (float pointHeight) const
{
    // The size is a point height, so glyph size does not depend on the face's ascent and descent
    // metrics.
    return juce::Font (regularFace).withPointHeight (pointHeight);
}

juce::Font pluginLookAndFeel::getBoldFont (float pointHeight) const
{
    return juce::Font (boldFace).withPointHeight (pointHeight);
}

// Value bubbles are plain rounded boxes: the tip is ignored, so no arrow.
void pluginLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>&,
                                    const juce::Rectangle<float>& body)
{
    juce::Path box;
    box.addRoundedRectangle (body, 3.0f);

    g.setColour (bubble.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (box);
    g.setColour (bubble.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (box, juce::PathStrokeType (1.0f));
}

void pluginLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    // The half-pixel inset and the one-pixel shrink keep the rounded edge inside the menu window;
    // jmax stops a 0-pixel window from giving a negative size.
    g.fillRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0), 4.0f);
}

// As the classic menu item, but a ticked item without an icon shows a small dot.
void pluginLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Moves down to just above the middle, then draws a dark line over a light one. For a
        // 10-pixel row, 4 pixels are skipped, so the lines fall at rows 4 and 5.
        r.removeFromTop (r.getHeight () / 2 - 1);

        g.setColour (juce::Colour (0x33000000));
        g.fillRect (r.removeFromTop (1));
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // Everything below draws inside this 1-pixel inset, so the highlight does not touch its
    // neighbours.
    auto r = area.reduced (1);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        // A colour given for this item overrides the menu's text colour, but only when the item is
        // not highlighted.
        g.setColour (textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId));
    }

    // The lowered opacity also applies to the icon, tick dot, arrow and shortcut drawn after it.
    if (!isActive)
        g.setOpacity (0.3f);

    auto font = getPopupMenuFont ();
    // Caps the font so that text fits the row. A 26-pixel row allows 20 pixels at most.
    const auto maxFontHeight = (float) area.getHeight () / 1.3f;

    if (font.getHeight () > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // The icon column is 5/4 of the row height wide, less 3 pixels of padding on each side. A
    // 22-pixel row gives a 27-pixel column and a 21-by-16 icon area.
    const auto iconArea = r.removeFromLeft ((r.getHeight () * 5) / 4).reduced (3).toFloat ();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
    }
    else if (isTicked)
    {
        const auto centre = iconArea.getCentre ();
        // The tick dot is 5 pixels across and goes where an icon would have been.
        g.fillEllipse (centre.x - 2.0f, centre.y - 2.0f, 5.0f, 5.0f);
    }

    if (hasSubMenu)
    {
        // Sizes the arrow from the menu font's ascent rather than the capped font, and takes its
        // width off the right of the text area.
        const auto arrowH = 0.6f * getPopupMenuFont ().getAscent ();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX ();
        const auto halfH = (float) r.getCentreY ();

        juce::Path arrow;
        arrow.addTriangle (x, halfH - arrowH * 0.5f, x, halfH + arrowH * 0.5f, x + arrowH * 0.6f, halfH);
        g.fillPath (arrow);
    }

    // A 3-pixel gap stops text from running into the arrow or the right edge.
    r.removeFromRight (3);
    // Text is fitted to one line and squeezed or truncated instead of wrapping.
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty ())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight () * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        // The shortcut is drawn right-aligned in the same rectangle as the item text, in a font
        // 75% as tall and 95% as wide.
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Component* pluginLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options&)
{
    return menuParentComponent;
}

// Flat box with an outline; the focus outline uses the box's button colour. No arrow.
void pluginLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox& box)
{
    // The background fills the whole box, and then an outline goes on top of it.
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));

    // A disabled box never shows the focus outline, even if it holds focus.
    if (box.isEnabled () && box.hasKeyboardFocus (false))
    {
        g.setColour (box.findColour (juce::ComboBox::buttonColourId));
        g.drawRect (0, 0, width, height, 2);
    }
    else
    {
        g.setColour (box.findColour (juce::ComboBox::outlineColourId));
        g.drawRect (0, 0, width, height, 1);
    }

    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRect (0, 0, width, height, 1);
}

juce::Font pluginLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // Only the preset menu gets the embedded face. Other boxes get a default font 14 pixels high.
    if (box.getName () == presetMenuName)
        return getRegularFont (16.0f);

    return juce::Font (14.0f);
}

// The text label carries the box's name, so getLabelFont can tell which menu it belongs to.
juce::Label* pluginLookAndFeel::createComboBoxTextBox (juce::ComboBox& box)
{
    // The label starts with empty text; the combo box sets its text later.
    return new juce::Label (box.getName (), {});
}

void pluginLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label is inset by one pixel on the left, and stops one pixel short on the right and
    // bottom, so it does not cover the 1-pixel outline.
    label.setBounds (1, 0, box.getWidth () - 1, box.getHeight () - 1);
    label.setFont (getComboBoxFont (box));
}

juce::Font pluginLookAndFeel::getLabelFont (juce::Label& label)
{
    const auto& name = label.getName ();

    // Each named label scales with the editor but has a floor. For example, at scale 0.5 the
    // preset menu's 7 points rise to the 10-point minimum.
    if (name == presetMenuName)
        return getRegularFont (juce::jmax (14.0f * scaleFactor, 10.0f));

    if (name == versionLabelName)
        return getRegularFont (juce::jmax (9.0f * scaleFactor, 5.0f));

    if (name == circuitMenuName)
        return getBoldFont (juce::jmax (10.0f * scaleFactor, 6.0f));

    // Labels with any other name stay at 11 points however the editor is scaled.
    return getBoldFont (11.0f);
}

juce::Font pluginLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return getBoldFont (12.0f);
}

int pluginLookAndFeel::getSliderPopupPlacement (juce::Slider&)
{
    // Slider value bubbles always appear above the slider and never switch side.
    return juce::BubbleComponent::above;
}

// Four diagonal double stripes, light then dark; hover and drag look the same.
void pluginLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool)
{
    const auto width = (float) w;
    const auto height = (float) h;
    // The stripe thickness is 7.5% of the corner's shorter side, so a 20-pixel corner gives
    // 1.5-pixel lines.
    const auto thickness = juce::jmin (width, height) * 0.075f;

    // The steps of 0.3 give i = 0, 0.3, 0.6 and 0.9, which makes four stripes.
    for (float i = 0.0f; i < 1.0f; i += 0.3f)
    {
        g.setColour (resizerLightColour);
        // Each stripe runs from the bottom edge to the right edge, ending one pixel outside the
        // corner so that its end caps are cut off. The dark line is the same stripe moved by one
        // thickness.
        g.drawLine (width * i, height + 1.0f, width + 1.0f, height * i, thickness);

        g.setColour (resizerDarkColour);
        g.drawLine (width * i + thickness, height + 1.0f, width + 1.0f, height * i + thickness, thickness);
    }
}

// Resizable frames stay invisible: both outlines are fully transparent.
void pluginLookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border)
{
    // A frame with no border has nothing to draw.
    if (border.isEmpty ())
        return;

    const juce::Rectangle<int> fullSize (0, 0, w, h);
    const auto centreArea = border.subtractedFrom (fullSize);

    // Restores the clip on return, so the exclusion does not affect later drawing.
    juce::Graphics::ScopedSaveState state (g);
    g.excludeClipRegion (centreArea);
    g.setColour (juce::Colour (0x00000000));
    g.drawRect (fullSize);
    g.drawRect (centreArea.expanded (1, 1));
}
