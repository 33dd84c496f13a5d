#include "StorageTestSupport.h"

#include "storage/PresetTree.h"

#include <set>

using storagetest::attributeName;
using storagetest::parameter;
using storagetest::ScratchFolders;

namespace
{
const juce::File factoryFolder{ SCORCHBOX_FACTORY_PRESETS_DIR };

class FactoryPresetTest : public ScratchFolders
{
protected:
    korvinate::PresetTree library = korvinate::PresetTree::scan (factoryFolder);
};
} // namespace

TEST_F (FactoryPresetTest, EveryPresetSetsEveryParameterAndIsWrittenAsThePluginWritesIt)
{
    ASSERT_GE (library.size (), 16);
    std::set<int> circuits;

    for (const auto& path : library.paths)
    {
        SCOPED_TRACE (path);
        const juce::File file (path);
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);

        ScorchboxAudioProcessor processor;
        for (int i = 0; i < ParamIndex::count; ++i)
            parameter (processor, i).setValue (0.123f);

        ASSERT_TRUE (processor.loadPresetFile (file));
        EXPECT_EQ (processor.currentPresetName, file.getFileNameWithoutExtension ());

        for (int i = 0; i < ParamIndex::count; ++i)
        {
            SCOPED_TRACE (attributeName (i));
            ASSERT_TRUE (xml->hasAttribute (attributeName (i)));
            const float value = parameter (processor, i).getValue ();
            EXPECT_GE (value, 0.0f);
            EXPECT_LE (value, 1.0f);

            if (i == ParamIndex::hq)
                EXPECT_EQ (value, 0.123f); // a preset never switches HQ
            else if (i == ParamIndex::mods)
                EXPECT_EQ (value, (float) xml->getIntAttribute ("CircuitType") / 23.0f);
            else
                EXPECT_EQ (value, (float) xml->getDoubleAttribute (attributeName (i)));
        }
        circuits.insert (processor.getCircuitParameterIndex ());

        const auto copy = root.getChildFile (file.getFileName ());
        ASSERT_TRUE (processor.savePresetFile (copy).wasOk ());
        EXPECT_EQ (readBytes (copy), readBytes (file));
    }

    EXPECT_EQ (circuits, (std::set<int>{ 0, 1, 2, 3 }));
}

TEST_F (FactoryPresetTest, InitIsTheStartUpPresetAndHoldsTheDefaults)
{
    ASSERT_TRUE (factoryFolder.copyDirectoryTo (presetsFolder ()));

    ScorchboxAudioProcessor processor;
    EXPECT_EQ (processor.currentPresetName, "00 - INIT");

    for (int i = 0; i < ParamIndex::count; ++i)
    {
        SCOPED_TRACE (attributeName (i));
        EXPECT_EQ (parameter (processor, i).getValue (), parameter (processor, i).getDefaultValue ());
    }
}
