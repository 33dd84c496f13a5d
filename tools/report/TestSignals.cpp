/*
 * Turns wanted frequencies into coherent test tones and renders the report's test material: plain
 * sines, a plucked note normalised to a set peak on a bed of uniform hiss, and the demo riff
 * rescaled to a target RMS. Also provides the RMS and dB helpers that the level measurements on
 * these signals use.
 */
#include "TestSignals.h"

#include "DemoRiff.h"
#include "PluckedString.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace korvinate
{
namespace
{
constexpr double pi = 3.14159265358979323846;
}

CoherentTone coherentTone (double wantedFrequency, double sampleRate, std::size_t blockSize)
{
    const double binWidth = sampleRate / static_cast<double> (blockSize);
    CoherentTone tone;
    // Rounds to the nearest whole bin, never below bin 2. For example, 1000 Hz at 48000 Hz with
    // 4096-sample blocks gives a bin width of 11.71875 Hz, and 1000 / 11.71875 ≈ 85.33 rounds to
    // bin 85, or 996.09 Hz.
    tone.bin = static_cast<std::size_t> (std::max (2.0, std::round (wantedFrequency / binWidth)));
    tone.frequency = static_cast<double> (tone.bin) * binWidth;
    return tone;
}

std::vector<float> sine (double frequency, float amplitude, double sampleRate, std::size_t numSamples)
{
    std::vector<float> samples (numSamples);
    const double step = 2.0 * pi * frequency / sampleRate;

    for (std::size_t i = 0; i < numSamples; ++i)
        samples[i] = amplitude * static_cast<float> (std::sin (step * static_cast<double> (i)));

    return samples;
}

std::vector<float> DecayingNote::render (double sampleRate) const
{
    const auto total = static_cast<std::size_t> (lengthSeconds * sampleRate);
    // Clamped to total, so a pluck time past the note's end leaves the whole note as hiss.
    const auto start = std::min (total, static_cast<std::size_t> (pluckSeconds * sampleRate));
    std::vector<float> note (total, 0.0f);

    PluckedString string (sampleRate, 7u);
    string.pluck (frequency, 1.0f, 0.7f, decaySeconds);
    // Starting just above zero keeps the division below finite even if no string samples were
    // rendered.
    float peak = 1.0e-9f;
    for (std::size_t i = start; i < total; ++i)
    {
        note[i] = string.processSample ();
        peak = std::max (peak, std::abs (note[i]));
    }

    // Uniform noise on [-a, a] has an RMS of a / sqrt (3).
    std::minstd_rand random (99u);
    std::uniform_real_distribution<float> hiss (-1.0f, 1.0f);
    const float noiseAmplitude = noiseRms * std::sqrt (3.0f);

    // Scales the string so its largest magnitude equals notePeak. The hiss is added over the whole
    // length, including the silence before the pluck.
    for (auto& sample : note)
        sample = sample * notePeak / peak + noiseAmplitude * hiss (random);

    return note;
}

std::vector<float> demoRiffAtRms (float rms)
{
    auto riff = DemoRiff::render ();
    // The floor stops a silent riff from dividing by zero.
    const auto scale = static_cast<float> (rms / std::max (1.0e-12, rmsOf (riff.data (), riff.size ())));
    for (auto& sample : riff)
        sample *= scale;
    return riff;
}

double demoRiffSampleRate ()
{
    return DemoRiff::sampleRate;
}

double rmsOf (const float* samples, std::size_t n)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += static_cast<double> (samples[i]) * samples[i];
    return n == 0 ? 0.0 : std::sqrt (sum / static_cast<double> (n));
}

double toDb (double linear)
{
    // The -300 dB floor sits below the -200 dB point at which the report tables print "-inf".
    return linear > 1.0e-15 ? 20.0 * std::log10 (linear) : -300.0;
}
} // namespace korvinate
