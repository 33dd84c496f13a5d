#include "dsp/NoiseGate.h"

#include <cmath>

void NoiseGate::prepare (double sampleRate) noexcept
{
    fs = sampleRate;
    threshold = defaultThreshold;
    hold = (float) (3.0 * fs * 0.001);
    adaptive = true;
    c = (float) std::exp (-1.0 / (200.0 * fs * 0.001));
    T1 = 40.0f;
    T2 = 40.0f;
    attackMs = 10.0f;
    releaseMs = 100.0f;
    A = (float) std::exp (-1.0 / ((double) attackMs * fs * 0.001));
    B = (float) std::exp (-1.0 / ((double) releaseMs * fs * 0.001));
    equalBaseTimes = T1 == T2;
    minimumTimeRelease = coefficient (3.0f);
}
