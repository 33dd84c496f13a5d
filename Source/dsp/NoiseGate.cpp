#include "dsp/NoiseGate.h"

#include "dsp/GateKernel.h"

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
    toleranceUlps = gateKernelToleranceUlps (fs);
    // The vector code leaves out the 1e-13 of the squared crest factor, which
    // changes only factors below 2^-19; their attack time 2 T1 / cf2 must then
    // be long enough for A to round to 1 either way (x below 2^-25).
    const bool tinyFactorsGiveOne = 2.0 * T1 * 0x1p19 * fs * 0.001 > 0x1p25;
    vectorised = equalBaseTimes && tinyFactorsGiveOne && toleranceUlps >= 0 && gateKernelSupported ();
}

GateLane NoiseGate::toLane (const GateKeyFilter& filter) const noexcept
{
    GateLane lane{};
    lane.fs = fs;
    lane.msScale = fs * 0.001;
    lane.releaseDouble = (double) minimumTimeRelease;
    lane.release = minimumTimeRelease;
    lane.oneMinusRelease = 1.0f - minimumTimeRelease;
    lane.c = c;
    lane.oneMinusC = 1.0f - c;
    lane.twiceT1 = 2.0f * T1;
    lane.threshold = threshold;
    lane.hold = hold;
    lane.sideG = filter.g;
    lane.sideGPlusOne = filter.g + 1.0f;
    lane.toleranceUlps = toleranceUlps;
    lane.sideS = filter.s;
    lane.pk = pk;
    lane.ms = ms;
    lane.env = env;
    lane.gain = gain;
    lane.attack = A;
    // At most one counter is non-zero: the one of the last sample's direction.
    lane.closing = closeCounter > 0;
    lane.run = (float) std::max (closeCounter, openCounter);
    return lane;
}

void NoiseGate::fromLane (const GateLane& lane, GateKeyFilter& filter) noexcept
{
    filter.s = lane.sideS;
    pk = lane.pk;
    ms = lane.ms;
    env = lane.env;
    gain = previousGain = lane.gain;
    A = lane.attack;
    B = minimumTimeRelease;
    closeCounter = lane.closing ? (int) lane.run : 0;
    openCounter = lane.closing ? 0 : (int) lane.run;
}

void NoiseGate::processKeyed (NoiseGate* const* gates, GateKeyFilter* filters, const float* const* dry,
                              float* const* samples, int numChannels, int n) noexcept
{
    int done = 0;
    const bool vector = numChannels >= 1 && numChannels <= 2 && gates[0]->isAdaptive () && gates[0]->vectorised &&
                        (numChannels == 1 || (gates[1]->isAdaptive () && gates[1]->vectorised));
    if (vector && n >= 4)
    {
        const int count = n & ~3;
        if (numChannels == 2)
        {
            GateLane lanes[2] = { gates[0]->toLane (filters[0]), gates[1]->toLane (filters[1]) };
            runGateKernel (lanes, dry, samples, count);
            gates[0]->fromLane (lanes[0], filters[0]);
            gates[1]->fromLane (lanes[1], filters[1]);
        }
        else
        {
            // One channel: its copy runs in the second lane and is dropped.
            constexpr int run = 256;
            float spare[run] = {};
            for (int start = 0; start < count; start += run)
            {
                const int length = std::min (run, count - start);
                GateLane lanes[2] = { gates[0]->toLane (filters[0]), gates[0]->toLane (filters[0]) };
                const float* keys[2] = { dry[0] + start, dry[0] + start };
                float* outputs[2] = { samples[0] + start, spare };
                runGateKernel (lanes, keys, outputs, length);
                gates[0]->fromLane (lanes[0], filters[0]);
            }
        }
        done = count;
    }

    // The rest (all of it without the vector code): keys filtered a run at a
    // time, then the gate's own batched pass.
    constexpr int run = 64;
    float keys[run];
    for (int ch = 0; ch < numChannels; ++ch)
        for (int start = done; start < n; start += run)
        {
            const int length = std::min (run, n - start);
            for (int i = 0; i < length; ++i)
                keys[i] = filters[ch].process (dry[ch][start + i]);
            gates[ch]->process (keys, samples[ch] + start, length);
        }
}

float gateReferenceCoefficient (float attackMs, double fs) noexcept
{
    return (float) std::exp (-1.0 / ((double) attackMs * fs * 0.001));
}

int gateKernelToleranceUlps (double fs) noexcept
{
    // |x| <= 1 / (3 fs 0.001) since tA >= 3 ms; a little more for the rounding
    // of x. Below 0.1 the coefficients lie in [0.5, 1], where a float's
    // rounding depends on the low 29 bits of the double only.
    const double xMax = 1.001 / (3.0 * fs * 0.001);
    if (!(xMax <= 0.1))
        return -1;
    // Taylor remainder of degree 4, plus a margin of 64 units for the rounding
    // of the polynomial and of the double exp (each below 2 units).
    const double remainder = std::pow (xMax, 5.0) / 120.0;
    const double ulps = std::ceil (std::ldexp (remainder, 53)) + 64.0;
    return ulps < (double) (1 << 26) ? (int) ulps : -1;
}

bool gateKernelSupported () noexcept
{
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}
