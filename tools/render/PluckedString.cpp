#include "PluckedString.h"

#include <algorithm>
#include <cmath>

namespace korvinate
{
PluckedString::PluckedString (double rate, std::uint32_t noisePattern) :
    sampleRate (rate), line (static_cast<std::size_t> (rate / lowestFrequency) + 4, 0.0f), random (noisePattern)
{
}

void PluckedString::pluck (double newFrequency, float velocity, float brightness, double decaySeconds)
{
    frequency = std::max (newFrequency, lowestFrequency);
    brightness = std::clamp (brightness, 0.0f, 1.0f);

    // A dull pluck also loses its highs faster while it rings.
    smoothing = 0.5f - 0.3f * brightness;
    // The loop filter delays by `smoothing` samples; the period makes up the rest.
    period = sampleRate / frequency - smoothing;
    damp (decaySeconds);

    // The excitation: a burst of noise, low-passed more for a softer pluck,
    // with its mean removed so the string does not start with an offset.
    const auto length = static_cast<std::size_t> (std::ceil (period)) + 1;
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const float pole = 0.9f - 0.85f * brightness;
    float state = 0.0f, sum = 0.0f;
    std::vector<float> burst (length);

    for (auto& sample : burst)
    {
        state = (1.0f - pole) * noise (random) + pole * state;
        sample = state;
        sum += state;
    }

    const float mean = sum / static_cast<float> (length);
    float peak = 1.0e-9f;

    for (auto& sample : burst)
    {
        sample -= mean;
        peak = std::max (peak, std::abs (sample));
    }

    for (std::size_t i = 0; i < length; ++i)
    {
        const auto index = (writeIndex + line.size () - length + i) % line.size ();
        // The pick stops most of what the string was still doing.
        line[index] = 0.2f * line[index] + burst[i] * velocity / peak;
    }
}

void PluckedString::damp (double decaySeconds)
{
    if (frequency <= 0.0)
        return;

    // Loop gain per period for a 60 dB fall over decaySeconds.
    const double periodsToDecay = std::max (decaySeconds, 1.0e-3) * frequency;
    loopGain = static_cast<float> (std::pow (10.0, -3.0 / periodsToDecay));
}

float PluckedString::processSample ()
{
    if (frequency <= 0.0)
        return 0.0f;

    const std::size_t size = line.size ();
    double readPosition = static_cast<double> (writeIndex) - period;

    if (readPosition < 0.0)
        readPosition += static_cast<double> (size);

    const auto i0 = static_cast<std::size_t> (readPosition) % size;
    const auto i1 = (i0 + 1) % size;
    const auto fraction = static_cast<float> (readPosition - std::floor (readPosition));
    const float delayed = line[i0] + fraction * (line[i1] - line[i0]);

    const float filtered = loopGain * ((1.0f - smoothing) * delayed + smoothing * previousDelayed);
    previousDelayed = delayed;

    line[writeIndex] = filtered;
    writeIndex = (writeIndex + 1) % size;
    return filtered;
}
} // namespace korvinate
