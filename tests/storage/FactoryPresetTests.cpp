/*
 * Checks the shipped factory preset library against the processor, the preset installer script and
 * the plugin's first-start copy. A fixture derived from ScratchFolders supplies scratch root,
 * home, documents, presets and settings locations. It also scans the factory folder into a
 * PresetTree, and every test compares its paths and names against that tree. Tests load each
 * preset into a fresh ScorchboxAudioProcessor, run the installer as a bash child process twice to
 * see what a second run keeps, and construct processors against a scratch library to see what
 * start-up copies. Environment changes go through ScopedEnvironment so they are undone when each
 * case ends.
 */
#include "StorageTestSupport.h"

#include "storage/FactoryPresets.h"
#include "storage/PresetTree.h"
#include "storage/XmlReading.h"

#include <set>

using storagetest::attributeName;
using storagetest::parameter;
using storagetest::ScratchFolders;

namespace
{
// Build-time source tree of the factory presets; tests compare installed or copied files byte for
// byte against this folder.
const juce::File factoryFolder{ SCORCHBOX_FACTORY_PRESETS_DIR };

// Runs the installer in this process's environment (the fixture's HOME and
// documents folder); its exit code, with its output on failure.
int runInstaller (juce::String& output)
{
    juce::ChildProcess process;

    // A false return from start means bash could not be launched; -1 keeps that apart from the
    // script's own exit codes 0 to 255.
    if (!process.start (juce::StringArray{ "bash", SCORCHBOX_INSTALL_PRESETS_SCRIPT }))
        return -1;

    // Output is collected before the wait, and the wait is capped at 60000 ms so a hung script
    // cannot stall the test forever.
    output = process.readAllProcessOutput ();
    process.waitForProcessToFinish (60000);
    return (int) process.getExitCode ();
}

class FactoryPresetTest : public ScratchFolders
{
protected:
    // Scanned once when the fixture is built; its size, paths and names are the reference for
    // every count and name list below.
    korvinate::PresetTree library = korvinate::PresetTree::scan (factoryFolder);
};
} // namespace

TEST_F (FactoryPresetTest, EveryPresetSetsEveryParameterAndIsWrittenAsThePluginWritesIt)
{
    // Requiring at least 16 presets makes an empty or partly scanned folder fail here instead of
    // passing through an empty loop.
    ASSERT_GE (library.size (), 16);
    std::set<int> circuits;

    for (const auto& path : library.paths)
    {
        SCOPED_TRACE (path);
        const juce::File file (path);
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);

        ScorchboxAudioProcessor processor;
        // Every parameter starts at 0.123, so any parameter the preset does not set keeps that
        // value and fails the comparisons below, except HQ, which must keep it.
        for (int i = 0; i < ParamIndex::count; ++i)
            parameter (processor, i).setValue (0.123f);

        ASSERT_TRUE (processor.loadPresetFile (file));
        EXPECT_EQ (processor.currentPresetName, file.getFileNameWithoutExtension ());

        for (int i = 0; i < ParamIndex::count; ++i)
        {
            SCOPED_TRACE (attributeName (i));
            // Each .kvp must name every parameter explicitly rather than fall back to defaults.
            ASSERT_TRUE (xml->hasAttribute (attributeName (i)));
            const float value = parameter (processor, i).getValue ();
            EXPECT_GE (value, 0.0f);
            EXPECT_LE (value, 1.0f);

            // The mods parameter is the integer CircuitType divided by 23; for example,
            // CircuitType 3 must load as 3/23 ≈ 0.1304. Every other parameter must equal its
            // attribute exactly after the cast to float.
            if (i == ParamIndex::hq)
                EXPECT_EQ (value, 0.123f); // a preset never switches HQ
            else if (i == ParamIndex::mods)
                EXPECT_EQ (value, (float) xml->getIntAttribute ("CircuitType") / 23.0f);
            else
                EXPECT_EQ (value, (float) xml->getDoubleAttribute (attributeName (i)));
        }
        // The end check requires the presets together to use circuits 0 to 3 and nothing else.
        circuits.insert (processor.getCircuitParameterIndex ());

        // HQ is written but never read: saving reproduces the file once HQ is the file's.
        parameter (processor, ParamIndex::hq).setValue ((float) xml->getDoubleAttribute ("HQ"));
        // Saving into the scratch root and comparing bytes ties each factory file's layout and
        // attribute order to what savePresetFile writes.
        const auto copy = root.getChildFile (file.getFileName ());
        ASSERT_TRUE (processor.savePresetFile (copy).wasOk ());
        EXPECT_EQ (readBytes (copy), readBytes (file));
    }

    EXPECT_EQ (circuits, (std::set<int>{ 0, 1, 2, 3 }));
}

TEST_F (FactoryPresetTest, InitIsTheStartUpPresetAndHoldsTheDefaults)
{
    // Copying the library into the scratch presets folder is what lets the constructor find 00 -
    // INIT.
    ASSERT_TRUE (factoryFolder.copyDirectoryTo (presetsFolder ()));

    ScorchboxAudioProcessor processor;
    // A new processor loads INIT while it is constructed, and every parameter must then equal its
    // default, so INIT and the defaults cannot drift apart.
    EXPECT_EQ (processor.currentPresetName, "00 - INIT");

    for (int i = 0; i < ParamIndex::count; ++i)
    {
        SCOPED_TRACE (attributeName (i));
        EXPECT_EQ (parameter (processor, i).getValue (), parameter (processor, i).getDefaultValue ());
    }
}

TEST_F (FactoryPresetTest, InstallerFillsTheFolderThePluginReadsAndKeepsUserFiles)
{
    // Each case sets up a different rule for where presets belong; the installer must put them
    // exactly where PluginSettings later looks.
    struct Case
    {
        const char* name;
        std::function<void ()> setUp;
    };
    const Case cases[] = {
        { "common documents folder", [] {} },
        { "user documents where the common folder is not writable",
          [this]
          {
              // A regular file named blocker makes blocker/Documents impossible to create, so the
              // override folder cannot be written and a fallback is needed.
              ASSERT_TRUE (root.getChildFile ("blocker").replaceWithText ("x"));
              setenv (korvinate::PluginSettings::documentsOverrideVariable,
                      root.getChildFile ("blocker/Documents").getFullPathName ().toRawUTF8 (), 1);
          } },
        { "documents folder named in user-dirs.dirs",
          [this]
          {
              ASSERT_TRUE (root.getChildFile ("blocker").replaceWithText ("x"));
              setenv (korvinate::PluginSettings::documentsOverrideVariable,
                      root.getChildFile ("blocker/Documents").getFullPathName ().toRawUTF8 (), 1);
              ASSERT_TRUE (home.getChildFile ("Papers").createDirectory ().wasOk ());
              // The file carries a comment line, another entry, leading spaces and $HOME, so the
              // installer and the plugin must parse it alike to both arrive at ~/Papers.
              writeText (home.getChildFile (".config/user-dirs.dirs"),
                         "# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"
                         "  XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
          } },
        { "presets folder chosen in the settings",
          [this]
          {
              // The presetsPath uses a tilde and a space, which the installer and
              // PluginSettings::fileAt must resolve to the same folder.
              writeText (settingsFile (), "<?xml version=\"1.0\"?><KRVPLG_1833452621_Plugin_Settings "
                                          "pluginName=\"Scorch Box\" settingsVersion=\"3\" "
                                          "presetsPath=\"~/My Presets/\"/>");
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from an empty scratch root with only home recreated. The guard points
        // the documents override at the fixture's folder and restores it afterwards, which also
        // undoes the setenv calls in setUp.
        root.deleteRecursively ();
        ASSERT_TRUE (home.createDirectory ().wasOk ());
        storagetest::ScopedEnvironment restoreDocuments (korvinate::PluginSettings::documentsOverrideVariable,
                                                         documents.getFullPathName ());
        c.setUp ();

        juce::String output;
        ASSERT_EQ (runInstaller (output), 0) << output;

        // The target is found through the plugin's own settings, so a disagreement between
        // installer and plugin about the location fails here.
        korvinate::PluginSettings settings;
        settings.loadSettings ();
        const auto installed = korvinate::PluginSettings::fileAt (settings.presetsPath);
        ASSERT_TRUE (installed.isDirectory ()) << settings.presetsPath << "\n" << output;
        // The installed tree must hold exactly the factory names, none missing and none extra.
        EXPECT_EQ (korvinate::PresetTree::scan (installed).names, library.names) << output;

        // A changed preset stays, a deleted one comes back, the user's own are kept.
        const auto init = installed.getChildFile ("Basics/00 - INIT.kvp");
        const auto fuzzy = installed.getChildFile ("Lead/Fuzzy Lead.kvp");
        const auto mine = installed.getChildFile ("User/Mine.kvp");
        writeText (init, "changed");
        writeText (mine, "mine");
        ASSERT_TRUE (fuzzy.deleteFile ());

        // The second run must also succeed with the folder already filled.
        ASSERT_EQ (runInstaller (output), 0) << output;
        EXPECT_EQ (readBytes (init), "changed");
        EXPECT_EQ (readBytes (mine), "mine");
        EXPECT_EQ (readBytes (fuzzy), readBytes (factoryFolder.getChildFile ("Lead/Fuzzy Lead.kvp")));
    }
}

TEST_F (FactoryPresetTest, FirstStartCopiesTheInstalledLibraryAndKeepsWhatTheUserHas)
{
    // The installed library is a scratch copy, so presets can be added to it.
    const auto installed = root.getChildFile ("installed");
    ASSERT_TRUE (factoryFolder.copyDirectoryTo (installed));
    // Points the processor's factory lookup at the scratch copy, so a preset can be added to it
    // later in the test.
    storagetest::ScopedEnvironment factoryVariable ("SCORCHBOX_FACTORY_PRESETS_DIR", installed.getFullPathName ());
    const auto initFile = presetsFolder ().getChildFile ("Basics/00 - INIT.kvp");
    const auto userCrunch = presetsFolder ().getChildFile ("Crunch/Classic Crunch.kvp");
    const juce::String userText =
        "<?xml version=\"1.0\"?><Scorchbox_Preset presetName=\"Classic Crunch\" Gain=\"0.25\"/>";
    // This user file sits at a factory preset's path before the first start, and the copy must not
    // overwrite it.
    writeText (userCrunch, userText);

    {
        // Constructing the processor performs the first-start copy.
        ScorchboxAudioProcessor first;
        // The start-up preset comes from the library copied just before.
        EXPECT_EQ (first.currentPresetName, "00 - INIT");
    }

    for (const auto& path : library.paths)
    {
        const juce::File source (path);
        const auto copy = presetsFolder ().getChildFile (source.getRelativePathFrom (factoryFolder));
        SCOPED_TRACE (copy.getFullPathName ());
        // Every factory file arrives as an exact copy, except the one the user already had, which
        // keeps the user's text.
        EXPECT_EQ (readBytes (copy), copy == userCrunch ? userText.toStdString () : readBytes (source));
    }

    // Deleted by the user: stays deleted. New in an update: arrives. Changed by
    // the user: stays changed.
    ASSERT_TRUE (initFile.deleteFile ());
    writeText (installed.getChildFile ("Lead/Update Lead.kvp"),
               "<?xml version=\"1.0\"?><Scorchbox_Preset presetName=\"Update Lead\"/>");
    {
        // INIT was deleted and must not be copied back, so the second processor finds no start-up
        // preset and its name stays empty.
        ScorchboxAudioProcessor second;
        EXPECT_EQ (second.currentPresetName, "");
    }
    EXPECT_FALSE (initFile.exists ());
    EXPECT_TRUE (presetsFolder ().getChildFile ("Lead/Update Lead.kvp").existsAsFile ());
    EXPECT_EQ (readBytes (userCrunch), userText.toStdString ());

    // The record holds one child per factory preset ever seen, here the library plus Update Lead.
    // The deleted INIT therefore stays recorded, which keeps it from returning.
    const auto record = korvinate::parseXmlFile (
        korvinateFolder ().getChildFile ("Settings").getChildFile (korvinate::factoryPresetsRecordName));
    ASSERT_NE (record, nullptr);
    EXPECT_EQ (record->getNumChildElements (), library.size () + 1);
}

TEST_F (FactoryPresetTest, ScratchRunsSeeNoInstalledLibraryUnlessTheyNameOne)
{
    // The fixture redirects the documents folder.
    EXPECT_EQ (korvinate::findFactoryPresetsFolder (), juce::File ());
    {
        // Naming the folder in the variable makes the lookup return it directly.
        storagetest::ScopedEnvironment factoryVariable ("SCORCHBOX_FACTORY_PRESETS_DIR",
                                                        factoryFolder.getFullPathName ());
        EXPECT_EQ (korvinate::findFactoryPresetsFolder (), factoryFolder);
    }
    // With the override gone and the variable's scope ended, the lookup falls back to the fixed
    // install directory.
    unsetenv (korvinate::PluginSettings::documentsOverrideVariable);
    EXPECT_EQ (korvinate::findFactoryPresetsFolder (), juce::File (SCORCHBOX_FACTORY_PRESETS_INSTALL_DIR));
}
