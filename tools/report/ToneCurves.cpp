/*
 * Computes the magnitude response of the circuit model's tone and volume network for given knob
 * positions, and builds the knob sweeps the report plots. Each response maps the knobs to the
 * settled smoother values, has ToneNetwork compute its filter coefficients, and evaluates that
 * rational transfer function on the unit circle at each requested frequency. logFrequencies
 * supplies evenly spaced points on a log axis.
 */
#include "ToneCurves.h"

#include "dsp/ToneNetwork.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace korvinate
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// The circuit model's audio taper for bass and middle: (81^x - 1) / 80.
double audioTaper (double x)
{
    // Worked in single precision: x = 0.5 gives (9 - 1) / 80 = 0.1, x = 0 gives 0, and x = 1 gives
    // 1.
    return static_cast<double> (std::pow (81.0f, static_cast<float> (x)) * 0.0125f - 0.0125f);
}
} // namespace

std::vector<double> toneResponseDb (const ToneKnobs& knobs, double processingRate,
                                    const std::vector<double>& frequencies)
{
    ToneNetwork network;
    network.prepare (processingRate);

    // Where the circuit model's smoothers settle for these knobs.
    const double sB = 1.0 - audioTaper (knobs.bass);
    const double sM = audioTaper (knobs.middle);
    const double sT = 1.0 - knobs.treble;
    const double sV = 1.0 - knobs.volume;
    double a[ToneNetwork::order + 1], b[ToneNetwork::order + 1];
    network.computeCoefficients (sB, sM, sT, sV, a, b);

    std::vector<double> response;
    response.reserve (frequencies.size ());

    for (const double frequency : frequencies)
    {
        // z^-1 on the unit circle at this frequency. The loop accumulates b[k] z^-k and a[k] z^-k
        // for the numerator and denominator.
        const auto zInverse = std::polar (1.0, -2.0 * pi * frequency / processingRate);
        std::complex<double> numerator = 0.0, denominator = 0.0, power = 1.0;
        for (int k = 0; k <= ToneNetwork::order; ++k)
        {
            numerator += b[k] * power;
            denominator += a[k] * power;
            power *= zInverse;
        }
        // The 1e-12 floor caps deep notches at -240 dB instead of producing minus infinity.
        response.push_back (20.0 * std::log10 (std::max (std::abs (numerator / denominator), 1.0e-12)));
    }

    return response;
}

std::vector<double> logFrequencies (double low, double high, int count)
{
    std::vector<double> frequencies ((std::size_t) count);
    for (int i = 0; i < count; ++i)
        frequencies[(std::size_t) i] = low * std::pow (high / low, static_cast<double> (i) / (count - 1));
    return frequencies;
}

std::vector<ToneSweep> standardToneSweeps ()
{
    const std::vector<double> knobPositions{ 0.0, 0.25, 0.5, 0.75, 1.0 };
    std::vector<ToneSweep> sweeps;

    auto sweep = [&] (const char* name, const char* title, const std::vector<double>& positions, auto setKnob)
    {
        ToneSweep s{ name, title, positions, {} };
        for (const double position : positions)
        {
            ToneKnobs knobs;
            // Volume is set full before setKnob runs, so only the volume sweep lowers it. The
            // untouched knobs keep their 0.5 defaults.
            knobs.volume = 1.0;
            setKnob (knobs, position);
            s.settings.push_back (knobs);
        }
        sweeps.push_back (s);
    };

    sweep ("bass", "Bass knob (mid, treble at 50 %, volume full)", knobPositions,
           [] (ToneKnobs& k, double p) { k.bass = p; });
    sweep ("middle", "Mid knob (bass, treble at 50 %, volume full)", knobPositions,
           [] (ToneKnobs& k, double p) { k.middle = p; });
    sweep ("treble", "Treble knob (bass, mid at 50 %, volume full)", knobPositions,
           [] (ToneKnobs& k, double p) { k.treble = p; });
    // Starts at 0.1 rather than 0.
    sweep ("volume", "Volume knob (tone knobs at 50 %)", { 0.1, 0.25, 0.5, 0.75, 1.0 },
           [] (ToneKnobs& k, double p) { k.volume = p; });
    return sweeps;
}
} // namespace korvinate
