/*
 * Lists the preset files below a folder in the preset menu's order. sortedPresetFolderChildren
 * sorts one folder's children. addFolder recurses depth first and appends each ".kvp" file's name
 * and path together, so both arrays share indices. scan starts the walk at a root.
 */
#include "storage/PresetTree.h"

namespace korvinate
{
namespace
{
struct NaturalPathOrder
{
    // This is a case-insensitive natural comparison, so "Preset 2" sorts before "Preset 10".
    int compareElements (const juce::File& a, const juce::File& b) const
    {
        return a.getFullPathName ().compareNatural (b.getFullPathName (), false);
    }
};

// Symbolic links can make the tree cyclic; no real preset library is this deep.
constexpr int maxFolderDepth = 32;

void addFolder (PresetTree& tree, const juce::File& folder, int depth)
{
    // The root is depth 0, so folders up to 32 levels below it are listed and deeper ones are
    // silently skipped.
    if (depth > maxFolderDepth)
        return;

    for (const auto& child : sortedPresetFolderChildren (folder))
    {
        if (child.isDirectory ())
            addFolder (tree, child, depth + 1);
        else if (child.hasFileExtension (".kvp"))
        {
            tree.names.add (child.getFileNameWithoutExtension ());
            tree.paths.add (child.getFullPathName ());
        }
    }
}
} // namespace

juce::Array<juce::File> sortedPresetFolderChildren (const juce::File& folder)
{
    if (!folder.isDirectory ())
        return {};

    auto children = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");

    NaturalPathOrder order;
    children.sort (order);
    return children;
}

juce::File presetFileWithExtension (const juce::File& file)
{
    // An empty File comes back unchanged rather than gaining an extension.
    if (file == juce::File () || file.hasFileExtension (".kvp"))
        return file;

    return file.getSiblingFile (file.getFileName () + ".kvp");
}

PresetTree PresetTree::scan (const juce::File& root)
{
    PresetTree tree;

    if (root.isDirectory ())
        addFolder (tree, root, 0);

    return tree;
}
} // namespace korvinate
