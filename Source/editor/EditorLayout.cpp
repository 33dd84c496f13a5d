// The editor's layout: every rectangle, font and image scale is a design-size
// number (700 x 600 units) multiplied by the current scale factors.

#include "editor/ScorchboxAudioProcessorEditor.h"

#include "core/ScorchboxAudioProcessor.h"
#include "widgets/QV_Typefaces.h"

namespace
{
// Truncation toward zero, as every position and size of the layout uses.
int trunc (float value)
{
    // Casting a float to int drops the fraction, so 154.5 becomes 154 and -0.7 becomes 0; no
    // position or size is ever rounded up.
    return (int) value;
}
} // namespace

// Every child's bounds come from the editor's current size; the buttons, knobs, LED, news feed and
// corner are dereferenced here, so all must exist before the first resize.
void ScorchboxAudioProcessorEditor::resized ()
{
    const auto width = getWidth (), height = getHeight ();
    // Scale factors against the design size: at 1050 x 900 both are 1.5, so the logo menu below
    // lands at (15, 15) with size 154 x 43.
    const auto sx = (float) width / (float) baseWidth;
    const auto sy = (float) height / (float) baseHeight;
    // Stored as members as well; paint recomputes the same values from the current size.
    scaleX = sx;
    scaleY = sy;

    // The about overlay always covers the whole editor; its panel keeps a fixed size and centres
    // itself inside it.
    aboutPanel.setBounds (0, 0, width, height);
    // Fonts drawn by the look and feel follow the vertical factor only.
    editorLookAndFeel->setScaleFactor (sy);

    logoMenu.setBounds (trunc (10.0f * sx), trunc (10.0f * sy), trunc (103.0f * sx), trunc (29.0f * sy));

    layOutPresetBar (sx, sy);
    layOutPedal (sx, sy);
    layOutBottomRow (sx, sy);

    // A 12-unit square measured back from the current size, so it stays in the bottom-right corner
    // at every scale.
    resizeCorner->setBounds (trunc ((float) width - 12.0f * sx), trunc ((float) height - 12.0f * sy),
                             trunc (12.0f * sx), trunc (12.0f * sy));

    // Kept in the processor so that a newly opened editor starts at this size, since the
    // constructor's setSize reads these fields.
    audioProcessor.newCurrentWidth = width;
    audioProcessor.newCurrentHeight = height;
}

void ScorchboxAudioProcessorEditor::layOutPresetBar (float sx, float sy)
{
    using korvinate::QV_Typefaces;
    const auto width = getWidth ();

    // Centred on the editor: at scale 1 and width 700, x = 350 - 112.5 = 237.5, truncated to 237,
    // giving a 225 x 27 box at y 6.
    presetMenu.setBounds (trunc (-0.5f * 225.0f * sx + 0.5f * (float) width), trunc (6.0f * sy), trunc (225.0f * sx),
                          trunc (27.0f * sy));
    const auto p = presetMenu.getBounds ();
    // Every preset-bar button is a square as tall as the preset box.
    const auto side = p.getHeight ();

    const juce::Font icons (QV_Typefaces::getIcons ());
    const auto place = [side] (QV_TextButton& button, const juce::Font& font, int x, int y)
    {
        button.setButtonFont (font);
        button.setBounds (x, y, side, side);
    };

    // Each placement reads the bounds of a button placed before it, so this order must be kept; at
    // scale 1 the x positions are prev 210, next 462, save 489, del 516, reset 183, rand 156 and
    // HQ 129.
    place (*prevButton, icons.withPointHeight (18.0f * sy), p.getX () - side, p.getY ());
    place (*nextButton, icons.withPointHeight (18.0f * sy), p.getRight (), p.getY ());
    place (*saveButton, icons.withPointHeight (14.0f * sy), nextButton->getRight (), p.getY ());
    place (*delButton, icons.withPointHeight (14.0f * sy), saveButton->getRight (), p.getY ());
    place (*resetButton, icons.withPointHeight (12.0f * sy), prevButton->getX () - prevButton->getWidth (), p.getY ());
    place (*randButton, icons.withPointHeight (12.0f * sy), resetButton->getX () - resetButton->getWidth (), p.getY ());
    // One unit higher than the rest.
    place (*hqButton, juce::Font (QV_Typefaces::getBold ()).withPointHeight (12.0f * sy),
           randButton->getX () - randButton->getWidth (), trunc ((float) p.getY () - sy));

    const auto delRight = (float) delButton->getRight ();
    // The news icon straddles the delete button's right edge: it starts 10 units back from it, is
    // 40 units square and sits at the top of the editor.
    newsComponent->setBounds (trunc (delRight - 10.0f * sx), 0, trunc (40.0f * sx), trunc (40.0f * sy));
    newsComponent->setScaleFactors (sx, sy);

    pluginVersion.setFont (juce::Font (QV_Typefaces::getRegular ()).withPointHeight (10.0f * sy));
    const auto versionWidth = trunc (248.0f * sx);
    // Only the y (19 units below the preset box's top) and the size survive, because the next line
    // moves the label to the horizontal centre, 350 - 124 = 226 at scale 1.
    pluginVersion.setBounds (trunc (20.0f * sx + delRight), trunc (19.0f * sy + (float) p.getY ()), versionWidth,
                             p.getHeight ());
    pluginVersion.setTopLeftPosition (width / 2 - versionWidth / 2, pluginVersion.getY ());
}

void ScorchboxAudioProcessorEditor::layOutPedal (float sx, float sy)
{
    const auto width = getWidth (), height = getHeight ();

    // The pedal image is drawn at half its pixel size times the horizontal factor.
    const auto pedalScale = (float) ((double) sx * 0.5);
    // The image is handed over again and redrawn on every layout pass.
    pedalView.image = pedalImage;
    pedalView.scale = pedalScale;
    pedalView.repaint ();
    // An image that failed to load yields a 0 x 0 view instead of reading its size.
    const auto pedalWidth = pedalImage.isValid () ? trunc ((float) pedalImage.getWidth () * pedalScale) : 0;
    const auto pedalHeight =
        pedalImage.isValid () ? trunc ((float) pedalImage.getHeight () * (float) (0.5 * (double) sy)) : 0;
    // The position given here is replaced by the two moves below, which centre the view
    // horizontally and then vertically, so only the size is kept.
    pedalView.setBounds (trunc (280.0f * sx), trunc (50.0f * sy), pedalWidth, pedalHeight);
    pedalView.setTopLeftPosition (width / 2 - pedalWidth / 2, pedalView.getY ());
    pedalView.setTopLeftPosition (pedalView.getX (), height / 2 - pedalHeight / 2);

    // Half-scale factors: widgets below get half their frame or design size times the scale, so a
    // 100-pixel knob frame becomes 50 units wide at scale 1.
    const auto sxi = (float) ((double) sx * 0.5);
    const auto syi = (float) ((double) sy * 0.5);
    const auto knobY = trunc (95.0f * sy);
    // Each knob's design x; all five share the y 95 units down.
    const std::pair<korvinate::FilmStripKnob*, float> knobs[] = {
        { gainSlider.get (), 181.0f },   { bassSlider.get (), 251.0f },   { midSlider.get (), 322.0f },
        { trebleSlider.get (), 392.0f }, { volumeSlider.get (), 461.0f },
    };

    for (const auto& [knob, x] : knobs)
        knob->setBounds (trunc (x * sx), knobY, trunc ((float) knob->getFrameWidth () * sxi),
                         trunc ((float) knob->getFrameHeight () * syi));

    led->setBounds (trunc (338.0f * sx), trunc (284.0f * sy), trunc (sxi * 43.0f), trunc (syi * 43.0f));
    footswitch.setBounds (trunc (319.0f * sx), trunc (348.0f * sy), trunc (sxi * 115.0f), trunc (syi * 105.0f));
}

void ScorchboxAudioProcessorEditor::layOutBottomRow (float sx, float sy)
{
    // The height is clamped so a very small editor never asks for a zero or negative font height;
    // the letters are also spaced out by a tenth.
    const auto captionFont = juce::Font (korvinate::QV_Typefaces::getRegular ())
                                 .withHeight (juce::jlimit (0.1f, 10000.0f, 12.0f * sy))
                                 .withExtraKerningFactor (0.1f);
    const auto captionWidth = trunc (55.0f * sx);
    const auto captionHeight = trunc (12.0f * sy);
    // Half a caption width and half a knob width, used to centre a 17-unit knob under a 55-unit
    // caption.
    const auto hw = 55.0f * sx * 0.5f;
    const auto hk = 17.0f * sx * 0.5f;

    const auto placeCaption = [&] (QV_ResizableLabel& caption, int x, int y)
    {
        caption.setFont (captionFont);
        caption.setBounds (x, y, captionWidth, captionHeight);
    };
    const auto placeKnobUnder = [&] (korvinate::QV_ColorKnob& knob, const QV_ResizableLabel& caption)
    {
        // Centres the knob one unit left of the caption's centre and 3 units below it: at scale 1,
        // under IN (x 322), x = trunc (322 + 27.5 - 1 - 8.5) = 340 and y = 573.
        knob.setBounds (trunc ((float) caption.getX () + hw - 1.0f - hk),
                        trunc ((float) caption.getBottom () + 3.0f * sy), trunc (17.0f * sx), trunc (17.0f * sy));
    };

    // IN is centred first and every other caption is placed from it, GATE and TYPE to its left and
    // OUT and MIX to its right, so it must come first.
    placeCaption (inLabel, trunc (0.5f * (float) getWidth () - 28.0f * sx), trunc (558.0f * sy));
    placeKnobUnder (*colourKnobs[0], inLabel);
    placeCaption (gateLabel, inLabel.getX () - inLabel.getWidth (), inLabel.getY ());
    placeKnobUnder (*colourKnobs[3], gateLabel);
    placeCaption (typeLabel, gateLabel.getX () - gateLabel.getWidth (), gateLabel.getY ());
    // The 60-unit circuit menu takes TYPE's knob slot, centred the same way: x = trunc (-30 + 212
    // + 27.5 - 1) = 208 at scale 1.
    circuitMenu.setBounds (trunc (-0.5f * 60.0f * sx + (float) typeLabel.getX () + hw - 1.0f),
                           trunc ((float) inLabel.getBottom () + 3.0f * sy), trunc (60.0f * sx), trunc (17.0f * sy));
    placeCaption (outLabel, inLabel.getRight (), inLabel.getY ());
    placeKnobUnder (*colourKnobs[1], outLabel);
    placeCaption (mixLabel, outLabel.getRight (), outLabel.getY ());
    placeKnobUnder (*colourKnobs[2], mixLabel);
}
