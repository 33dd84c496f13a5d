/*
 * hannPowerSpectrum applies a Hann window to a power-of-two block, runs a radix-2 FFT and returns
 * the squared magnitude for bins 0..n/2. analyseTone reads such a spectrum given the tone's bin.
 * harmonicBins marks the bins that belong to DC and to each harmonic, each harmonic taking its
 * centre bin and one neighbour on either side. THD, the level of everything else and the listed
 * harmonic levels are all sums over these three-bin groups.
 */
#include "Spectrum.h"

#include <cassert>
#include <cmath>
#include <complex>

namespace korvinate
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// In-place iterative radix-2 FFT.
void fft (std::vector<std::complex<double>>& data)
{
    const std::size_t n = data.size ();

    // Bit-reversal permutation: j carries i with its bits reversed. With n = 8, i = 1 pairs with j
    // = 4 and i = 3 with j = 6, and each pair is swapped once because of the i < j test.
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (data[i], data[j]);
    }

    // Butterfly stages cover lengths 2, 4, ..., n. The negative angle makes this the forward
    // transform.
    for (std::size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = -2.0 * pi / static_cast<double> (length);
        for (std::size_t start = 0; start < n; start += length)
        {
            for (std::size_t k = 0; k < length / 2; ++k)
            {
                const auto twiddle = std::polar (1.0, angle * static_cast<double> (k));
                const auto even = data[start + k];
                const auto odd = data[start + k + length / 2] * twiddle;
                data[start + k] = even + odd;
                data[start + k + length / 2] = even - odd;
            }
        }
    }
}

double sumOver (const std::vector<double>& power, std::size_t centre)
{
    double sum = 0.0;
    // The sum covers centre-1..centre+1, clipped at both ends. A centre of 0 sums only bins 0 and
    // 1.
    for (std::size_t b = centre == 0 ? 0 : centre - 1; b <= centre + 1 && b < power.size (); ++b)
        sum += power[b];
    return sum;
}
} // namespace

std::vector<double> hannPowerSpectrum (const float* samples, std::size_t n)
{
    // n must be a power of two and at least 4, as the FFT above requires.
    assert (n >= 4 && (n & (n - 1)) == 0);
    std::vector<std::complex<double>> data (n);

    for (std::size_t i = 0; i < n; ++i)
    {
        // The window divides by n rather than n - 1, so it is zero at i = 0 and not at the end.
        const double window = 0.5 - 0.5 * std::cos (2.0 * pi * static_cast<double> (i) / static_cast<double> (n));
        data[i] = samples[i] * window;
    }

    fft (data);

    std::vector<double> power (n / 2 + 1);
    for (std::size_t b = 0; b < power.size (); ++b)
        power[b] = std::norm (data[b]);
    return power;
}

double powerRatioDb (double ratio)
{
    return 10.0 * std::log10 (std::max (ratio, 1.0e-30));
}

std::vector<bool> harmonicBins (std::size_t numBins, std::size_t toneBin)
{
    std::vector<bool> claimed (numBins, false);
    claimed[0] = claimed[1] = true; // DC through the window

    // Harmonics are claimed while centre + 1 is still in range. With 16385 bins and a 10 kHz tone
    // at bin 6827, centres 6827 and 13654 are claimed, and 20481 is beyond the range.
    for (std::size_t centre = toneBin; centre + 1 < numBins; centre += toneBin)
        for (std::size_t b = centre - 1; b <= centre + 1; ++b)
            claimed[b] = true;

    return claimed;
}

ToneAnalysis analyseTone (const std::vector<double>& power, std::size_t toneBin)
{
    // The fundamental must lie above bin 1, and its upper neighbour must exist.
    assert (toneBin >= 2 && toneBin + 1 < power.size ());
    ToneAnalysis result;

    const auto claimed = harmonicBins (power.size (), toneBin);
    double total = 0.0, elsewhere = 0.0;
    // Starting at bin 2 leaves the DC bins out of both sums.
    for (std::size_t b = 2; b < power.size (); ++b)
    {
        total += power[b];
        if (!claimed[b])
            elsewhere += power[b];
    }

    result.fundamentalPower = sumOver (power, toneBin);
    result.totalPower = total;
    // The result is the share of power outside the claimed bins. A share of 1e-6 of the total
    // gives -60 dB.
    result.nonHarmonicDb = powerRatioDb (elsewhere / std::max (total, 1.0e-300));

    double distortion = 0.0;
    // Harmonic h is counted only if all three of its bins fit in the spectrum.
    for (std::size_t h = 2; h * toneBin + 1 < power.size (); ++h)
        distortion += sumOver (power, h * toneBin);
    // The square root turns the power ratio into an amplitude ratio: distortion power at 1e-4 of
    // the fundamental's gives 1 %.
    result.thdPercent = 100.0 * std::sqrt (distortion / std::max (result.fundamentalPower, 1.0e-300));

    for (int h = 1; h <= ToneAnalysis::listedHarmonics; ++h)
    {
        const auto centre = static_cast<std::size_t> (h) * toneBin;
        // A harmonic whose bins fall outside the spectrum is flagged as out of band and given 0.0
        // dB.
        const bool inBand = centre + 1 < power.size ();
        result.harmonicInBand[(std::size_t) h - 1] = inBand;
        result.harmonicDb[(std::size_t) h - 1] =
            inBand ? powerRatioDb (sumOver (power, centre) / std::max (result.fundamentalPower, 1.0e-300)) : 0.0;
    }

    return result;
}
} // namespace korvinate
