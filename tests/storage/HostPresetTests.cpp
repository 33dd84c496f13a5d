// The factory presets as hosts list them (written by tools/presets at build
// time): every LV2 preset and .vstpreset file must hold exactly the state the
// plug-in itself gives a host after loading the .kvp, with HQ off and no
// editor size, and restoring it must set every parameter to the .kvp's value.

#include "StorageTestSupport.h"

#include "storage/PresetTree.h"
#include "storage/StateEnvelope.h"

#include <map>

using storagetest::attributeName;
using storagetest::parameter;
using storagetest::ScratchFolders;

namespace
{
const juce::File factoryFolder{ SCORCHBOX_FACTORY_PRESETS_DIR };
const juce::File lv2Bundle{ SCORCHBOX_LV2_PRESET_BUNDLE };
const juce::File vst3Folder{ SCORCHBOX_VST3_PRESETS_DIR };
// The processor class of the VST3 module.
const juce::String vst3ClassId{ "ABCDEF019182FAEB4B72766E6D48444D" };

juce::String between (const juce::String& text, const juce::String& start, const juce::String& end)
{
    return text.fromFirstOccurrenceOf (start, false, false).upToFirstOccurrenceOf (end, false, false);
}

// The LV2 presets of the bundle by label, each with its decoded state.
std::map<juce::String, juce::MemoryBlock> readLv2Presets ()
{
    std::map<juce::String, juce::MemoryBlock> presets;

    for (const auto& file : lv2Bundle.findChildFiles (juce::File::findFiles, false, "preset*.ttl"))
    {
        const auto text = file.loadFileAsString ();
        juce::MemoryBlock state;
        state.fromBase64Encoding (between (text, ":StateString> \"", "\""));
        presets[between (text, "rdfs:label \"", "\"")] = state;
    }

    return presets;
}

struct VstPreset
{
    juce::String classId;
    juce::MemoryBlock componentState;
    bool valid = false;
};

// Steinberg's preset file: "VST3", version, class ID as 32 characters, offset
// of the chunk list; the list is "List", a count and (ID, offset, size) entries.
VstPreset readVstPreset (const juce::File& file)
{
    VstPreset preset;
    juce::MemoryBlock data;

    if (!file.loadFileAsData (data) || data.getSize () < 48)
        return preset;

    juce::MemoryInputStream in (data, false);
    char magic[5] = {};
    char id[33] = {};
    in.read (magic, 4);
    const auto version = in.readInt ();
    in.read (id, 32);
    const auto listOffset = in.readInt64 ();

    if (juce::String (magic) != "VST3" || version != 1 || !in.setPosition (listOffset))
        return preset;

    preset.classId = id;
    in.read (magic, 4);
    const auto entries = in.readInt ();

    if (juce::String (magic) != "List")
        return preset;

    for (int i = 0; i < entries; ++i)
    {
        in.read (magic, 4);
        const auto offset = in.readInt64 ();
        const auto size = in.readInt64 ();

        if (juce::String (magic) == "Comp" && offset >= 0 && size > 0 && offset + size <= (juce::int64) data.getSize ())
        {
            preset.componentState.append (data.begin () + offset, (size_t) size);
            preset.valid = true;
        }
    }

    return preset;
}

// What the plug-in gives a host with the preset loaded and HQ off, without the
// editor size (a preset leaves the window as it is).
juce::MemoryBlock pluginStateFor (const juce::File& presetFile)
{
    ScorchboxAudioProcessor processor;
    EXPECT_TRUE (processor.loadPresetFile (presetFile));
    parameter (processor, ParamIndex::hq).setValue (0.0f);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    auto element = korvinate::readStateBlock (state.getData (), (int) state.getSize ());
    EXPECT_NE (element, nullptr);
    element->removeAttribute ("newCurrentWidth");
    element->removeAttribute ("newCurrentHeight");

    juce::MemoryBlock withoutSize;
    korvinate::writeStateBlock (*element, withoutSize);
    return withoutSize;
}

// Restores a state into an instance whose parameters were all moved away from
// both the defaults and the preset's values, as a host applies a preset.
void expectStateSetsThePresetsValues (const juce::MemoryBlock& state, const juce::File& presetFile)
{
    ScorchboxAudioProcessor reference;
    ASSERT_TRUE (reference.loadPresetFile (presetFile));

    ScorchboxAudioProcessor restored;
    for (int i = 0; i < ParamIndex::count; ++i)
        parameter (restored, i).setValue (0.123f);
    restored.setStateInformation (state.getData (), (int) state.getSize ());

    EXPECT_EQ (restored.currentPresetName, presetFile.getFileNameWithoutExtension ());
    for (int i = 0; i < ParamIndex::count; ++i)
    {
        SCOPED_TRACE (attributeName (i));
        const float expected = i == ParamIndex::hq ? 0.0f : parameter (reference, i).getValue ();
        EXPECT_EQ (parameter (restored, i).getValue (), expected);
    }
}

class HostPresetTest : public ScratchFolders
{
protected:
    korvinate::PresetTree library = korvinate::PresetTree::scan (factoryFolder);
    std::map<juce::String, juce::MemoryBlock> lv2Presets = readLv2Presets ();
};
} // namespace

TEST_F (HostPresetTest, EveryFactoryPresetIsAnLv2AndAVst3PresetHoldingThePluginsOwnState)
{
    ASSERT_GE (library.size (), 16);
    // No preset left over from a removed or renamed .kvp.
    EXPECT_EQ (lv2Presets.size (), (size_t) library.size ());
    EXPECT_EQ (vst3Folder.findChildFiles (juce::File::findFiles, true, "*.vstpreset").size (), library.size ());

    for (const auto& path : library.paths)
    {
        const juce::File kvp (path);
        const auto name = kvp.getRelativePathFrom (factoryFolder).upToLastOccurrenceOf (".kvp", false, false);
        SCOPED_TRACE (name);
        const auto expected = pluginStateFor (kvp);

        ASSERT_EQ (lv2Presets.count (name), 1u);
        EXPECT_EQ (lv2Presets[name], expected);
        expectStateSetsThePresetsValues (lv2Presets[name], kvp);

        const auto vst = readVstPreset (vst3Folder.getChildFile (name + ".vstpreset"));
        ASSERT_TRUE (vst.valid);
        EXPECT_EQ (vst.classId, vst3ClassId);
        EXPECT_EQ (vst.componentState, expected);
        expectStateSetsThePresetsValues (vst.componentState, kvp);
    }
}
