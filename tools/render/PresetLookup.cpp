/*
 * Resolves the text given to --preset to a preset file by trying it as a path (from the home
 * folder or the working folder), then as a path below the presets folder, then as a preset name
 * found by scanning that folder. Each step returns the first existing file it finds. When none
 * fits, the caller gets an empty File and the reason in error. pluginPresetsFolder reads the
 * plug-in's own settings to learn which presets folder to search.
 */
#include "PresetLookup.h"

#include "storage/PluginSettings.h"
#include "storage/PresetTree.h"

namespace korvinate
{
namespace
{
// The file itself, or with ".kvp" appended when it has no such extension.
juce::File existingPreset (const juce::File& file)
{
    if (file.existsAsFile ())
        return file;

    // When adding the extension leaves the name unchanged, that file already failed existsAsFile
    // above, so the comparison skips checking it again.
    const auto completed = presetFileWithExtension (file);
    return completed != file && completed.existsAsFile () ? completed : juce::File ();
}
} // namespace

juce::File findPresetFile (const juce::String& text, const juce::File& presetsFolder, juce::String& error)
{
    const auto asPath =
        text.startsWith ("~/")
            ? juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (text.substring (2))
            : juce::File::getCurrentWorkingDirectory ().getChildFile (text);

    if (asPath.isDirectory ())
    {
        error = asPath.getFullPathName () + " is a folder, not a preset";
        return {};
    }

    if (const auto file = existingPreset (asPath); file != juce::File ())
        return file;

    // A text starting with "~" counts as not relative even without the slash, so it is never
    // looked up in the presets folder.
    const bool isRelative = !text.startsWithChar ('/') && !text.startsWith ("~");

    if (isRelative && presetsFolder != juce::File ())
    {
        if (const auto file = existingPreset (presetsFolder.getChildFile (text)); file != juce::File ())
            return file;

        const auto name = text.endsWithIgnoreCase (".kvp") ? text.dropLastCharacters (4) : text;
        const auto tree = PresetTree::scan (presetsFolder);

        // Exact matches are tried over the whole tree before any match that ignores case, so an
        // exactly named preset wins over an earlier one differing only in case.
        for (const bool ignoringCase : { false, true })
            for (int i = 0; i < tree.size (); ++i)
                if (ignoringCase ? tree.names[i].equalsIgnoreCase (name) : tree.names[i] == name)
                    return juce::File (tree.paths[i]);
    }

    error = "no preset file or preset named \"" + text + "\"" +
            (isRelative ? " (the presets folder is " + presetsFolder.getFullPathName () + ")" : juce::String ());
    return {};
}

juce::File pluginPresetsFolder ()
{
    PluginSettings settings;
    settings.loadSettings ();
    return PluginSettings::fileAt (settings.presetsPath);
}
} // namespace korvinate
