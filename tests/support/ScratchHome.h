#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace testsupport
{
// A scratch home folder for a test or tool process: HOME and the plug-in's
// documents folder point into it while it lives, so nothing a plug-in
// instance writes (settings, presets, news cache) reaches the real ones. The
// folder is removed again with this object, which therefore has to outlive
// JUCE's shutdown.
class ScratchHome
{
public:
    explicit ScratchHome (const char* prefix) : folder (juce::File::createTempFile (prefix))
    {
        folder.createDirectory ();
        setenv ("HOME", folder.getFullPathName ().toRawUTF8 (), 1);
        // The folder tree normally lives under the common documents folder (/opt on Linux).
        setenv ("SCORCHBOX_DOCUMENTS_DIR", folder.getChildFile ("CommonDocuments").getFullPathName ().toRawUTF8 (), 1);
    }

    ~ScratchHome () { folder.deleteRecursively (); }

    const juce::File& get () const noexcept { return folder; }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScratchHome)
};
} // namespace testsupport
