#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace korvinate
{
// Power spectrum of a block whose length is a power of two, through a periodic
// Hann window: bins 0 .. n/2, |X|^2 on a scale shared by every call with the same n.
std::vector<double> hannPowerSpectrum (const float* samples, std::size_t n);

// 10 log10 of a power ratio, with a floor instead of minus infinity.
double powerRatioDb (double ratio);

// What the pedal made of one test tone. The tone sits exactly on an FFT bin
// (coherent sampling), so through the Hann window the tone and each of its
// harmonics and aliases occupy three bins and nothing leaks further.
struct ToneAnalysis
{
    static constexpr int listedHarmonics = 9;

    // Harmonic h (1-based, index h - 1) relative to the fundamental, in dB;
    // harmonics at or above Nyquist are marked out of band.
    std::array<double, listedHarmonics> harmonicDb{};
    std::array<bool, listedHarmonics> harmonicInBand{};
    // Every in-band harmonic from the second up against the fundamental.
    double thdPercent = 0.0;
    // Everything that is neither DC nor an in-band harmonic (aliases, noise),
    // relative to the total output energy.
    double nonHarmonicDb = 0.0;
    // Fundamental power, total power (same scale as the spectrum).
    double fundamentalPower = 0.0, totalPower = 0.0;
};

ToneAnalysis analyseTone (const std::vector<double>& power, std::size_t toneBin);

// The bins that belong to DC or to an in-band harmonic of toneBin.
std::vector<bool> harmonicBins (std::size_t numBins, std::size_t toneBin);
} // namespace korvinate
