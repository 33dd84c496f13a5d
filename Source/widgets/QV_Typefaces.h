#pragma once

#include <juce_graphics/juce_graphics.h>

namespace korvinate
{

// The three typefaces compiled into the plug-in. Each is created from its
// resource bytes on first use and then shared by every editor of the process
// until it exits.
class QV_Typefaces
{
public:
    // Humanist sans-serif text faces (Open Sans).
    static juce::Typeface::Ptr getRegular ();
    static juce::Typeface::Ptr getBold ();
    // Icon font with the preset-bar and bell glyphs in the private-use area (FontAwesome 4).
    static juce::Typeface::Ptr getIcons ();

    // Private-use code points of the icon glyphs the editor and the news bell use.
    static constexpr juce::juce_wchar caretLeft = 0xf0d9;
    static constexpr juce::juce_wchar caretRight = 0xf0da;
    static constexpr juce::juce_wchar save = 0xf0c7;
    static constexpr juce::juce_wchar remove = 0xf00d;
    static constexpr juce::juce_wchar random = 0xf074;
    static constexpr juce::juce_wchar repeat = 0xf01e;
    static constexpr juce::juce_wchar bell = 0xf0a2;

    QV_Typefaces () = delete;
};

} // namespace korvinate
