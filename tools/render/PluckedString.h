#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace korvinate
{
// A Karplus-Strong plucked string: a delay line one period long, refilled
// through a one-zero low-pass with a loop gain that sets the decay time.
class PluckedString
{
public:
    PluckedString (double sampleRate, std::uint32_t noisePattern);

    // brightness 0..1 (a soft thumb to a hard pick), decay = time to fall by 60 dB.
    void pluck (double frequency, float velocity, float brightness, double decaySeconds);

    // Shortens the decay of the ringing note (a palm or fretting hand muting it).
    void damp (double decaySeconds);

    float processSample ();

    static constexpr double lowestFrequency = 40.0;

private:
    double sampleRate;
    std::vector<float> line;
    std::size_t writeIndex = 0;
    double period = 0.0; // delay in samples, fractional
    double frequency = 0.0;
    float loopGain = 0.0f;
    float smoothing = 0.5f; // weight of the older sample in the loop filter
    float previousDelayed = 0.0f;
    std::minstd_rand random;
};
} // namespace korvinate
