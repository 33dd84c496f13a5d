#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// The tests and the renders they start run with a scratch home and documents
// folder, so whatever the hosted plug-in writes (settings, presets) stays there.
int main (int argc, char** argv)
{
    auto scratchHome = juce::File::createTempFile ("scorchbox-render");
    scratchHome.createDirectory ();
    setenv ("HOME", scratchHome.getFullPathName ().toRawUTF8 (), 1);
    setenv ("SCORCHBOX_DOCUMENTS_DIR", scratchHome.getChildFile ("CommonDocuments").getFullPathName ().toRawUTF8 (), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS ();
    }
    scratchHome.deleteRecursively ();
    return result;
}
