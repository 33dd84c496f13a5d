/*
 * Tests for the plugin settings store, run against scratch folders set up by ScratchFolders. Each
 * test builds a PluginSettings, calls loadSettings to read or create the settings file, and then
 * checks both the in-memory fields and the exact bytes on disk. Files that belong to another owner
 * or cannot be parsed are left byte-for-byte unchanged while defaults are used. Saving writes to
 * whatever settingsPath currently holds, but loading always reads from the default settings
 * folder. Path text taken from the file only names a file when it is absolute or expands from the
 * home folder.
 */
#include "StorageTestSupport.h"

#include "storage/PluginSettings.h"

using korvinate::PluginSettings;
using storagetest::ScratchFolders;

namespace
{
class PluginSettingsTest : public ScratchFolders
{
protected:
    // Root of the plugin's folders under the scratch documents folder; every default path the
    // tests expect is built from it.
    juce::String base () const { return documents.getFullPathName () + "/Korvinate"; }

    // The file as saveSettings writes it for the default folders below `folder`.
    static std::string defaultFileText (const juce::String& folder)
    {
        // The attribute layout, the CRLF line ends and the 35-space continuation indent all have
        // to match byte for byte, because the tests compare raw file text rather than parsed XML.
        const auto k = folder + "/Korvinate";
        return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                "<KRVPLG_1833452621_Plugin_Settings pluginName=\"Scorch Box\" settingsVersion=\"3\" presetsPath=\"" +
                k + "/Presets/Scorch Box/\"\r\n" + "                                   samplesPath=\"" + k +
                "/Samples/Scorch Box/\"\r\n" + "                                   settingsPath=\"" + k +
                "/Settings/\"\r\n" + "                                   irFilesPath=\"" + k +
                "/IRs/Scorch Box/\"\r\n"
                "                                   newsfeedDisabled=\"0\" usingLegacyParameters=\"0\"/>\r\n")
            .toStdString ();
    }
};
} // namespace

TEST_F (PluginSettingsTest, FirstStartCreatesFoldersAndWritesDefaults)
{
    PluginSettings settings;
    settings.loadSettings ();

    // On a first start with no settings file, every path is derived from base(), and the version
    // is the current one, 3.
    EXPECT_EQ (settings.settingsPath, base () + "/Settings/");
    EXPECT_EQ (settings.presetsPath, base () + "/Presets/Scorch Box/");
    EXPECT_EQ (settings.samplesPath, base () + "/Samples/Scorch Box/");
    EXPECT_EQ (settings.irFilesPath, base () + "/IRs/Scorch Box/");
    EXPECT_FALSE (settings.newsfeedDisabled);
    EXPECT_FALSE (settings.usingLegacyParameters);
    EXPECT_EQ (settings.loadedSettingsVersion, 3);

    EXPECT_TRUE (presetsFolder ().isDirectory ());
    // loadSettings creates the settings file as well as the folders, so a first start leaves the
    // default text on disk.
    EXPECT_EQ (readBytes (settingsFile ()), defaultFileText (documents.getFullPathName ()));
    EXPECT_EQ (settings.getPresetSaveStartPath (), presetsFolder ().getFullPathName ());

    // Once a "User" subfolder exists, the save dialog's start path moves into it; before that it
    // is the presets folder itself.
    ASSERT_TRUE (presetsFolder ().getChildFile ("User").createDirectory ().wasOk ());
    EXPECT_EQ (settings.getPresetSaveStartPath (), presetsFolder ().getFullPathName () + "/User");
}

TEST_F (PluginSettingsTest, ReadsAndRewritesOlderOrUnversionedFiles)
{
    struct Case
    {
        const char* name;
        const char* versionAttribute;
    };
    // Both an older version number and a missing settingsVersion count as an older file that is
    // read and then upgraded.
    const Case cases[] = { { "version 2", " settingsVersion=\"2\"" }, { "no version", "" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeText (settingsFile (), juce::String ("<?xml version=\"1.0\"?><KRVPLG_1833452621_Plugin_Settings "
                                                  "pluginName=\"Scorch Box\"") +
                                        c.versionAttribute + " presetsPath=\"/elsewhere/presets/\"/>");

        PluginSettings settings;
        settings.loadSettings ();

        // Paths present in the file are kept as written; paths the file leaves out take their
        // defaults.
        EXPECT_EQ (settings.presetsPath, "/elsewhere/presets/");
        EXPECT_EQ (settings.samplesPath, base () + "/Samples/Scorch Box/");
        EXPECT_EQ (settings.settingsPath, base () + "/Settings/");

        const auto rewritten = juce::parseXML (settingsFile ());
        ASSERT_NE (rewritten, nullptr);
        EXPECT_EQ (rewritten->getIntAttribute ("settingsVersion"), 3);
        EXPECT_EQ (rewritten->getStringAttribute ("presetsPath"), "/elsewhere/presets/");
        EXPECT_EQ (rewritten->getStringAttribute ("irFilesPath"), base () + "/IRs/Scorch Box/");
        // The rewritten root holds 8 attributes: pluginName, settingsVersion, the four paths and
        // the two flags.
        EXPECT_EQ (rewritten->getNumAttributes (), 8);
    }
}

TEST_F (PluginSettingsTest, FilesItDoesNotOwnAreLeftAloneAndDefaultsUsed)
{
    // Each text is one the plugin does not own or cannot read. They are another plugin's name,
    // another root tag, a truncated tag, plain text, an empty file, and a file whose path comes
    // from a DTD entity.
    const char* const cases[] = {
        "<?xml version=\"1.0\"?><KRVPLG_1833452621_Plugin_Settings pluginName=\"Other Pedal\" "
        "settingsVersion=\"1\" presetsPath=\"/other/\"/>",
        "<?xml version=\"1.0\"?><SOMETHING_ELSE pluginName=\"Scorch Box\" presetsPath=\"/other/\"/>",
        "<?xml version=\"1.0\"?><KRVPLG_1833452621_Plugin_Settings pluginName=\"Scorch Box\" presetsPath=\"/other/",
        "not xml at all",
        "",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY a \"/other/\">]><KRVPLG_1833452621_Plugin_Settings "
        "pluginName=\"Scorch Box\" settingsVersion=\"1\" presetsPath=\"&a;\"/>",
    };

    for (const auto* text : cases)
    {
        SCOPED_TRACE (text);
        writeText (settingsFile (), text);

        PluginSettings settings;
        settings.loadSettings ();

        EXPECT_EQ (settings.presetsPath, base () + "/Presets/Scorch Box/");
        // The file must be left exactly as found, not overwritten with defaults.
        EXPECT_EQ (readBytes (settingsFile ()), std::string (text));
    }
}

TEST_F (PluginSettingsTest, ObsoleteFileIsReplacedByDefaults)
{
    // A root tag without the current prefix is treated as obsolete, so unlike the foreign files
    // above it is replaced by the default text.
    writeText (settingsFile (), "<?xml version=\"1.0\"?><1833452621_Plugin_Settings presetsPath=\"/old/\"/>");

    PluginSettings settings;
    settings.loadSettings ();

    EXPECT_EQ (settings.presetsPath, base () + "/Presets/Scorch Box/");
    EXPECT_EQ (readBytes (settingsFile ()), defaultFileText (documents.getFullPathName ()));
}

TEST_F (PluginSettingsTest, ReadsOptionsAndKeepsCustomSettingsInOrder)
{
    // Flag values "yes" and "true" are both read as true, and on saving they are written back as
    // "1".
    writeText (settingsFile (),
               "<?xml version=\"1.0\"?><KRVPLG_1833452621_Plugin_Settings pluginName=\"Scorch Box\" "
               "settingsVersion=\"3\" newsfeedDisabled=\"yes\" usingLegacyParameters=\"true\">"
               "<CUSTOM_SETTINGS zeta=\"2.5\" alpha=\"-1\" bad=\"nan\"/></KRVPLG_1833452621_Plugin_Settings>");

    PluginSettings settings;
    settings.loadSettings ();

    EXPECT_TRUE (settings.newsfeedDisabled);
    EXPECT_TRUE (settings.usingLegacyParameters);
    // Custom settings keep the order they have in the file, not alphabetical order, and each index
    // is its position. An unparseable value such as "nan" becomes 0.0.
    ASSERT_EQ (settings.customSettings.size (), 3u);
    EXPECT_EQ (settings.customSettings[0].name, "zeta");
    EXPECT_EQ (settings.customSettings[0].value, 2.5);
    EXPECT_EQ (settings.customSettings[0].index, 0);
    EXPECT_EQ (settings.customSettings[1].name, "alpha");
    EXPECT_EQ (settings.customSettings[1].value, -1.0);
    EXPECT_EQ (settings.customSettings[1].index, 1);
    EXPECT_EQ (settings.customSettings[2].value, 0.0); // not a number

    ASSERT_TRUE (settings.saveSettings ());
    const auto text = readBytes (settingsFile ());
    // Integral doubles are written with a trailing ".0", so -1 comes back out as "-1.0".
    EXPECT_NE (text.find ("newsfeedDisabled=\"1\" usingLegacyParameters=\"1\">\r\n"
                          "  <CUSTOM_SETTINGS zeta=\"2.5\" alpha=\"-1.0\" bad=\"0.0\"/>\r\n"
                          "</KRVPLG_1833452621_Plugin_Settings>\r\n"),
               std::string::npos)
        << text;
}

TEST_F (PluginSettingsTest, SavesToTheCurrentSettingsFolderButReadsFromTheDefaultOne)
{
    PluginSettings settings;
    settings.loadSettings ();

    const auto moved = root.getChildFile ("Moved/Settings");
    // Changing settingsPath only redirects where saveSettings writes. The default folder's file
    // keeps the presets path written at first start.
    settings.settingsPath = moved.getFullPathName () + "/";
    settings.presetsPath = "/custom/presets/";
    ASSERT_TRUE (settings.saveSettings ());
    EXPECT_TRUE (moved.getChildFile ("Scorch Box.kvs").existsAsFile ());

    PluginSettings next;
    next.loadSettings ();
    // The next load still reads the default folder's file, so the custom presets path saved
    // elsewhere is not seen.
    EXPECT_EQ (next.presetsPath, base () + "/Presets/Scorch Box/");
}

TEST_F (PluginSettingsTest, FallsBackToUserDocumentsWhereCommonFolderIsNotWritable)
{
    // A regular file where the common documents folder should be: nothing can
    // be created below it, not even by root.
    const auto blocker = root.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    // The override variable points the common documents folder below a regular file. Creation
    // there fails, and the code has to fall back to the user's Documents folder under home.
    storagetest::ScopedEnvironment unwritable (PluginSettings::documentsOverrideVariable,
                                               blocker.getChildFile ("Documents").getFullPathName ());

    PluginSettings settings;
    settings.loadSettings ();

    const auto userBase = home.getChildFile ("Documents").getFullPathName ();
    EXPECT_EQ (settings.settingsPath, userBase + "/Korvinate/Settings/");
    EXPECT_EQ (settings.presetsPath, userBase + "/Korvinate/Presets/Scorch Box/");
    EXPECT_EQ (readBytes (home.getChildFile ("Documents/Korvinate/Settings/Scorch Box.kvs")),
               defaultFileText (userBase));
    // The fallback creates both the settings file and the presets folder.
    EXPECT_TRUE (home.getChildFile ("Documents/Korvinate/Presets/Scorch Box").isDirectory ());
}

TEST_F (PluginSettingsTest, UnwritableSettingsFolderIsNotFatal)
{
    PluginSettings settings;
    settings.loadSettings ();

    const auto blocker = root.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    settings.settingsPath = blocker.getFullPathName () + "/Settings/";
    // A settings folder that cannot be created, or a relative one, makes saveSettings return false
    // instead of throwing.
    EXPECT_FALSE (settings.saveSettings ());
    settings.settingsPath = "relative/path/";
    EXPECT_FALSE (settings.saveSettings ());
}

TEST_F (PluginSettingsTest, OnlyAbsolutePathsNameFiles)
{
    // Each pair is input text and expected full path. An absolute path and "~" forms that expand
    // to home resolve. An unknown user's "~name", a "~" glued to a file name, a relative path and
    // empty text all give an empty File.
    const std::pair<const char*, juce::String> cases[] = {
        { "/opt/Korvinate/Settings/", "/opt/Korvinate/Settings" },
        { "~/Presets/", home.getFullPathName () + "/Presets" },
        { "~", home.getFullPathName () },
        { "~nosuchuser/Presets/", "" },
        { "~Scorch Box.kvs", "" },
        { "relative/Presets/", "" },
        { "", "" },
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (PluginSettings::fileAt (text).getFullPathName (), expected);
    }
}

TEST_F (PluginSettingsTest, FoldersFromTheFileNeverResolveAgainstTheWorkingFolder)
{
    // The framework reads "~name/..." of an unknown user as a path relative to
    // the working folder; an old-version file is rewritten to its own settingsPath.
    const auto working = root.getChildFile ("Working");
    ASSERT_TRUE (working.createDirectory ().wasOk ());
    const auto previousWorking = juce::File::getCurrentWorkingDirectory ();
    // The version 2 file below is rewritten on load, to its own settingsPath. Running inside an
    // empty working folder makes any stray relative write detectable.
    ASSERT_TRUE (working.setAsCurrentWorkingDirectory ());

    writeText (settingsFile (), "<?xml version=\"1.0\"?><KRVPLG_1833452621_Plugin_Settings pluginName=\"Scorch Box\" "
                                "settingsVersion=\"2\" presetsPath=\"~nosuchuser/Presets/\" "
                                "settingsPath=\"~nosuchuser/Settings/\"/>");
    ScorchboxAudioProcessor processor;

    // The working folder is restored before the checks, so a failing expectation does not leave it
    // changed for later tests.
    previousWorking.setAsCurrentWorkingDirectory ();
    // The unusable path is kept as text but is never used. No preset file is chosen from it, and
    // the working folder stays empty.
    EXPECT_EQ (processor.settings.presetsPath, "~nosuchuser/Presets/");
    EXPECT_EQ (processor.currentPresetFile, "");
    EXPECT_EQ (working.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
