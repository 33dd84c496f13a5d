/*
 * Tabulates one half of the diode clipper. For each input in [lo, hi), rising in equal steps,
 * Newton-Raphson solves the diode equation against a one-step trapezoidal filter whose state
 * carries over between entries. setDiode and setCoefficient come before build, and read
 * interpolates the finished entries.
 */
#include "dsp/DiodeTable.h"

#include "dsp/OnePole.h"

#include <cmath>

DiodeParameters getDiodeParameters (DiodeModel model) noexcept
{
    switch (model)
    {
        case DiodeModel::A:
            return { 9.3e-11, (double) 4.619f, (double) 0.0271f, 3700.0 };
        case DiodeModel::B:
            return { 2.95e-8, (double) 1.96f, (double) 0.0271f, 0.0735 };
        case DiodeModel::N:
            break;
    }
    // DiodeModel::N, and any value outside the enum, gets these parameters.
    return { 9.32e-11, (double) 3.6947f, (double) 0.0271f, 10.0 };
}

DiodeTable::DiodeTable (double lowInput, double highInput) : lo (lowInput), hi (highInput)
{
    const int n = lengthForRange (lo, hi);
    entries.assign ((size_t) n, 0.0f);
    steps.assign ((size_t) n, 0);
}

int DiodeTable::lengthForRange (double low, double high) noexcept
{
    return (int) ((std::fabs (low) + 1.0 + high) / 0.01);
}

double DiodeTable::prewarpedCoefficient (double rate) noexcept
{
    // Below 44.1 kHz, fd scales with the rate, so fd / rate stays at 0.43f and G is the same for
    // every such rate; from 44.1 kHz up, fd is fixed at 19 kHz.
    const double fd = rate < 44100.0 ? (double) 0.43f * rate : 19000.0;
    return std::tan ((double) scorchdsp::piF * fd / rate);
}

void DiodeTable::setDiode (DiodeModel model) noexcept
{
    setDiode (getDiodeParameters (model));
}

void DiodeTable::setDiode (const DiodeParameters& parameters) noexcept
{
    diode = parameters;
}

void DiodeTable::setCoefficient (double newG) noexcept
{
    G = newG;
    fG = G / (1.0 + G);
}

float DiodeTable::inputAt (int i) const noexcept
{
    const int n = size ();
    const float step = (float) (hi - lo) / (float) n;
    return (float) lo + step * (float) i;
}

void DiodeTable::build () noexcept
{
    // The filter state restarts at 0 on every build, so a rebuild with the same settings
    // reproduces the entries exactly.
    s = 0.0;
    const int n = size ();
    const double K = 2.0 * fG * diode.Rd * diode.Is;
    const double nVt = diode.n * diode.Vt;
    const double KoverNVt = K / nVt;
    const double tolerance = (double) 1e-5f;

    for (int i = 0; i < n; ++i)
    {
        const double vin = (double) inputAt (i);
        const double h = (vin - s) * fG + s;

        double v = 0.0;
        int stepCount = 0;
        bool converged = false;
        for (;;)
        {
            const double x = v / nVt;
            // Newton step on h - K sinh(v / nVt) - v = 0, whose derivative is -1 - (K / nVt)
            // cosh(v / nVt); each entry starts from v = 0.
            const double next = v - (h - K * std::sinh (x) - v) / (-1.0 - KoverNVt * std::cosh (x));
            const double change = std::fabs (next - v);
            v = next;
            ++stepCount;
            if (change < tolerance)
            {
                converged = true;
                break;
            }
            // The counter is compared with the limit, then incremented: at most 101 steps.
            if (iterationCounter >= iterationLimit)
                break;
            ++iterationCounter;
        }
        iterationCounter = 0;

        entries[(size_t) i] = (float) v;
        // A step count of at most 101 fits the 7-bit mask, leaving the top bit for the convergence
        // flag.
        steps[(size_t) i] = (std::uint8_t) ((unsigned) stepCount | (converged ? convergedBit : 0u));
        // The trapezoidal state update ties each entry to the one before, so entries must be
        // solved in rising order.
        s = 2.0 * v - s;
    }
}

float DiodeTable::read (float v) const noexcept
{
    const int n = size ();
    // Clamp, mapping NaN to the low end so the index below stays in range.
    const double x = v > lo ? (v < hi ? (double) v : hi) : lo;
    const float p = (float) ((x - lo) * (double) (n - 1) / (hi - lo));
    const int i0 = (int) p;
    const float t = p - (float) i0;
    const float e0 = i0 < n ? entries[(size_t) i0] : 0.0f;
    const float e1 = i0 + 1 < n ? entries[(size_t) i0 + 1] : 0.0f;
    return (1.0f - t) * e0 + t * e1;
}
