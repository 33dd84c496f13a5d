#include "../support/RunGoogleTests.h"
#include "../support/ScratchHome.h"

// The harness runs like a host with a scratch home folder: JUCE's LV2 hosting
// only searches ~/.lv2, so the built bundle (and the preset bundle) is linked in there, and whatever
// the loaded plug-in writes (settings, presets) stays in the scratch folder.
int main (int argc, char** argv)
{
    const testsupport::ScratchHome scratchHome ("scorchbox-host");

    const auto lv2Folder = scratchHome.get ().getChildFile (".lv2");
    lv2Folder.createDirectory ();
    const juce::File builtLv2 (SCORCHBOX_BUILT_LV2);
    builtLv2.createSymbolicLink (lv2Folder.getChildFile (builtLv2.getFileName ()), true);
#ifdef SCORCHBOX_LV2_PRESET_BUNDLE
    // The factory presets, as an installation puts them beside the plug-in.
    const juce::File presetBundle (SCORCHBOX_LV2_PRESET_BUNDLE);
    presetBundle.createSymbolicLink (lv2Folder.getChildFile (presetBundle.getFileName ()), true);
#endif

    return testsupport::runGoogleTests (argc, argv);
}
