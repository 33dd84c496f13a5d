#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// The harness runs like a host with a scratch home folder: JUCE's LV2 hosting
// only searches ~/.lv2, so the built bundle is linked in there, and whatever
// the loaded plug-in writes (settings, presets) stays in the scratch folder.
int main (int argc, char** argv)
{
    auto scratchHome = juce::File::createTempFile ("scorchbox-host");
    scratchHome.createDirectory ();
    setenv ("HOME", scratchHome.getFullPathName ().toRawUTF8 (), 1);
    setenv ("SCORCHBOX_DOCUMENTS_DIR", scratchHome.getChildFile ("CommonDocuments").getFullPathName ().toRawUTF8 (), 1);

    const auto lv2Folder = scratchHome.getChildFile (".lv2");
    lv2Folder.createDirectory ();
    const juce::File builtLv2 (SCORCHBOX_BUILT_LV2);
    builtLv2.createSymbolicLink (lv2Folder.getChildFile (builtLv2.getFileName ()), true);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS ();
    }
    scratchHome.deleteRecursively ();
    return result;
}
