#pragma once

// The noise gate of two channels at once, with each channel in one lane of
// the vector registers, on processors with AVX2 and FMA. It gives the bits of
// NoiseGate::processSample preceded by the key's high-pass filter.
//
// The attack coefficient exp(-1 / (tA fs 0.001)) comes from a polynomial in
// double precision whose error bound is known; only when that bound leaves the
// rounding to float in doubt (a result within the bound of a point halfway
// between two floats) is the coefficient computed with std::exp instead, so
// the float is always the one the double exp gives.
//
// The data below is plain, without member functions: the vector code lives in
// a file compiled for AVX2 and FMA and must not emit inline code shared with
// the rest.

// Everything the kernel reads and writes for one channel.
struct GateLane
{
    // Constants of the block.
    double fs;            // the gate's rate
    double msScale;       // fs * 0.001
    double releaseDouble; // B
    float release;        // B
    float oneMinusRelease;
    float c, oneMinusC;
    float twiceT1; // 2 T1
    float threshold, hold;
    float sideG, sideGPlusOne; // key high-pass coefficient and 1 + coefficient
    int toleranceUlps;         // error bound of the polynomial, in units of 2^-53

    // State.
    float sideS;
    float pk, ms, env, gain;
    float attack; // A of the last sample
    float run;    // samples since the gain last changed direction, saturating at 2^24
    bool closing; // direction of the last sample
};

// Whether this processor can run the kernel.
bool gateKernelSupported () noexcept;

// Error bound of the polynomial for a gate at rate fs, in units of 2^-53, or
// -1 when the kernel cannot serve that rate.
int gateKernelToleranceUlps (double fs) noexcept;

// The exact attack coefficient: exp in double precision stored as float.
float gateReferenceCoefficient (float attackMs, double fs) noexcept;

// Gates n samples (a multiple of 4) of both lanes in place; keys are the
// unfiltered key inputs.
void runGateKernel (GateLane (&lanes)[2], const float* const* keys, float* const* samples, int n) noexcept;

// The kernel's attack coefficients for n attack times (a multiple of 8) of
// lane 0's rate, as the kernel computes them.
void gateKernelCoefficients (const GateLane& lane, const float* attackMs, float* coefficients, int n) noexcept;
