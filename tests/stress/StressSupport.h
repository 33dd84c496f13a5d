#pragma once

#include "../support/CircuitReach.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace stress
{
using testsupport::circuitCeiling;

// Stress durations: the default, unless SCORCHBOX_STRESS_SECONDS says more.
inline double secondsFromEnvironment (double defaultSeconds)
{
    if (const char* text = std::getenv ("SCORCHBOX_STRESS_SECONDS"))
        if (const double seconds = std::atof (text); seconds > 0.0)
            return seconds;
    return defaultSeconds;
}

// The bundle under test: the one this build made, unless the environment
// names another (an installed copy, an older build to compare with).
inline juce::File bundleFromEnvironment (const char* variable, const char* builtBundle)
{
    if (const char* path = std::getenv (variable); path != nullptr && *path != 0)
        return juce::File (path);
    return juce::File (builtBundle);
}

// Separate input and output buffers, as hosts pass them (two channels
// unless the host breaks the announced layout).
class HostBlock
{
public:
    static constexpr int maxChannels = 4;

    explicit HostBlock (int capacity, int channelsToUse = 2) :
        channels (channelsToUse),
        storage ((size_t) (2 * channelsToUse), std::vector<float> ((size_t) capacity))
    {
        for (size_t c = 0; c < (size_t) channels; ++c)
        {
            in[c] = storage[c].data ();
            out[c] = storage[c + (size_t) channels].data ();
        }
    }

    // Band-limited noise at the given peak level (0 gives silence); the
    // outputs are filled with a marker the plug-in must overwrite.
    void fillInput (juce::Random& random, float peak)
    {
        for (size_t c = 0; c < (size_t) channels; ++c)
        {
            float previous = 0.0f;
            for (auto& x : storage[c])
            {
                previous = 0.5f * previous + 0.5f * (random.nextFloat () * 2.0f - 1.0f);
                x = peak * previous;
            }
            std::fill (storage[c + (size_t) channels].begin (), storage[c + (size_t) channels].end (), 1.0e6f);
        }
    }

    float* const* inputs () noexcept { return in.data (); }
    float* const* outputs () noexcept { return out.data (); }
    int capacity () const noexcept { return (int) storage[0].size (); }
    int numChannels () const noexcept { return channels; }

private:
    int channels;
    std::vector<std::vector<float>> storage;
    std::array<float*, maxChannels> in{}, out{};
};

// Collects the first fault of the output: a non-finite sample or one beyond
// the ceiling (including an output the plug-in never wrote).
class OutputCheck
{
public:
    explicit OutputCheck (float ceilingToUse) : ceiling (ceilingToUse) {}

    void block (const float* const* channels, int numChannels, int n)
    {
        ++blocks;
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
            {
                const float x = channels[c][i];
                peak = std::isfinite (x) ? std::max (peak, std::abs (x)) : peak;
                if (!std::isfinite (x) || std::abs (x) > ceiling)
                {
                    ++faults;
                    if (first.empty ())
                        first = "sample " + std::to_string (x) + " at block " + std::to_string (blocks) + ", channel " +
                                std::to_string (c) + ", index " + std::to_string (i);
                }
            }
    }

    bool passed () const noexcept { return faults == 0; }
    long long getFaults () const noexcept { return faults; }
    float getPeak () const noexcept { return peak; }

    std::string describe () const
    {
        return passed () ? "no fault"
                         : std::to_string (faults) + " faulty samples in " + std::to_string (blocks) +
                               " blocks; first: " + first;
    }

private:
    float ceiling;
    long long blocks = 0, faults = 0;
    float peak = 0.0f;
    std::string first;
};
} // namespace stress
