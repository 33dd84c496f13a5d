#pragma once

#include <string>
#include <vector>

namespace korvinate
{
// Knob positions of the tone and volume section, 0..1 as on the pedal.
struct ToneKnobs
{
    double bass = 0.5, middle = 0.5, treble = 0.5, volume = 0.5;
};

// Magnitude response in dB of the tone and volume network alone (settled
// smoothers, no gain stages or clipper), discretised at processingRate.
std::vector<double> toneResponseDb (const ToneKnobs& knobs, double processingRate,
                                    const std::vector<double>& frequencies);

// count frequencies spaced evenly on a log axis from low to high.
std::vector<double> logFrequencies (double low, double high, int count);

// One knob turned through several positions, the others held.
struct ToneSweep
{
    std::string name;  // file name stem and plot title, "bass" ...
    std::string title; // plot title
    std::vector<double> positions;
    std::vector<ToneKnobs> settings;
};

// Bass, middle and treble sweeps (volume full up) and a volume sweep.
std::vector<ToneSweep> standardToneSweeps ();
} // namespace korvinate
