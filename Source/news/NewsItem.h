#pragma once

#include <juce_core/juce_core.h>

namespace korvinate
{
// One downloaded news entry, kept in the order the service listed it.
struct NewsItem
{
    int id = 0;
    juce::String title;
    // The service's url with our tracking query appended.
    juce::String link;
    juce::String tags;
    bool read = false;
    bool isForThisPlugin = false;
};
} // namespace korvinate
