#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace korvinate
{
// Looks up a hosted plug-in's parameters by the plug-in's own ID strings
// ("GAIN"). Each format shows them differently: VST3 as the 31-bit hash JUCE
// derives from the string, LV2 as a URI ending in ":" and the string.
class HostedParameters
{
public:
    explicit HostedParameters (juce::AudioProcessor& hostedPlugin);

    // Scorch Box's parameter IDs, in host parameter order.
    static const juce::StringArray& scorchBoxIds ();

    // The VST3 parameter ID JUCE's wrapper gives a parameter ID string.
    static juce::uint32 vst3IdFor (const juce::String& parameterId);

    static bool matches (const juce::AudioProcessorParameter& parameter, const juce::String& parameterId);

    juce::AudioProcessorParameter* find (const juce::String& parameterId) const;

    // The ID string a hosted parameter stands for, when it is one of
    // scorchBoxIds(); otherwise the format's own identifier.
    static juce::String idOf (const juce::AudioProcessorParameter& parameter);

    // "GAIN (Gain), BASS (Bass), ...", for error messages.
    juce::String describeAll () const;

private:
    juce::AudioProcessor& plugin;
};
} // namespace korvinate
