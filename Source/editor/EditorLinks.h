#pragma once

#include <juce_core/juce_core.h>

namespace korvinate
{
// The addresses behind the main menu's link items, all in one place.
namespace EditorLinks
{
inline constexpr const char* website = "https://korvinate.com/";
inline constexpr const char* onlineManual = "https://korvinate.com/manuals/scorch-box.pdf";
inline constexpr const char* youTube = "https://www.youtube.com/@korvinate";
inline constexpr const char* facebookPage = "https://www.facebook.com/korvinate";
inline constexpr const char* facebookGroup = "https://www.facebook.com/groups/korvinate";
inline constexpr const char* userArea = "https://korvinate.com/account/";

// The address a "logoMenu" item opens, or an empty string for the other items.
inline juce::String forMenuItem (int itemId)
{
    switch (itemId)
    {
        case 1:
            return website;
        case 2:
            return onlineManual;
        case 100:
            return youTube;
        case 101:
            return facebookPage;
        case 102:
            return facebookGroup;
        case 103:
            return userArea;
        default:
            return {};
    }
}
} // namespace EditorLinks
} // namespace korvinate
