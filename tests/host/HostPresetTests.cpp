// The factory presets as hosts load them: the .vstpreset files through JUCE's
// VST3 hosting (Steinberg's preset-file reader), and the LV2 preset bundle as
// the programs JUCE's LV2 hosting lists for the plug-in. Each must set every
// parameter to the .kvp's value.

#include "HostedParameters.h"
#include "PluginLoader.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using korvinate::HostedParameters;
using korvinate::PluginLoader;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
const juce::File factoryFolder{ SCORCHBOX_FACTORY_PRESETS_DIR };
const juce::File vst3Presets{ SCORCHBOX_VST3_PRESETS_DIR };

// The .kvp files by name ("Lead/Singing Lead").
std::map<juce::String, juce::File> factoryPresets ()
{
    std::map<juce::String, juce::File> presets;

    for (const auto& file : factoryFolder.findChildFiles (juce::File::findFiles, true, "*.kvp"))
        presets[file.getRelativePathFrom (factoryFolder).upToLastOccurrenceOf (".kvp", false, false)] = file;

    return presets;
}

// The normalised values a preset file stands for, in host parameter order. HQ
// is 0: a host preset carries the host state, in which HQ is switched off.
std::vector<float> valuesOf (const juce::File& presetFile)
{
    static const char* const attributes[] = { "Power",     "Gain",       "Bass", "Mid", "Treble",    "Volume",
                                              "InputGain", "OutputGain", "Mix",  "HQ",  "NoiseGate", "CircuitType" };
    const auto xml = juce::parseXML (presetFile);
    std::vector<float> values;

    for (const auto* name : attributes)
    {
        if (juce::String (name) == "HQ")
            values.push_back (0.0f);
        else if (juce::String (name) == "CircuitType")
            values.push_back ((float) xml->getIntAttribute (name) / 23.0f);
        else
            values.push_back ((float) xml->getDoubleAttribute (name));
    }

    return values;
}

// Hands a .vstpreset file to the hosted VST3 as a host's preset browser does
// (JUCE's VST3 hosting reads it with Steinberg's preset-file code).
bool loadVstPreset (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& file)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        explicit Visitor (const juce::MemoryBlock& presetFile) : data (presetFile) {}
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (data); }

        const juce::MemoryBlock& data;
        bool loaded = false;
    } visitor (file);

    plugin.getExtensions (visitor);
    return visitor.loaded;
}

class HostPresets : public ::testing::Test
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load (const char* bundle)
    {
        juce::String error;
        auto plugin = loader.load (juce::File (bundle), sampleRate, blockSize, error);
        EXPECT_NE (plugin, nullptr) << error;

        if (plugin != nullptr)
        {
            plugin->prepareToPlay (sampleRate, blockSize);
            runOneBlock (*plugin);
        }

        return plugin;
    }

    static void runOneBlock (juce::AudioProcessor& plugin)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        buffer.clear ();
        plugin.processBlock (buffer, midi);
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    }

    // Moves every parameter away from the defaults and from any preset's value.
    static void scramble (juce::AudioProcessor& plugin)
    {
        for (const auto& id : HostedParameters::scorchBoxIds ())
            HostedParameters (plugin).find (id)->setValueNotifyingHost (0.123f);
        runOneBlock (plugin);
    }

    static void expectValues (juce::AudioProcessor& plugin, const juce::File& presetFile)
    {
        const auto expected = valuesOf (presetFile);

        for (int i = 0; i < HostedParameters::scorchBoxIds ().size (); ++i)
        {
            const auto id = HostedParameters::scorchBoxIds ()[i];
            EXPECT_EQ (HostedParameters (plugin).find (id)->getValue (), expected[(size_t) i]) << id;
        }
    }

    PluginLoader loader;
    std::map<juce::String, juce::File> presets = factoryPresets ();
};
} // namespace

TEST_F (HostPresets, Vst3PresetFilesLoadThroughTheSdkReaderAndSetTheKvpValues)
{
    auto plugin = load (SCORCHBOX_BUILT_VST3);
    ASSERT_NE (plugin, nullptr);
    ASSERT_GE (presets.size (), 16u);

    for (const auto& [name, kvp] : presets)
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock file;
        ASSERT_TRUE (vst3Presets.getChildFile (name + ".vstpreset").loadFileAsData (file));
        scramble (*plugin);
        ASSERT_TRUE (loadVstPreset (*plugin, file));
        runOneBlock (*plugin);
        expectValues (*plugin, kvp);
    }
}

TEST_F (HostPresets, Lv2PresetsAreThePluginsProgramsAndSetTheKvpValues)
{
    auto plugin = load (SCORCHBOX_BUILT_LV2);
    ASSERT_NE (plugin, nullptr);
    // Beside the factory presets, the LV2 wrapper lists the plug-in's one program.
    ASSERT_EQ ((size_t) plugin->getNumPrograms (), presets.size () + 1);
    juce::StringArray others;

    for (int program = 0; program < plugin->getNumPrograms (); ++program)
    {
        const auto name = plugin->getProgramName (program);
        SCOPED_TRACE (name);

        if (presets.count (name) == 0)
        {
            others.add (name);
            continue;
        }

        scramble (*plugin);
        plugin->setCurrentProgram (program);
        runOneBlock (*plugin);
        expectValues (*plugin, presets[name]);
    }

    EXPECT_EQ (others, juce::StringArray ("Default"));
}
