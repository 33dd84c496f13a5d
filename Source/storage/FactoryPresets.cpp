/*
 * Copies each factory preset into the user's presets folder once, and keeps a record file of the
 * relative paths already offered so that a deleted preset stays deleted. readRecord and
 * writeRecord turn that record into a set of relative paths and back. offerFactoryPresets reads
 * the set, walks the factory folder, copies what is missing and rewrites the record only when the
 * set grew. findFactoryPresetsFolder picks the source folder from the environment or the install
 * location.
 */
#include "storage/FactoryPresets.h"

#include "storage/PluginSettings.h"
#include "storage/XmlReading.h"

#include <set>

namespace korvinate
{
namespace
{
const char* const recordTag = "Scorchbox_FactoryPresets";
const char* const entryTag = "Preset";
const char* const entryPathAttribute = "file";

// A missing or unparsable record, or one with another root tag, gives an empty set, so every
// factory preset counts as not yet offered.
std::set<juce::String> readRecord (const juce::File& record)
{
    std::set<juce::String> offered;
    const auto root = parseXmlFile (record);

    if (root != nullptr && root->hasTagName (recordTag))
        for (auto* entry : root->getChildWithTagNameIterator (entryTag))
            offered.insert (entry->getStringAttribute (entryPathAttribute));

    return offered;
}

void writeRecord (const juce::File& record, const std::set<juce::String>& offered)
{
    juce::XmlElement root (recordTag);

    for (const auto& path : offered)
        root.createNewChildElement (entryTag)->setAttribute (entryPathAttribute, path);

    // The parent folder is created first so that the first write succeeds even before the settings
    // folder exists.
    record.getParentDirectory ().createDirectory ();
    root.writeTo (record);
}
} // namespace

juce::File findFactoryPresetsFolder ()
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("SCORCHBOX_FACTORY_PRESETS_DIR", {});

    // fileAt accepts only absolute or home-relative text, so a relative override yields an empty
    // File, which offerFactoryPresets treats as no folder.
    if (folder.isNotEmpty ())
        return PluginSettings::fileAt (folder);

    if (juce::SystemStats::getEnvironmentVariable (PluginSettings::documentsOverrideVariable, {}).isNotEmpty ())
        return {};

    return juce::File (SCORCHBOX_FACTORY_PRESETS_INSTALL_DIR);
}

int offerFactoryPresets (const juce::File& factoryFolder, const juce::File& presetsFolder, const juce::File& record)
{
    // An empty File for either folder, or a factory folder that is not a directory, copies nothing
    // and leaves the record untouched.
    if (factoryFolder == juce::File () || presetsFolder == juce::File () || !factoryFolder.isDirectory ())
        return 0;

    auto offered = readRecord (record);
    const auto offeredBefore = offered.size ();
    int copied = 0;

    for (const auto& file : factoryFolder.findChildFiles (juce::File::findFiles, true, "*.kvp"))
    {
        // The relative path is the record's key, for example "Bass/Deep.kvp", so the same file
        // name in two subfolders counts as two presets.
        const auto relative = file.getRelativePathFrom (factoryFolder);

        if (offered.count (relative) != 0)
            continue;

        const auto target = presetsFolder.getChildFile (relative);

        // An existing target is never overwritten, but it still enters the record below, so a
        // user's file of that name blocks the preset for good.
        if (!target.exists () && target.getParentDirectory ().createDirectory ().wasOk () && file.copyFileTo (target))
            ++copied;

        // A copy that failed is tried again at the next start.
        if (target.exists ())
            offered.insert (relative);
    }

    // The record is written only when something was added, so a start with nothing new leaves the
    // file as it was.
    if (offered.size () != offeredBefore)
        writeRecord (record, offered);

    return copied;
}
} // namespace korvinate
