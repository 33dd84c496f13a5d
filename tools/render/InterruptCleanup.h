#pragma once

#include <juce_core/juce_core.h>

namespace korvinate
{
// Removes a half-written file when the process is interrupted (SIGINT,
// SIGTERM, SIGHUP), then ends the process as the signal would have. One file
// at a time; the object disarms on destruction.
class InterruptCleanup
{
public:
    explicit InterruptCleanup (const juce::File& fileToRemove);
    ~InterruptCleanup ();

    JUCE_DECLARE_NON_COPYABLE (InterruptCleanup)
};
} // namespace korvinate
