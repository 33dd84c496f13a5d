#pragma once

#include <juce_core/juce_core.h>

namespace korvinate
{
// The preset file that --preset names. The text is tried, in this order, as
//   1. a file path ("~/" is the home folder; relative to the working folder),
//   2. a path below the presets folder ("Lead/Singing Lead"),
//   3. a preset's name ("Singing Lead"), the first in the preset menu's order;
// ".kvp" may be left out in each. An empty File and the reason when none fits.
juce::File findPresetFile (const juce::String& text, const juce::File& presetsFolder, juce::String& error);

// The presets folder the plug-in reads, from its settings file.
juce::File pluginPresetsFolder ();
} // namespace korvinate
