#pragma once

#include <vector>

namespace korvinate
{
// The renderer's built-in input: a few bars of a palm-muted power-chord riff
// played on plucked strings, mono, like a guitar's direct signal.
class DemoRiff
{
public:
    static constexpr double sampleRate = 44100.0;
    static constexpr double lengthSeconds = 8.0;
    static constexpr float peakLevel = 0.25f; // about -12 dBFS, a hot single-coil DI

    static std::vector<float> render ();
};
} // namespace korvinate
