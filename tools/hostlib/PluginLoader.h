#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace korvinate
{
// Finds and instantiates a plug-in from a VST3 or LV2 bundle through JUCE's
// hosting formats, the way a host does. Create and use it on the message
// thread, after HOME points where the LV2 search should look (~/.lv2 is read
// when the loader is constructed).
class PluginLoader
{
public:
    enum class Format
    {
        vst3,
        lv2,
        unknown
    };

    PluginLoader ();
    ~PluginLoader ();

    // The bundle a path belongs to: a ".vst3" or ".lv2" folder, or the folder
    // enclosing a path inside one (e.g. the shared object of a VST3 bundle).
    static juce::File bundleFor (const juce::File& path);
    static Format formatOf (const juce::File& bundle);
    static juce::String formatName (Format format);

    // Where an installed Scorch Box VST3 lives for the current user: ~/.vst3,
    // else /usr/local/lib/vst3, else /usr/lib/vst3 (the first that exists;
    // ~/.vst3 when none does).
    static juce::File defaultVst3Bundle ();

    // Describes the plug-ins in a bundle. On failure the list is empty and
    // error says why.
    juce::OwnedArray<juce::PluginDescription> describe (const juce::File& bundle, juce::String& error);

    // Instantiates the first plug-in of a bundle; nullptr and error on failure.
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate, int blockSize,
                                                     juce::String& error);
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::PluginDescription& description, double sampleRate,
                                                     int blockSize, juce::String& error);

private:
    juce::AudioPluginFormat* findFormat (Format format) const;

    juce::AudioPluginFormatManager formats;

    JUCE_DECLARE_NON_COPYABLE (PluginLoader)
};
} // namespace korvinate
