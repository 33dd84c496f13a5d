#pragma once

#include <cstddef>
#include <vector>

namespace korvinate
{
// A sine that fits a whole number of cycles into an analysis block, so its
// spectrum has no leakage (coherent sampling).
struct CoherentTone
{
    std::size_t bin = 0;    // cycles per analysis block
    double frequency = 0.0; // Hz, close to the one asked for
};

CoherentTone coherentTone (double wantedFrequency, double sampleRate, std::size_t blockSize);

std::vector<float> sine (double frequency, float amplitude, double sampleRate, std::size_t numSamples);

// One plucked note on a quiet bed of hiss, the way a guitar's direct signal
// decays into its own noise floor. The note starts at pluckSeconds and peaks
// at notePeak; the hiss (white, uniform) runs throughout at noiseRms.
struct DecayingNote
{
    double pluckSeconds = 0.5;
    double lengthSeconds = 4.5;
    double frequency = 110.0;  // the open A string
    double decaySeconds = 1.5; // time to fall by 60 dB
    float notePeak = 0.25f;    // -12 dBFS
    float noiseRms = 1.0e-4f;  // -80 dBFS

    std::vector<float> render (double sampleRate) const;
};

// The renderer's demo riff (plucked power chords, at its own rate) scaled to
// the given RMS level over its whole length.
std::vector<float> demoRiffAtRms (float rms);
double demoRiffSampleRate ();

double rmsOf (const float* samples, std::size_t n);
double toDb (double linear); // 20 log10, floored at -300 dB
} // namespace korvinate
