/*
 * Finds VST3 and LV2 bundles on disk and turns them into running instances through JUCE's format
 * manager, which owns one format object of each kind. A path goes through bundleFor and formatOf,
 * then describe asks the matching format for plug-in descriptions, and load hands the first
 * description to the manager. Failures come back through an error string out-parameter. describe
 * and load set it only when they fail, and leave it untouched on success.
 */
#include "PluginLoader.h"

namespace korvinate
{
namespace
{
// The plug-in URIs a bundle's manifest declares ("<uri> a lv2:Plugin").
juce::StringArray lv2PluginUris (const juce::File& bundle)
{
    // This is a plain text scan, not a Turtle parser. A missing manifest loads as an empty string
    // and yields no URIs.
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString ();
    juce::StringArray uris;

    for (int open = manifest.indexOfChar ('<'); open >= 0; open = manifest.indexOfChar (open + 1, '<'))
    {
        const int close = manifest.indexOfChar (open, '>');

        // An unclosed bracket ends the scan.
        if (close < 0)
            break;

        const auto rest = manifest.substring (close + 1).trimStart ();

        // addIfNotAlreadyThere keeps a URI that the manifest names twice from being described
        // twice.
        if (rest.startsWith ("a lv2:Plugin") || rest.startsWith ("a <http://lv2plug.in/ns/lv2core#Plugin>"))
            uris.addIfNotAlreadyThere (manifest.substring (open + 1, close));
    }

    return uris;
}
} // namespace

PluginLoader::PluginLoader ()
{
    // The manager takes ownership of each format created with new.
    formats.addFormat (new juce::VST3PluginFormat ());
    formats.addFormat (new juce::LV2PluginFormat ());
}

PluginLoader::~PluginLoader () = default;

juce::File PluginLoader::bundleFor (const juce::File& path)
{
    // The loop climbs until the root, whose parent is itself. For example,
    // "/x/A.vst3/Contents/x86_64-linux/A.so" stops at "/x/A.vst3". When no ancestor has a known
    // extension, the original path is returned and formatOf reports unknown.
    for (auto candidate = path; candidate != candidate.getParentDirectory ();
         candidate = candidate.getParentDirectory ())
        if (formatOf (candidate) != Format::unknown)
            return candidate;

    return path;
}

PluginLoader::Format PluginLoader::formatOf (const juce::File& bundle)
{
    // Only the name is checked; whether the folder exists is checked later in describe.
    if (bundle.hasFileExtension ("vst3"))
        return Format::vst3;

    if (bundle.hasFileExtension ("lv2"))
        return Format::lv2;

    return Format::unknown;
}

juce::String PluginLoader::formatName (Format format)
{
    // These strings must equal the JUCE formats' getName results, because findFormat matches on
    // them.
    switch (format)
    {
        case Format::vst3:
            return "VST3";
        case Format::lv2:
            return "LV2";
        case Format::unknown:
            break;
    }

    return "unknown";
}

juce::File PluginLoader::defaultVst3Bundle ()
{
    // The user's own copy wins over a system-wide installation (the package's).
    const auto user =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Scorch Box.vst3");

    for (const auto& folder :
         { user, juce::File ("/usr/local/lib/vst3/Scorch Box.vst3"), juce::File ("/usr/lib/vst3/Scorch Box.vst3") })
        if (folder.isDirectory ())
            return folder;

    // The user path is returned even when it is missing, so "plug-in not found" errors name that
    // path.
    return user;
}

juce::AudioPluginFormat* PluginLoader::findFormat (Format format) const
{
    // This returns nullptr when no registered format has that name. describe relies on the
    // constructor having added both formats.
    for (auto* candidate : formats.getFormats ())
        if (candidate->getName () == formatName (format))
            return candidate;

    return nullptr;
}

juce::OwnedArray<juce::PluginDescription> PluginLoader::describe (const juce::File& path, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    const auto bundle = bundleFor (path);
    const auto format = formatOf (bundle);

    if (format == Format::unknown)
    {
        error = "not a VST3 or LV2 bundle: " + path.getFullPathName ();
        return found;
    }

    // The format is checked before existence, so a path with the wrong extension reports that
    // rather than "not found".
    if (!bundle.isDirectory ())
    {
        error = "plug-in not found: " + bundle.getFullPathName ();
        return found;
    }

    auto* pluginFormat = findFormat (format);

    if (format == Format::vst3)
    {
        // A VST3 bundle is identified by its own path.
        pluginFormat->findAllTypesForFile (found, bundle.getFullPathName ());
    }
    else
    {
        // LV2 plug-ins are known by URI once their folder has been searched.
        pluginFormat->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory ().getFullPathName ()),
                                             false);

        // The parent folder is searched non-recursively. Each manifest URI is then used as the
        // identifier to describe.
        for (const auto& uri : lv2PluginUris (bundle))
            pluginFormat->findAllTypesForFile (found, uri);
    }

    if (found.isEmpty ())
        error = "no loadable " + formatName (format) + " plug-in in " + bundle.getFullPathName ();

    return found;
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (const juce::File& bundle, double sampleRate,
                                                               int blockSize, juce::String& error)
{
    const auto found = describe (bundle, error);

    if (found.isEmpty ())
        return {};

    // Only the first plug-in in a bundle is loaded; any others are ignored.
    return load (*found.getFirst (), sampleRate, blockSize, error);
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (const juce::PluginDescription& description,
                                                               double sampleRate, int blockSize, juce::String& error)
{
    // A separate string lets the format's message be prefixed with the plug-in name before it
    // reaches the caller.
    juce::String formatError;
    auto instance = formats.createPluginInstance (description, sampleRate, blockSize, formatError);

    if (instance == nullptr)
        error = "could not instantiate " + description.name + ": " + formatError;

    return instance;
}
} // namespace korvinate
