#pragma once

#include <juce_graphics/juce_graphics.h>

namespace korvinate
{

// Frame arithmetic of a film strip: equally sized frames stacked vertically
// (or side by side), from the minimum value to the maximum.
struct FilmStripFrames
{
    FilmStripFrames (const juce::Image& strip, int frameCount, bool horizontal) :
        numFrames (frameCount),
        isHorizontal (horizontal)
    {
        if (strip.isValid () && numFrames > 0)
        {
            frameWidth = horizontal ? strip.getWidth () / numFrames : strip.getWidth ();
            frameHeight = horizontal ? strip.getHeight () : strip.getHeight () / numFrames;
        }
    }

    // The frame for a value proportion from 0 to 1, truncated (not rounded) in single precision.
    int indexFor (double proportion) const
    {
        const auto index = (int) ((float) (numFrames - 1) * (float) proportion);
        return juce::jlimit (0, juce::jmax (0, numFrames - 1), index);
    }

    juce::Rectangle<int> sourceArea (int index) const
    {
        if (isHorizontal)
            return { index * frameWidth, 0, frameWidth, frameHeight };

        return { 0, index * frameHeight, frameWidth, frameHeight };
    }

    int numFrames;
    bool isHorizontal;
    int frameWidth = 0;
    int frameHeight = 0;
};

// Draws the frame for the proportion scaled into the whole of bounds; nothing without an image.
inline void drawFilmStripFrame (juce::Graphics& g, const juce::Image& strip, const FilmStripFrames& frames,
                                double proportion, juce::Rectangle<int> bounds)
{
    if (!strip.isValid () || frames.frameWidth <= 0 || frames.frameHeight <= 0)
        return;

    const auto source = frames.sourceArea (frames.indexFor (proportion));
    g.drawImage (strip, bounds.getX (), bounds.getY (), bounds.getWidth (), bounds.getHeight (), source.getX (),
                 source.getY (), source.getWidth (), source.getHeight ());
}

} // namespace korvinate
