// Renders every widget of the kit, in the editor's colours, onto one sheet and
// writes it as a PNG, for looking at the drawing by eye.

#include "widgets/FilmStripKnob.h"
#include "widgets/QV_Animation.h"
#include "widgets/QV_ColorKnob.h"
#include "widgets/QV_ComboBox.h"
#include "widgets/QV_ImageButton.h"
#include "widgets/QV_ResizableLabel.h"
#include "widgets/QV_TextButton.h"
#include "widgets/QV_Typefaces.h"
#include "widgets/pluginLookAndFeel.h"

#include <BinaryData.h>

#include <memory>
#include <vector>

namespace
{
using korvinate::QV_Typefaces;

const juce::Colour lightTheme (0xfff0e9de);
const juce::Colour darkTheme (0xff3f3f3f);
const juce::Colour knobBackground (0xccaba69e);

// juce's ImageCache keeps decoded images keyed by their data, so repeated calls for the same
// resource reuse one image.
juce::Image resource (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// Shared by all five film-strip knobs: the value is always 0.5 and setValue ignores its argument;
// text is value times ten with one decimal, so 0.5 reads "5.0", and getValueForText reverses that.
struct PreviewParameter : juce::AudioProcessorParameter
{
    float getValue () const override { return 0.5f; }
    void setValue (float) override {}
    float getDefaultValue () const override { return 0.5f; }
    juce::String getName (int) const override { return "Gain"; }
    juce::String getLabel () const override { return {}; }
    juce::String getText (float value, int) const override { return juce::String (value * 10.0f, 1); }
    float getValueForText (const juce::String& text) const override { return text.getFloatValue () / 10.0f; }
};

class PreviewSheet : public juce::Component
{
public:
    // The Component base is already built when style receives this sheet's address.
    PreviewSheet () : style (this)
    {
        setSize (700, 460);
        setLookAndFeel (&style);
        // Set on the look-and-feel, so every child using it and the menu drawn by paintMenu share
        // these colours.
        style.setColour (juce::PopupMenu::highlightedBackgroundColourId, lightTheme);
        style.setColour (juce::PopupMenu::highlightedTextColourId, darkTheme);
        style.setColour (juce::PopupMenu::backgroundColourId, darkTheme);
        style.setColour (juce::PopupMenu::textColourId, lightTheme);
        style.setColour (juce::BubbleComponent::backgroundColourId, darkTheme);
        style.setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xd9f0e9de));
        style.setColour (juce::TooltipWindow::textColourId, juce::Colour (0xd9f0e9de));

        // Later additions sit above earlier ones in z-order.
        addToneKnobs ();
        addPedalParts ();
        addBottomRow ();
        addPresetBar ();
    }

    ~PreviewSheet () override
    {
        // owned is the last member, so the widgets it holds are destroyed before parameter and
        // style, which the knobs and combo boxes refer to.
        removeAllChildren ();
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff171819));
        g.setColour (lightTheme.withAlpha (0.5f));
        g.setFont (juce::Font (QV_Typefaces::getRegular ()).withPointHeight (10.0f));
        g.drawText ("film-strip knobs 0 / .25 / .5 / .75 / 1, bubble", 10, 10, 400, 14, juce::Justification::left);
        g.drawText ("LED off / on, footswitch up / down", 420, 10, 270, 14, juce::Justification::left);
        g.drawText ("preset bar: normal, pressed, after click, HQ on/off, disabled", 10, 150, 500, 14,
                    juce::Justification::left);
        g.drawText ("colour knobs 0 / .33 / .66 / 1, captions, circuit menu", 10, 250, 400, 14,
                    juce::Justification::left);
        g.drawText ("popup menu", 420, 250, 200, 14, juce::Justification::left);

        // The menu is drawn straight onto the sheet instead of being opened, so it shows in a
        // still image.
        paintMenu (g, { 420, 270, 180, 150 });

        g.setColour (darkTheme);
        g.fillRect (620, 380, 80, 80);
        // Undoes the origin shift when paint returns.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (652, 412);
        // The origin (652, 412) plus 48 reaches (700, 460), so the resizer fills the lower-right
        // part of the dark square, ending at the sheet's corner.
        style.drawCornerResizer (g, 48, 48, false, false);
    }

private:
    // Makes the widget a visible child, sets its bounds and keeps ownership in owned. The
    // reference returned stays valid when the vector grows, because only the unique_ptr moves, not
    // the widget.
    template <typename Widget, typename... Args> Widget& add (juce::Rectangle<int> bounds, Args&&... args)
    {
        auto widget = std::make_unique<Widget> (std::forward<Args> (args)...);
        addAndMakeVisible (*widget);
        widget->setBounds (bounds);
        auto& reference = *widget;
        owned.push_back (std::move (widget));
        return reference;
    }

    void addToneKnobs ()
    {
        const auto strip = resource (BinaryData::knob_strip_png, BinaryData::knob_strip_pngSize);
        const double values[] = { 0.0, 0.25, 0.5, 0.75, 1.0 };

        for (int i = 0; i < 5; ++i)
        {
            // x steps by 75 from 20, so the five knobs span x 20 to 377.
            auto& knob = add<korvinate::FilmStripKnob> ({ 20 + i * 75, 70, 57, 58 }, strip, &parameter);
            knob.setRange (0.0, 1.0, 0.0);
            knob.setValue (values[i], juce::dontSendNotification);
            knob.setShowValueBubble (true);
            // The bubble gets this sheet as parent; the display test expects a knob without one to
            // put its bubble on the desktop.
            knob.setBubbleParent (this);

            // Only the fourth knob, at 0.75, shows its bubble.
            if (i == 3)
                knob.timerCallback (); // as after resting the pointer on it
        }
    }

    void addPedalParts ()
    {
        const auto led = resource (BinaryData::led_strip_png, BinaryData::led_strip_pngSize);
        for (int i = 0; i < 2; ++i)
        {
            // Two-frame LED strip; values 0 and 1 give the off and on frames.
            auto& animation = add<QV_Animation> ({ 430 + i * 35, 40, 21, 21 }, led, 2);
            animation.setRange (0.0, 1.0, 0.0);
            animation.setValue (i, juce::dontSendNotification);
        }

        const auto up = resource (BinaryData::footswitch_up_png, BinaryData::footswitch_up_pngSize);
        const auto down = resource (BinaryData::footswitch_down_png, BinaryData::footswitch_down_pngSize);
        for (int i = 0; i < 2; ++i)
        {
            auto& footswitch = add<korvinate::QV_ImageButton> ({});
            // The up image is used for normal, there is no hover image, and the down image is used
            // when pressed; since the first flag resizes the button to fit the image, setBounds
            // must come after this call.
            footswitch.setImages (true, true, true, up, 1.0f, {}, {}, 1.0f, {}, down, 1.0f, {}, 0.0f);
            footswitch.setBounds (520 + i * 70, 40, 57, 52);
            footswitch.setState (i == 0 ? juce::Button::buttonNormal : juce::Button::buttonDown);
        }
    }

    void addPresetBar ()
    {
        struct Glyph
        {
            juce::juce_wchar code;
            float points;
            juce::Button::ButtonState state;
        };
        // The states vary so that one row shows the normal, pressed and hover looks.
        const Glyph glyphs[] = { { QV_Typefaces::random, 12.0f, juce::Button::buttonNormal },
                                 { QV_Typefaces::repeat, 12.0f, juce::Button::buttonDown },
                                 { QV_Typefaces::caretLeft, 18.0f, juce::Button::buttonOver },
                                 { QV_Typefaces::caretRight, 18.0f, juce::Button::buttonNormal },
                                 { QV_Typefaces::save, 14.0f, juce::Button::buttonNormal },
                                 { QV_Typefaces::remove, 14.0f, juce::Button::buttonNormal } };
        int x = 10;

        for (const auto& glyph : glyphs)
        {
            // Off and on colours are the same, so only the veil tells states apart.
            auto& button = add<QV_TextButton> ({ x, 175, 27, 27 }, lightTheme, lightTheme);
            button.setButtonText (juce::String::charToString (glyph.code));
            button.setButtonFont (juce::Font (QV_Typefaces::getIcons ()).withPointHeight (glyph.points));
            button.setState (glyph.state);
            // Steps equal to the button width, so the glyph buttons touch.
            x += 27;
        }

        for (const auto on : { true, false })
        {
            // Off colour is the light theme at half alpha, on colour is the full light theme; the
            // offset of 10 leaves a gap after the glyph row.
            auto& hq = add<QV_TextButton> ({ x + 10, 175, 27, 27 }, juce::Colour (0x80f0e9de), lightTheme);
            hq.setButtonText ("HQ");
            hq.setButtonFont (juce::Font (QV_Typefaces::getBold ()).withPointHeight (12.0f));
            hq.setToggleState (on, juce::dontSendNotification);
            // 37 is the 27-pixel width plus the 10-pixel gap.
            x += 37;
        }

        // After both loops x = 10 + 6 * 27 + 2 * 37 = 246, so this button sits at 256 and the
        // long-text one at 296.
        auto& disabled = add<QV_TextButton> ({ x + 10, 175, 27, 27 }, lightTheme, lightTheme);
        disabled.setButtonText (juce::String::charToString (QV_Typefaces::save));
        disabled.setButtonFont (juce::Font (QV_Typefaces::getIcons ()).withPointHeight (14.0f));
        disabled.setEnabled (false);

        auto& longText = add<QV_TextButton> ({ x + 50, 175, 70, 27 }, lightTheme, lightTheme);
        longText.setButtonText ("A text far too long");
        longText.setButtonFont (juce::Font (QV_Typefaces::getBold ()).withPointHeight (12.0f));

        // Named presetMenu, the name that gets the regular face at 16 points in the font tests.
        auto& presets = add<korvinate::QV_ComboBox> ({ 10, 215, 225, 27 }, "presetMenu");
        presets.setLookAndFeel (&style);
        presets.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0x00000000));
        presets.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x40f0e9de));
        presets.setColour (juce::ComboBox::buttonColourId, juce::Colour (0x00000000));
        presets.setColour (juce::ComboBox::textColourId, lightTheme);
        presets.addItem ("00 - INIT", 1);
        // The text matches no item, so no item is selected and the edited name shows as it is.
        presets.setText ("00 - INIT*", juce::dontSendNotification);

        // The label's component name is pluginVersion and its text "v1.0.1".
        auto& version = add<juce::Label> ({ 250, 215, 120, 27 }, "pluginVersion", "v1.0.1");
        version.setColour (juce::Label::textColourId, lightTheme);
    }

    void addBottomRow ()
    {
        const char* names[] = { "GATE", "IN", "OUT", "MIX" };
        const double values[] = { 0.0, 0.33, 0.66, 1.0 };

        for (int i = 0; i < 4; ++i)
        {
            // Captions step by 55 from x 90, each 55 wide, so they touch; the name and text are
            // the same word.
            auto& caption = add<QV_ResizableLabel> ({ 90 + i * 55, 280, 55, 12 }, names[i], names[i]);
            caption.setJustificationType (juce::Justification::centred);
            caption.setFont (juce::Font (QV_Typefaces::getRegular ()).withHeight (12.0f).withExtraKerningFactor (0.1f));
            caption.setColour (juce::Label::textColourId, lightTheme);

            auto& knob =
                add<korvinate::QV_ColorKnob> ({ 108 + i * 55, 295, 17, 17 }, knobBackground, lightTheme, nullptr);
            knob.setRange (0.0, 1.0, 0.0);
            knob.setValue (values[i], juce::dontSendNotification);
        }

        auto& type = add<QV_ResizableLabel> ({ 35, 280, 55, 12 }, "TYPE", "TYPE");
        type.setJustificationType (juce::Justification::centred);
        type.setFont (juce::Font (QV_Typefaces::getRegular ()).withHeight (12.0f).withExtraKerningFactor (0.1f));
        type.setColour (juce::Label::textColourId, lightTheme);

        auto& circuit = add<korvinate::QV_ComboBox> ({ 31, 295, 60, 17 }, "circuitMenu");
        circuit.setLookAndFeel (&style);
        circuit.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0x00000000));
        circuit.setColour (juce::ComboBox::buttonColourId, juce::Colour (0x00000000));
        circuit.setColour (juce::ComboBox::outlineColourId, lightTheme);
        circuit.setColour (juce::ComboBox::textColourId, lightTheme);
        circuit.addItemList ({ "Default", "Bright", "Hi Gain", "Modern" }, 1);
        // ID 3 is "Hi Gain".
        circuit.setSelectedId (3, juce::dontSendNotification);

        auto& big = add<korvinate::QV_ColorKnob> ({ 40, 340, 90, 45 }, knobBackground, lightTheme, nullptr);
        big.setRange (0.0, 1.0, 0.0);
        big.setValue (0.5, juce::dontSendNotification);

        // The text is longer than two lines fit; the faint outline colour shows the label's
        // bounds.
        auto& twoLines = add<QV_ResizableLabel> ({ 160, 335, 120, 60 }, "note",
                                                 "A caption much too long for two lines of this label");
        twoLines.setFont (juce::Font (QV_Typefaces::getRegular ()).withHeight (16.0f));
        twoLines.setColour (juce::Label::textColourId, lightTheme);
        twoLines.setColour (juce::Label::outlineColourId, lightTheme.withAlpha (0.4f));
    }

    // Draws a fixed menu by calling the look-and-feel directly: the background over the whole 180
    // by 150 area, then items stacked from y 4, 24 pixels high, with 10 for the separator. The
    // total 4 + 5 * 24 + 10 = 134 fits the area.
    void paintMenu (juce::Graphics& g, juce::Rectangle<int> area)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (area.getPosition ());
        style.drawPopupMenuBackground (g, area.getWidth (), area.getHeight ());

        struct Item
        {
            const char* text;
            bool separator, active, highlighted, ticked, subMenu;
        };
        // Together the items cover a ticked, a highlighted, an inactive and a submenu item, plus a
        // separator.
        const Item items[] = {
            { "Default", false, true, false, false, false }, { "Bright", false, true, false, true, false },
            { "Hi Gain", false, true, true, false, false },  { "", true, true, false, false, false },
            { "Modern", false, false, false, false, false }, { "Size", false, true, false, false, true }
        };
        int y = 4;

        for (const auto& item : items)
        {
            const auto height = item.separator ? 10 : 24;
            style.drawPopupMenuItem (g, { 0, y, area.getWidth (), height }, item.separator, item.active,
                                     item.highlighted, item.ticked, item.subMenu, item.text, {}, nullptr, nullptr);
            y += height;
        }
    }

    pluginLookAndFeel style;
    PreviewParameter parameter;
    std::vector<std::unique_ptr<juce::Component>> owned;
};

} // namespace

int main (int argc, char** argv)
{
    // Must exist before any component, font or image is made and outlive them all.
    juce::ScopedJuceInitialiser_GUI juce;
    // A command-line argument is taken relative to the working directory; without one, the
    // SCORCHBOX_WIDGET_PREVIEW_PATH macro gives the path.
    const juce::File output (argc > 1 ? juce::File::getCurrentWorkingDirectory ().getChildFile (argv[1])
                                      : juce::File (SCORCHBOX_WIDGET_PREVIEW_PATH));
    // Scale 2 makes the 700 by 460 sheet a 1400 by 920 image.
    constexpr float scale = 2.0f;

    juce::Image sheet;
    {
        // The sheet, its widgets and the Graphics context live in this scope, so drawing is
        // finished and released before the image is written.
        PreviewSheet preview;
        sheet = juce::Image (juce::Image::ARGB, (int) (preview.getWidth () * scale),
                             (int) (preview.getHeight () * scale), true, juce::SoftwareImageType ());
        juce::Graphics g (sheet);
        g.addTransform (juce::AffineTransform::scale (scale));
        // Paints the sheet and all its children through the scaling transform.
        preview.paintEntireComponent (g, false);
    }

    // Deleted first because juce's FileOutputStream appends to an existing file.
    output.deleteFile ();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;

    // Exits with 1 if the file cannot be opened or the PNG cannot be written.
    if (!stream.openedOk () || !png.writeImageToStream (sheet, stream))
        return 1;

    // Prints the full path of the written file.
    std::printf ("%s\n", output.getFullPathName ().toRawUTF8 ());
    return 0;
}
