/*
 * Resolves the plug-in's folder layout and reads and writes its settings file as XML.
 * setDefaultFolders derives every default path from findBaseFolder. loadSettings then overlays the
 * file's values through readSettingsFile and readCurrentFormat, and saveSettings writes the
 * current values back. Paths pass through fileAt, which accepts only absolute or home-relative
 * text, so an unusable path becomes an empty File and the write or folder creation is skipped.
 */
#include "storage/PluginSettings.h"

#include <algorithm>

#include "storage/XmlReading.h"

#include <cmath>

namespace korvinate
{
namespace
{
const char* const makerFolderName = "Korvinate";
const char* const productName = "Scorch Box";
const char* const pluginIdentifier = "1833452621";

// This is true only when the "Korvinate" subfolder exists or can be created and is writable, so
// the check itself may create that folder.
bool canHoldMakerFolder (const juce::File& base)
{
    if (base == juce::File ())
        return false;

    const auto makerFolder = base.getChildFile (makerFolderName);
    return (makerFolder.isDirectory () || makerFolder.createDirectory ().wasOk ()) && makerFolder.hasWriteAccess ();
}

juce::File commonDocumentsFolder ()
{
    const auto overridden = juce::SystemStats::getEnvironmentVariable (PluginSettings::documentsOverrideVariable, {});

    // A relative override is resolved against the working folder: "scratch" run from /tmp/run
    // gives /tmp/run/scratch.
    if (overridden.isNotEmpty ())
        return juce::File::getCurrentWorkingDirectory ().getChildFile (overridden);

    return juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory);
}

void createFolder (const juce::String& path)
{
    const auto folder = PluginSettings::fileAt (path);

    if (folder != juce::File ())
        folder.createDirectory ();
}
} // namespace

juce::File PluginSettings::fileAt (const juce::String& path)
{
    // "~" and "~/..." are accepted, while relative text such as "Presets/" gives an empty File.
    if (path.startsWithChar ('/') || path == "~" || path.startsWith ("~/"))
        return juce::File (path);

    return {};
}

juce::String PluginSettings::getRootTag ()
{
    return juce::String ("KRVPLG_") + pluginIdentifier + "_Plugin_Settings";
}

juce::String PluginSettings::getObsoleteRootTag ()
{
    return juce::String (pluginIdentifier) + "_Plugin_Settings";
}

juce::File PluginSettings::findBaseFolder ()
{
    const auto common = commonDocumentsFolder ();

    if (canHoldMakerFolder (common))
        return common;

    const auto user = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // When neither folder is usable, the common folder is still returned, so the paths can always
    // be built.
    return canHoldMakerFolder (user) ? user : common;
}

void PluginSettings::setDefaultFolders ()
{
    // With a base of /home/a/Documents, the presets default becomes
    // "/home/a/Documents/Korvinate/Presets/Scorch Box/". The trailing separators matter because
    // callers append file and folder names directly.
    const auto maker = findBaseFolder ().getFullPathName () + "/" + makerFolderName;

    defaultSettingsPath = maker + "/Settings/";
    defaultPresetsPath = maker + "/Presets/" + productName + "/";
    defaultSamplesPath = maker + "/Samples/" + productName + "/";
    defaultIrFilesPath = maker + "/IRs/" + productName + "/";

    // Each pass resets the current values to the defaults, so a pass after an obsolete file was
    // deleted starts clean.
    settingsPath = defaultSettingsPath;
    presetsPath = defaultPresetsPath;
    samplesPath = defaultSamplesPath;
    irFilesPath = defaultIrFilesPath;
    // If the file is ignored, the version stays at the expected value, so no rewrite is triggered.
    loadedSettingsVersion = expectedSettingsVersion;
}

void PluginSettings::loadSettings ()
{
    // An obsolete file is deleted and the search starts over once, which then
    // finds no file and writes a fresh one.
    for (int pass = 0; pass < 2; ++pass)
    {
        setDefaultFolders ();

        // The file is looked for in the default settings folder, not in a settingsPath the file
        // itself may hold.
        const auto file = fileAt (defaultSettingsPath + settingsFileName);

        if (!file.existsAsFile ())
        {
            saveSettings ();
            break;
        }

        const auto outcome = readSettingsFile (file);

        if (outcome == FileOutcome::obsoleteDeleted)
            continue;

        // An older version, or a missing one that reads as 0, is rewritten as version 3. An
        // ignored file is left as it was.
        if (outcome == FileOutcome::read && loadedSettingsVersion < expectedSettingsVersion)
            saveSettings ();

        break;
    }

    // This runs after reading, so a presets path taken from the file is created too.
    createFolder (presetsPath);
}

PluginSettings::FileOutcome PluginSettings::readSettingsFile (const juce::File& file)
{
    const auto root = parseXmlFile (file);

    if (root == nullptr)
        return FileOutcome::ignored;

    // If deletion fails, the file counts as ignored, so the loop does not take its second pass.
    if (root->hasTagName (getObsoleteRootTag ()))
        return file.deleteFile () ? FileOutcome::obsoleteDeleted : FileOutcome::ignored;

    // Both the current root tag and a matching pluginName attribute are required.
    if (!root->hasTagName (getRootTag ()) || root->getStringAttribute ("pluginName") != productName)
        return FileOutcome::ignored;

    readCurrentFormat (*root);
    return FileOutcome::read;
}

void PluginSettings::readCurrentFormat (const juce::XmlElement& root)
{
    loadedSettingsVersion = readLeadingInt (root.getStringAttribute ("settingsVersion"));
    presetsPath = root.getStringAttribute ("presetsPath", defaultPresetsPath);
    samplesPath = root.getStringAttribute ("samplesPath", defaultSamplesPath);
    settingsPath = root.getStringAttribute ("settingsPath", defaultSettingsPath);
    irFilesPath = root.getStringAttribute ("irFilesPath", defaultIrFilesPath);
    newsfeedDisabled = root.getBoolAttribute ("newsfeedDisabled");
    usingLegacyParameters = root.getBoolAttribute ("usingLegacyParameters");

    if (auto* custom = root.getChildByName ("CUSTOM_SETTINGS"))
    {
        // The list is replaced only when the child element exists; otherwise the earlier custom
        // settings remain.
        customSettings.clear ();

        for (int i = 0; i < custom->getNumAttributes (); ++i)
        {
            // "nan" and "inf" read as numbers but could not be written back as
            // decimal text; like any other text that is not a number, they read as 0.
            const auto value = readDouble (custom->getAttributeValue (i));
            const auto name = custom->getAttributeName (i);
            const double finite = std::isfinite (value) ? value : 0.0;

            // A hand-edited file may name a setting twice; like writing it
            // back, the last one counts, so the list never holds duplicates.
            const auto existing = std::find_if (customSettings.begin (), customSettings.end (),
                                                [&name] (const auto& setting) { return setting.name == name; });
            if (existing != customSettings.end ())
                existing->value = finite;
            else
                customSettings.push_back ({ name, finite, (int) customSettings.size () });
        }
    }
}

bool PluginSettings::saveSettings () const
{
    const auto file = fileAt (settingsPath + settingsFileName);

    if (file == juce::File ())
        return false;

    juce::XmlElement root (getRootTag ());
    root.setAttribute ("pluginName", productName);
    root.setAttribute ("settingsVersion", expectedSettingsVersion);
    root.setAttribute ("presetsPath", presetsPath);
    root.setAttribute ("samplesPath", samplesPath);
    root.setAttribute ("settingsPath", settingsPath);
    root.setAttribute ("irFilesPath", irFilesPath);
    root.setAttribute ("newsfeedDisabled", newsfeedDisabled ? 1 : 0);
    root.setAttribute ("usingLegacyParameters", usingLegacyParameters ? 1 : 0);

    // Without custom settings, no child element is written, and reading such a file keeps whatever
    // list was already held.
    if (!customSettings.empty ())
    {
        auto* custom = root.createNewChildElement ("CUSTOM_SETTINGS");

        for (const auto& setting : customSettings)
            custom->setAttribute (setting.name, setting.value);
    }

    // The folder is created just before the write, so a missing settings folder does not make the
    // write fail.
    createFolder (settingsPath);
    return root.writeTo (file);
}

juce::String PluginSettings::getPresetSaveStartPath () const
{
    const auto presetsFolder = fileAt (presetsPath);

    if (presetsFolder == juce::File ())
        return {};

    // "User/" is appended directly, which relies on presetsPath ending in a separator.
    const auto userFolder = fileAt (presetsPath + "User/");
    return userFolder.isDirectory () ? userFolder.getFullPathName () : presetsFolder.getFullPathName ();
}
} // namespace korvinate
