// Settings files as a user, an older version or another product may leave
// them. Each input becomes the settings file in the default settings folder;
// the processor then reads its settings and looks for its start-up preset, as
// it does when a host creates it.
//
// The settings file names folders that the plug-in creates and writes into.
// Inputs whose folders would lie outside the sandbox are skipped, so that a
// fuzz run never touches the rest of the file system.

#include "FuzzHarness.h"

#include "storage/XmlReading.h"

#include <cmath>

namespace
{
using korvinate::PluginSettings;

bool foldersStayInSandbox (const fuzzing::Harness& harness, const juce::File& settingsFile)
{
    const auto root = korvinate::parseXmlFile (settingsFile);

    if (root == nullptr)
        return true;

    for (const auto* attribute : { "presetsPath", "samplesPath", "settingsPath", "irFilesPath" })
        if (!harness.staysInSandbox (root->getStringAttribute (attribute)))
            return false;

    return true;
}

// Saving the record and reading it back gives the same folders and options.
void checkSettingsRoundTrip (const PluginSettings& loaded)
{
    auto saved = loaded;
    saved.settingsPath = saved.defaultSettingsPath;

    if (!saved.saveSettings ())
        fuzzing::Harness::fail ("the settings could not be saved to " + saved.settingsPath);

    PluginSettings reread;
    reread.loadSettings ();

    const std::pair<juce::String, juce::String> folders[] = {
        { saved.presetsPath, reread.presetsPath },
        { saved.samplesPath, reread.samplesPath },
        { saved.irFilesPath, reread.irFilesPath },
        { saved.settingsPath, reread.settingsPath },
    };

    for (const auto& [before, after] : folders)
        if (before != after)
            fuzzing::Harness::fail ("folder " + before.quoted () + " reads back as " + after.quoted ());

    if (saved.newsfeedDisabled != reread.newsfeedDisabled ||
        saved.usingLegacyParameters != reread.usingLegacyParameters)
        fuzzing::Harness::fail ("the options do not read back");

    if (saved.customSettings.size () != reread.customSettings.size ())
        fuzzing::Harness::fail ("custom settings: " + juce::String ((int) saved.customSettings.size ()) + " saved, " +
                                juce::String ((int) reread.customSettings.size ()) + " read back");

    for (size_t i = 0; i < saved.customSettings.size (); ++i)
    {
        const auto& before = saved.customSettings[i];
        const auto& after = reread.customSettings[i];

        // Doubles are written with 15 or 16 significant digits, so only nearly equal.
        if (before.name != after.name || before.index != after.index || !std::isfinite (after.value) ||
            std::abs (before.value - after.value) > 1.0e-14 * juce::jmax (1.0, std::abs (before.value)))
            fuzzing::Harness::fail ("custom setting " + before.name + " = " + juce::String (before.value, 17) +
                                    " reads back as " + after.name + " = " + juce::String (after.value, 17));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& harness = fuzzing::Harness::get ();
    static const auto settingsFile = []
    {
        PluginSettings defaults;
        defaults.loadSettings ();
        return juce::File (defaults.defaultSettingsPath + defaults.settingsFileName);
    }();

    harness.clearDocuments ();

    if (!settingsFile.getParentDirectory ().createDirectory ().wasOk () || !settingsFile.replaceWithData (data, size))
        fuzzing::Harness::fail ("cannot write " + settingsFile.getFullPathName ());

    if (!foldersStayInSandbox (harness, settingsFile))
        return 0;

    auto& processor = harness.freshProcessor ();
    processor.loadSettings ();
    processor.findInitialPreset ();
    harness.check ();

    checkSettingsRoundTrip (processor.settings);
    return 0;
}
