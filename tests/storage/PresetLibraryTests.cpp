/*
 * Tests for the preset library: the start-up preset, the numbered preset tree, selection by index,
 * and saving and deleting preset files. Presets are written with a name attribute and a Gain value
 * that together show which file was loaded. Several tests construct a processor after writing
 * files, because the constructor scans the presets folder, picks the start-up preset and sets
 * currentPresetFile. PresetTree::scan numbers entries depth first, and selectPresetByIndex loads
 * the file at that number.
 */
#include "StorageTestSupport.h"

#include "storage/PresetTree.h"

using storagetest::parameter;
using storagetest::ScratchFolders;

namespace
{
class PresetLibraryTest : public ScratchFolders
{
protected:
    // A preset file whose name attribute and Gain tell which one was loaded.
    void writePreset (const juce::String& relativePath, const juce::String& name, float gain)
    {
        // The text mimics a saved preset, and juce::String(gain) writes the float in its short
        // form.
        writeText (presetsFolder ().getChildFile (relativePath),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Scorchbox_Preset presetName=\"" + name +
                       "\" Gain=\"" + juce::String (gain) + "\"/>\r\n");
    }

    juce::String path (const juce::String& relativePath) const
    {
        return presetsFolder ().getChildFile (relativePath).getFullPathName ();
    }
};
} // namespace

TEST_F (PresetLibraryTest, StartUpPresetIsTheFirstInitInASubfolder)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> files; // relative paths; Gain = position / 10
        const char* expectedName;       // "" when none applies
        float expectedGain;
    };
    // Gain is (position + 1) / 10. In "first folder in menu order", b, A and c get 0.1, 0.2 and
    // 0.3, and A wins, so 0.2 is expected. A root INIT, nested folders, and names that differ such
    // as "00 - init" or "00 - INIT 2" are not picked, and 0.5 means nothing loaded.
    const Case cases[] = {
        { "none", {}, "", 0.5f },
        { "root only", { "00 - INIT.kvp" }, "", 0.5f },
        { "one subfolder", { "00 - INIT.kvp", "Factory/00 - INIT.kvp" }, "Factory/00 - INIT.kvp", 0.2f },
        { "first folder in menu order",
          { "b/00 - INIT.kvp", "A/00 - INIT.kvp", "c/00 - INIT.kvp" },
          "A/00 - INIT.kvp",
          0.2f },
        { "other names ignored",
          { "A/00 - INIT 2.kvp", "A/00 - init.kvp", "B/00 - INIT.kvp" },
          "B/00 - INIT.kvp",
          0.3f },
        { "not recursive", { "A/Deep/00 - INIT.kvp" }, "", 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The folder is cleared between cases, so files from one case cannot win the next.
        presetsFolder ().deleteRecursively ();

        for (size_t i = 0; i < c.files.size (); ++i)
            writePreset (c.files[i], c.files[i], (float) (i + 1) / 10.0f);

        ScorchboxAudioProcessor processor;
        EXPECT_EQ (processor.currentPresetName, c.expectedName);
        EXPECT_EQ (parameter (processor, ParamIndex::gain).getValue (), c.expectedGain);
        // Whichever preset loads, the current index stays 0.
        EXPECT_EQ (processor.currentPresetIndex, 0.0f);
    }
}

TEST_F (PresetLibraryTest, ConstructionStartsTheSaveDialogInTheUserFolder)
{
    {
        ScorchboxAudioProcessor processor;
        // With no "User" subfolder, currentPresetFile starts at the presets folder. Once the
        // subfolder exists, a new processor starts inside it.
        EXPECT_EQ (processor.currentPresetFile, presetsFolder ().getFullPathName ());
    }
    ASSERT_TRUE (presetsFolder ().getChildFile ("User").createDirectory ().wasOk ());
    ScorchboxAudioProcessor processor;
    EXPECT_EQ (processor.currentPresetFile, path ("User"));
}

TEST_F (PresetLibraryTest, TreeIsNumberedDepthFirstInNaturalCaseInsensitiveOrder)
{
    for (const auto* file : { "b.kvp", "A.kvp", "Crunch/Lead 10.kvp", "Crunch/Lead 2.kvp", "Crunch/notes.txt", "d.KVP",
                              "Empty/readme.md" })
        writePreset (file, file, 0.5f);

    const auto tree = korvinate::PresetTree::scan (presetsFolder ());
    // Only ".kvp" files count, with the extension compared case-insensitively, so "d.KVP" is kept
    // and the text and markdown files are dropped. A folder's entries go where the folder sorts,
    // and natural order puts "Lead 2" before "Lead 10". That makes index 2 Lead 2, index 5 out of
    // range with an empty path, and a missing folder an empty tree.
    EXPECT_EQ (tree.names, juce::StringArray ({ "A", "b", "Lead 2", "Lead 10", "d" }));
    EXPECT_EQ (tree.paths[2], path ("Crunch/Lead 2.kvp"));
    EXPECT_EQ (tree.getPath (5), "");
    EXPECT_EQ (korvinate::PresetTree::scan (root.getChildFile ("missing")).size (), 0);
}

TEST_F (PresetLibraryTest, SelectingByIndexLoadsThatEntryOnce)
{
    writePreset ("A.kvp", "A", 0.1f);
    writePreset ("Crunch/Lead 2.kvp", "Lead 2", 0.2f);
    writePreset ("Crunch/Lead 10.kvp", "Lead 10", 0.3f);
    ScorchboxAudioProcessor processor;

    struct Step
    {
        int index;
        juce::String expectedFile;
        const char* expectedName;
        float expectedGain;
    };
    // Each step depends on the one before. Index 0 is already current at first, so nothing loads.
    // An index past the end sets the index but yields an empty path, so the previous preset's name
    // and Gain remain.
    const Step steps[] = {
        { 0, presetsFolder ().getFullPathName (), "", 0.5f }, // already the current index: nothing loads
        { 2, path ("Crunch/Lead 10.kvp"), "Lead 10", 0.3f },
        { 1, path ("Crunch/Lead 2.kvp"), "Lead 2", 0.2f },
        { 7, "", "Lead 2", 0.2f }, // beyond the list: an empty path loads nothing
        { 0, path ("A.kvp"), "A", 0.1f },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.index);
        processor.selectPresetByIndex (step.index);
        EXPECT_EQ (processor.currentPresetIndex, (float) step.index);
        EXPECT_EQ (processor.currentPresetFile, step.expectedFile);
        EXPECT_EQ (processor.currentPresetName, step.expectedName);
        EXPECT_EQ (parameter (processor, ParamIndex::gain).getValue (), step.expectedGain);
    }
}

TEST_F (PresetLibraryTest, SavingUpdatesTheCurrentPreset)
{
    ScorchboxAudioProcessor processor;
    processor.presetModified = true;
    const auto file = presetsFolder ().getChildFile ("User/Fat Lead.kvp");
    ASSERT_TRUE (file.getParentDirectory ().createDirectory ().wasOk ());

    // A successful save takes the name from the file name without its extension, makes that file
    // current, and clears both the modified and saving flags.
    const auto result = processor.savePresetFile (file);
    EXPECT_TRUE (result.wasOk ()) << result.getErrorMessage ();
    EXPECT_EQ (processor.currentPresetName, "Fat Lead");
    EXPECT_EQ (processor.currentPresetFile, file.getFullPathName ());
    EXPECT_FALSE (processor.presetModified);
    EXPECT_FALSE (processor.savingPresetFile);

    const auto written = juce::parseXML (file);
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getStringAttribute ("presetName"), "Fat Lead");

    // Saved at exactly the given path, extension or not.
    const auto bare = presetsFolder ().getChildFile ("User/NoExtension");
    EXPECT_TRUE (processor.savePresetFile (bare).wasOk ());
    EXPECT_TRUE (bare.existsAsFile ());
}

TEST_F (PresetLibraryTest, FailedSaveIsReportedAndChangesNothing)
{
    ScorchboxAudioProcessor processor;
    processor.currentPresetName = "Old";
    processor.currentPresetFile = "/somewhere/Old.kvp";
    processor.presetModified = true;

    const auto blocker = root.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));

    // One target lies below a regular file and cannot be created; the other is an empty File. Both
    // must fail with a message and leave name, file and modified flag as they were.
    for (const auto& target : { blocker.getChildFile ("New.kvp"), juce::File () })
    {
        SCOPED_TRACE (target.getFullPathName ());
        const auto result = processor.savePresetFile (target);
        EXPECT_TRUE (result.failed ());
        EXPECT_TRUE (result.getErrorMessage ().isNotEmpty ());
        EXPECT_EQ (processor.currentPresetName, "Old");
        EXPECT_EQ (processor.currentPresetFile, "/somewhere/Old.kvp");
        EXPECT_TRUE (processor.presetModified);
    }
}

TEST_F (PresetLibraryTest, DeletingReportsWhetherTheFileWentAway)
{
    writePreset ("Gone.kvp", "Gone", 0.5f);
    ScorchboxAudioProcessor processor;
    const auto file = presetsFolder ().getChildFile ("Gone.kvp");

    EXPECT_TRUE (processor.deletePresetFile (file));
    EXPECT_FALSE (file.exists ());
    // The second delete returns false because the file is already gone.
    EXPECT_FALSE (processor.deletePresetFile (file));
}

TEST_F (PresetLibraryTest, ParameterFromValueConvertsAndClamps)
{
    ScorchboxAudioProcessor processor;
    struct Case
    {
        int index;
        float value;
        float expected;
    };
    // setParameterFromValue takes plain values and normalises them. Circuit 3 becomes 3/23 and 40
    // clamps to 1, input gain -12 maps to 0.25, and gain -5 clamps to 0. NaN and infinity fall
    // back to the default 0.5.
    const Case cases[] = {
        { ParamIndex::mods, 3.0f, 3.0f / 23.0f },   { ParamIndex::mods, 40.0f, 1.0f },
        { ParamIndex::inputGain, -12.0f, 0.25f },   { ParamIndex::gain, -5.0f, 0.0f },
        { ParamIndex::gain, std::nanf (""), 0.5f }, { ParamIndex::outputGain, INFINITY, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        processor.setParameterFromValue (parameter (processor, c.index), c.value);
        EXPECT_EQ (parameter (processor, c.index).getValue (), c.expected);
    }
}
