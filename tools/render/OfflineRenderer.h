#pragma once

#include "RenderArguments.h"

#include <juce_core/juce_core.h>

#include <ostream>

namespace korvinate
{
// Renders one input through a hosted plug-in into a 24-bit WAV file, as
// described by the parsed command line, and reports what it did.
class OfflineRenderer
{
public:
    enum ExitCode
    {
        succeeded = 0,
        failed = 1,
        badCommandLine = 2
    };

    // report receives the summary, diagnostics the errors and the progress.
    OfflineRenderer (std::ostream& report, std::ostream& diagnostics, bool diagnosticsIsTerminal);

    ExitCode run (const RenderArguments& arguments);

    // Silence played first so smoothed controls and fades settle before the input.
    static constexpr double preRollSeconds = 0.25;
    // Inputs longer than this show progress.
    static constexpr double progressThresholdSeconds = 10.0;

private:
    ExitCode fail (const juce::String& message);

    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal;
};
} // namespace korvinate
