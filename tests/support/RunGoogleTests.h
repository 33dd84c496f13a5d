#pragma once

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace testsupport
{
// Runs the process's tests with JUCE initialised (message manager, fonts) and
// shut down again before returning their result.
inline int runGoogleTests (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS ();
}
} // namespace testsupport
