#pragma once

#include "dsp/ToneNetwork.h"

#include <cmath>
#include <complex>

// Smoothed pot positions in the order the circuit model passes them.
struct PotPositions
{
    double sB, sM, sT, sV;
};

// Level in dB of the digital network at frequency fd for a network prepared at
// the given rate. The polynomials are summed in extended precision so that only
// the double-precision coefficients themselves are under test.
inline double digitalLevelDb (const ToneNetwork& network, PotPositions pots, double fd, double rate)
{
    double a[ToneNetwork::order + 1];
    double b[ToneNetwork::order + 1];
    network.computeCoefficients (pots.sB, pots.sM, pots.sT, pots.sV, a, b);

    const long double omega = 2.0L * 3.14159265358979323846264338327950288L * fd / rate;
    std::complex<long double> numerator = 0.0L;
    std::complex<long double> denominator = 0.0L;
    for (int k = 0; k <= ToneNetwork::order; ++k)
    {
        const auto delay = std::polar (1.0L, -omega * k);
        numerator += (long double) b[k] * delay;
        denominator += (long double) a[k] * delay;
    }
    return (double) (20.0L * std::log10 (std::abs (numerator) / std::abs (denominator)));
}

inline ToneNetwork preparedNetwork (double rate)
{
    ToneNetwork network;
    network.prepare (rate);
    return network;
}
