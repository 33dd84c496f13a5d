#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Helpers for the widget tests: software rendering into images, pixel
// measurements, constructed mouse and wheel events, a parameter and a film
// strip whose frames can be told apart by colour.
namespace widgettest
{

// Paints the component (and its children) into a transparent software image.
inline juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth ()), juce::jmax (1, component.getHeight ()),
                       true, juce::SoftwareImageType ());
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

// Runs a drawing function on a transparent software image of the given size.
template <typename DrawFunction> juce::Image draw (int width, int height, DrawFunction&& drawFunction)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType ());
    juce::Graphics g (image);
    drawFunction (g);
    return image;
}

inline bool isNear (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed () - b.getRed ()) <= tolerance && std::abs (a.getGreen () - b.getGreen ()) <= tolerance &&
           std::abs (a.getBlue () - b.getBlue ()) <= tolerance && std::abs (a.getAlpha () - b.getAlpha ()) <= tolerance;
}

// Bounds of all pixels with at least the given alpha; empty when there are none.
inline juce::Rectangle<int> inkBounds (const juce::Image& image, int minimumAlpha = 64)
{
    int left = image.getWidth (), top = image.getHeight (), right = -1, bottom = -1;

    for (int y = 0; y < image.getHeight (); ++y)
        for (int x = 0; x < image.getWidth (); ++x)
            if (image.getPixelAt (x, y).getAlpha () >= minimumAlpha)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    if (right < 0)
        return {};

    return { left, top, right - left + 1, bottom - top + 1 };
}

// Number of separate horizontal bands of ink (text lines) inside an area.
inline int countInkRows (const juce::Image& image, juce::Rectangle<int> area, int minimumAlpha = 64)
{
    int rows = 0;
    bool inRow = false;

    for (int y = area.getY (); y < area.getBottom (); ++y)
    {
        bool hasInk = false;

        for (int x = area.getX (); x < area.getRight () && !hasInk; ++x)
            hasInk = image.getPixelAt (x, y).getAlpha () >= minimumAlpha;

        if (hasInk && !inRow)
            ++rows;

        inRow = hasInk;
    }

    return rows;
}

// The most opaque pixel of an image (the body of drawn text).
inline juce::Colour strongestPixel (const juce::Image& image)
{
    juce::Colour strongest (0x00000000);

    for (int y = 0; y < image.getHeight (); ++y)
        for (int x = 0; x < image.getWidth (); ++x)
            if (image.getPixelAt (x, y).getAlpha () > strongest.getAlpha ())
                strongest = image.getPixelAt (x, y);

    return strongest;
}

inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                    juce::Point<float> mouseDownPosition = {}, int clicks = 1, juce::Time time = {})
{
    return { juce::Desktop::getInstance ().getMainMouseSource (),
             position,
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             time,
             mouseDownPosition,
             time,
             clicks,
             position != mouseDownPosition };
}

inline juce::MouseWheelDetails wheelUp (float amount = 0.25f)
{
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = amount;
    return wheel;
}

// Presses at pressPoint (inside the widget), moves the pointer by offset and releases,
// delivering every event in the widget's own coordinates as the mouse would.
inline void pressDragRelease (juce::Component& widget, juce::Point<float> pressPoint, juce::Point<float> offset,
                              juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
{
    const auto screenPoint = widget.getPosition ().toFloat () + pressPoint + offset;
    const auto relative = [&] { return screenPoint - widget.getPosition ().toFloat (); };

    widget.mouseDown (mouseEvent (widget, pressPoint, button, pressPoint));
    widget.mouseDrag (mouseEvent (widget, relative (), button, pressPoint));
    widget.mouseDrag (mouseEvent (widget, relative (), button, pressPoint));
    widget.mouseUp (mouseEvent (widget, relative (), button, pressPoint));
}

// A parameter whose value texts are easy to recognise.
class TextParameter : public juce::AudioProcessorParameter
{
public:
    explicit TextParameter (float defaultValueToUse = 0.25f) : defaultValue (defaultValueToUse), value (defaultValue) {}

    float getValue () const override { return value; }
    void setValue (float newValue) override { value = newValue; }
    float getDefaultValue () const override { return defaultValue; }
    juce::String getName (int) const override { return "Test"; }
    juce::String getLabel () const override { return {}; }
    juce::String getText (float normalisedValue, int) const override
    {
        return "v=" + juce::String (normalisedValue, 3);
    }
    float getValueForText (const juce::String& text) const override
    {
        return text.fromFirstOccurrenceOf ("v=", false, false).getFloatValue ();
    }

private:
    float defaultValue;
    float value;
};

// A vertical strip whose frame i is filled with frameColour (i).
inline juce::Colour frameColour (int index)
{
    return juce::Colour ((juce::uint8) index, (juce::uint8) (255 - index), (juce::uint8) 0x40);
}

inline juce::Image numberedStrip (int frames, int frameWidth, int frameHeight)
{
    juce::Image strip (juce::Image::ARGB, frameWidth, frames * frameHeight, true, juce::SoftwareImageType ());
    juce::Graphics g (strip);

    for (int i = 0; i < frames; ++i)
    {
        g.setColour (frameColour (i));
        g.fillRect (0, i * frameHeight, frameWidth, frameHeight);
    }

    return strip;
}

// The frame index whose colour a pixel shows, or -1.
inline int frameShownAt (const juce::Image& image, int x, int y)
{
    const auto pixel = image.getPixelAt (x, y);

    if (pixel.getAlpha () != 255 || pixel.getBlue () != 0x40 || pixel.getRed () + pixel.getGreen () != 255)
        return -1;

    return pixel.getRed ();
}

} // namespace widgettest
