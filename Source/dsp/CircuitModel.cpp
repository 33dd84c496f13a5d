/*
 * Runs audio through a chain of ten one-pole stages, gain and inversion steps, a rail clamp, a
 * lookup-table clipper, a fifth-order tone filter and an output smoother. The stage corners come
 * from the resistor and capacitor pairs of one of four circuits. prepare sets the rate, the fixed
 * stages, the clipper table and the output ramps, then applies the circuit; setControls turns the
 * five knob positions into gains, a corner and tone targets. processSample is the per-sample
 * reference path. processChannels runs one or two channels together in an SSE2 kernel when every
 * model allows it, and falls back to processSample otherwise.
 */
#include "dsp/CircuitModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
// When this is 0, canRunKernel is always false, so processChannels always returns through its
// scalar path before reaching the kernel.
#define SCORCHBOX_CIRCUIT_SSE2 1
#else
#define SCORCHBOX_CIRCUIT_SSE2 0
#endif

namespace
{
// Unit multipliers, so the table reads in nanofarads, picofarads, kilohms and megohms: 10 * n_ is
// 1e-8 farads.
constexpr double n_ = 1e-9, p_ = 1e-12, k_ = 1e3, M_ = 1e6;

// Columns of the component table: Default, Bright, Hi Gain, Modern.
const CircuitComponents circuitTable[CircuitModel::numCircuits] = {
    { 10 * n_, 1 * M_, 100 * n_, 3.3 * k_, 100 * k_, 100 * p_, 100 * n_, 10 * k_, 680 * k_, 330 * p_, 220 * n_, 1 * k_,
      220 * p_, 22 * k_, DiodeModel::A },
    { 10 * n_, 1 * M_, 100 * n_, 3.3 * k_, 100 * k_, 100 * p_, 100 * n_, 10 * k_, 680 * k_, 100 * p_, 220 * n_, 1 * k_,
      220 * p_, 22 * k_, DiodeModel::A },
    { 10 * n_, 1 * M_, 100 * n_, 3.3 * k_, 250 * k_, 100 * p_, 100 * n_, 4.7 * k_, 680 * k_, 330 * p_, 220 * n_, 1 * k_,
      220 * p_, 22 * k_, DiodeModel::B },
    { 10 * n_, 1 * M_, 47 * n_, 4.7 * k_, 250 * k_, 100 * p_, 100 * n_, 10 * k_, 680 * k_, 330 * p_, 220 * n_, 1 * k_,
      220 * p_, 22 * k_, DiodeModel::A },
};

// Indexed like circuitTable, one name per row.
const char* const circuitNames[CircuitModel::numCircuits] = { "Default", "Bright", "Hi Gain", "Modern" };

// Corner frequency of an RC pair: for r = 1e6 and c = 1e-8, 1 / (2π · 0.01) ≈ 15.9 Hz.
double rcCutoff (double r, double c) noexcept
{
    return 1.0 / (2.0 * scorchdsp::pi * r * c);
}

// Each tone smoother steps as s = 0.993 s + target · 0.007, with the 0.007 already folded into
// tB..tV. Its fixed point is s = target, and it covers about 0.7 % of the remaining distance per
// sample.
constexpr double toneSmoothing = 0.993;
constexpr double toneTargetScale = 1.0 - 0.993; // 0.007000000000000006
} // namespace

// Out-of-range indices are clamped rather than rejected: -3 reads row 0 and 7 reads row 3.
const CircuitComponents& CircuitModel::getComponents (int circuitIndex) noexcept
{
    return circuitTable[circuitIndex < 0 ? 0 : (circuitIndex >= numCircuits ? numCircuits - 1 : circuitIndex)];
}

const char* CircuitModel::getCircuitName (int circuitIndex) noexcept
{
    return circuitNames[circuitIndex < 0 ? 0 : (circuitIndex >= numCircuits ? numCircuits - 1 : circuitIndex)];
}

// Starts on the first circuit's parts; prepare then sets the rate, stage coefficients and clipper
// table that processing reads.
CircuitModel::CircuitModel () : components (circuitTable[0]) {}

// No range check here: setCircuitType only calls it for 0..numCircuits-1, and prepare passes 0.
void CircuitModel::loadComponents (int circuitIndex) noexcept
{
    components = circuitTable[circuitIndex];
    nameIndex = circuitIndex;
}

// Stages 3 and 6 stay at 19 kHz whatever the circuit, so each circuit change has to call this
// again after the rate is known.
void CircuitModel::setFixedLowPasses () noexcept
{
    stage (3).c = scorchdsp::stageCoefficient (19000.0, rate);
    stage (6).c = scorchdsp::stageCoefficient (19000.0, rate);
}

// Only the part-dependent corners are set here; stage 4 follows the gain knob in setControls, and
// stage 9 is fixed at 5 Hz in prepare.
void CircuitModel::setComponentStages () noexcept
{
    const auto& k = components;
    stage (1).c = scorchdsp::stageCoefficient (rcCutoff (k.Rin, k.Cin), rate);
    stage (2).c = scorchdsp::stageCoefficient (rcCutoff (k.Rg, k.Cg), rate);
    stage (5).c = scorchdsp::stageCoefficient (rcCutoff (k.R2, k.C2), rate);
    stage (7).c = scorchdsp::stageCoefficient (rcCutoff (k.Rf2, k.Cf2), rate);
    stage (8).c = scorchdsp::stageCoefficient (rcCutoff (k.R3, k.C3), rate);
    stage (10).c = scorchdsp::stageCoefficient (rcCutoff (k.R4, k.C4), rate);
}

// A table from the bank that matches both the rate and the positive diode is used as is. Otherwise
// the model's own table is rebuilt with the clipperG that prepare last computed.
void CircuitModel::selectClipperTable () noexcept
{
    if (tableBank != nullptr)
        if (const auto* prepared = tableBank->find (rate, components.positiveDiode))
        {
            activeTable = prepared;
            return;
        }

    // The in-place rebuild on the audio thread, keeping the G of the last prepare.
    ownTable.setDiodes (components.positiveDiode, DiodeModel::N);
    ownTable.setCoefficient (clipperG);
    ownTable.build ();
    activeTable = &ownTable;
}

// The order matters: clipperG must exist before selectClipperTable, whose fallback rebuild uses
// it. Circuit 0 is loaded and its stages are set first, so the model is complete even if
// circuitIndex is out of range and setCircuitType loads nothing.
void CircuitModel::prepare (double processingRate, int circuitIndex) noexcept
{
    rate = processingRate;
    // Only the tone network sees the clamped rate; 384000 reaches it as 192000, while every stage
    // coefficient uses the full rate.
    f = rate < 1.0 ? 1.0 : (rate > 192000.0 ? 192000.0 : rate);
    loadComponents (0);
    tone.prepare (f);
    sB = sM = sT = sV = 0.0;
    history.fill (0.0);
    setFixedLowPasses ();
    clipperG = DiodeTable::prewarpedCoefficient (rate);
    selectClipperTable ();
    stage (9).c = scorchdsp::stageCoefficient (5.0, rate);
    s1Factor = 1.0;
    // A 10 ms time constant for the output ramp: at 48000 Hz, exp(-2π / 480) ≈ 0.987.
    outA = std::exp (-2.0f * scorchdsp::piF / ((float) rate * 0.01f));
    outOneMinusA = 1.0f - outA;
    outCurrent = 0.0f;
    outTarget = 1.0f;
    setComponentStages ();
    setCircuitType (circuitIndex);
    startFade ();
}

// The rails are float constants widened to double, so canRunKernel's exact-float check holds. G2
// is reset from the fixed resistors alone until the next setControls adds the pot. For an
// out-of-range k the parts stay as they were, but circuitType still records k.
void CircuitModel::setCircuitType (int k) noexcept
{
    if (k >= 0 && k < numCircuits)
    {
        loadComponents (k);
        railHigh = (double) 7.65f;
        railLow = (double) -7.47f;
        G2 = (double) (float) (-components.Rf2 / components.R2);
        s1Factor = 1.0;
        outTarget = 1.0f;
        setFixedLowPasses ();
        selectClipperTable ();
        setComponentStages ();
    }
    circuitType = k;
}

// Gain g scales the pot between the two gain stages: G1 = 1 + g·Rpot/Rg rises with g, and G2 =
// -Rf2 / ((1-g)·Rpot + R2) grows as the pot's share in its denominator falls. Both are rounded
// through float as processSample expects.
void CircuitModel::setControls (float g, float b, float m, float t, float v) noexcept
{
    const auto& k = components;

    const float gainTimesPot = (float) ((double) g * k.Rpot);
    G1 = (double) (1.0f + gainTimesPot / (float) k.Rg);

    const double denominator = (1.0 - (double) g) * k.Rpot + k.R2;
    G2 = (double) (-(float) k.Rf2 / (float) denominator);

    // The 0.00001 ohms keeps the denominator non-zero at g = 0, where this corner becomes very
    // high instead of infinite.
    const double fc4 = 1.0 / (((double) g * k.Rpot + 0.00001) * k.Cf * 2.0 * scorchdsp::pi);
    stage (4).c = scorchdsp::stageCoefficient (fc4, rate);

    // A log taper from 0 to 1: b = 0 gives 0, b = 0.5 gives 9 · 0.0125 - 0.0125 = 0.1, and b = 1
    // gives 1.0.
    const float bassTaper = std::pow (81.0f, b) * 0.0125f - 0.0125f;
    const float middleTaper = std::pow (81.0f, m) * 0.0125f - 0.0125f;

    // Targets are stored pre-multiplied by 1 - 0.993 so that each smoother step is one multiply
    // and one add. Bass, treble and volume are inverted (1 - position) and middle is not.
    tB = (1.0 - (double) bassTaper) * toneTargetScale;
    tM = (double) middleTaper * toneTargetScale;
    tT = (1.0 - (double) t) * toneTargetScale;
    tV = (1.0 - (double) v) * toneTargetScale;
}

// A fade of 10 ms: at 48000 Hz, 480 samples, each adding 1/480.
void CircuitModel::startFade () noexcept
{
    fadeLength = (int) std::lround (rate * 10.0 * 0.001);
    fadeStep = 1.0f / (float) fadeLength;
    fadeCounter = 0;
    fadeActive = true;
}

// The scalar path for one sample: input gain, two high-pass stages with their gains, the rails,
// the filter chain, the clipper table, the 5 Hz high-pass, the tone filter with coefficients for
// this sample, a final low-pass, the output ramp and the fade.
float CircuitModel::processSample (float x, float inputGain, float outputGain) noexcept
{
    float y = x * inputGain;

    y = (float) ((double) stage (1).highPass (y) * s1Factor);
    y = (float) ((double) stage (2).highPass (y) * G1);

    // Op-amp rails; written so that a NaN lands on a rail instead of passing.
    y = (double) y > railLow ? ((double) y < railHigh ? y : (float) railHigh) : (float) railLow;

    y = stage (3).lowPass (y);
    y = stage (4).lowPass (y);
    y = (float) ((double) stage (5).highPass (y) * G2);
    y = stage (6).lowPass (y);
    y = stage (7).invertingLowPass (y);
    y = stage (8).highPass (y);

    // Keeps the table input within ±10; a NaN fails y > -10 and becomes -10.
    y = y > -10.0f ? (y < 10.0f ? y : 10.0f) : -10.0f;
    y = activeTable->read (y);

    y = stage (9).highPass (y);

    // The smoothers advance once per sample before the coefficients are computed, so the first
    // sample after setControls already moves toward the new targets.
    sB = toneSmoothing * sB + tB;
    sM = toneSmoothing * sM + tM;
    sT = toneSmoothing * sT + tT;
    sV = toneSmoothing * sV + tV;

    double a[ToneNetwork::order + 1], b[ToneNetwork::order + 1];
    tone.computeCoefficients (sB, sM, sT, sV, a, b);

    auto& w = history;
    // Direct form II: w[0] takes the input minus the feedback of the five past values, the output
    // sums the b taps over w[0..5], and both terms are divided by a[0]. The shift afterwards ages
    // the history by one sample.
    w[0] = (double) y - (a[1] * w[1] + a[2] * w[2] + a[3] * w[3] + a[4] * w[4] + a[5] * w[5]) / a[0];
    const double toneOut = (b[0] * w[0] + b[1] * w[1] + b[2] * w[2] + b[3] * w[3] + b[4] * w[4] + b[5] * w[5]) / a[0];
    w[5] = w[4];
    w[4] = w[3];
    w[3] = w[2];
    w[2] = w[1];
    w[1] = w[0];

    y = stage (10).lowPass ((float) toneOut);

    outCurrent = outCurrent * outA + outTarget * outOneMinusA;

    return (y * outCurrent * nextFade ()) * outputGain;
}

// A single-channel call through processChannels, which can take the kernel with one lane in use.
void CircuitModel::process (float* samples, int n, float inputGain, float outputGain) noexcept
{
    CircuitModel* self = this;
    processChannels (&self, &samples, 1, n, inputGain, outputGain);
}

// When this holds for two stereo models, the second one's smoothing steps would give bit-identical
// results. The kernel then computes the coefficients once and shares them.
bool CircuitModel::toneControlsInStep (const CircuitModel& a, const CircuitModel& b) noexcept
{
    // Bit for bit: the same positions, targets and inner constants give the
    // same coefficients at every sample.
    const double first[8] = { a.sB, a.sM, a.sT, a.sV, a.tB, a.tM, a.tT, a.tV };
    const double second[8] = { b.sB, b.sM, b.sT, b.sV, b.tB, b.tM, b.tT, b.tV };
    return std::memcmp (first, second, sizeof first) == 0 &&
           std::memcmp (a.tone.getConstants (), b.tone.getConstants (),
                        sizeof (double) * (size_t) tone_network_polynomials::numConstants) == 0;
}

// Advances the four control smoothers over n samples (step 10 of
// processSample) and evaluates the tone coefficients of every sample.
void CircuitModel::computeToneCoefficients (int n) noexcept
{
    // Rows 0..order of scratch.coefficients hold a[0..5] and rows order+1.. hold b[0..5], each
    // with one value per sample of the run; n must not exceed the scratch length.
    const double* k = tone.getConstants ();
    auto& out = scratch.coefficients;

    // Settled controls: when one more smoothing step leaves all four positions
    // exactly as they are, every sample of the run has these positions, so
    // the coefficients of one sample are those of all.
    const double next[4] = { toneSmoothing * sB + tB, toneSmoothing * sM + tM, toneSmoothing * sT + tT,
                             toneSmoothing * sV + tV };
    const double now[4] = { sB, sM, sT, sV };
    // Compared by bits, not with ==. Positions that still creep by one ulp take the per-sample
    // branch, and the smoothers are left untouched here because a step would not change them.
    if (std::memcmp (next, now, sizeof now) == 0)
    {
        double a[ToneNetwork::order + 1], bb[ToneNetwork::order + 1];
        tone_network_polynomials::evaluateCoefficients (k, sB, sM, sT, sV, a, bb);
        for (int j = 0; j <= ToneNetwork::order; ++j)
        {
            std::fill (out[j], out[j] + n, a[j]);
            std::fill (out[ToneNetwork::order + 1 + j], out[ToneNetwork::order + 1 + j] + n, bb[j]);
        }
        return;
    }

    auto& controls = scratch.controls;
    double b = sB, m = sM, t = sT, v = sV;
    // The positions after each sample's step are stored first, so the evaluation loop below reads
    // them without a dependency from one sample to the next.
    for (int i = 0; i < n; ++i)
    {
        b = toneSmoothing * b + tB;
        m = toneSmoothing * m + tM;
        t = toneSmoothing * t + tT;
        v = toneSmoothing * v + tV;
        controls[0][i] = b;
        controls[1][i] = m;
        controls[2][i] = t;
        controls[3][i] = v;
    }
    // The positions after the last sample of the run, as n calls of processSample would leave
    // them.
    sB = b;
    sM = m;
    sT = t;
    sV = v;

    // Independent samples: the compiler may evaluate several at once, each
    // with the same operations in the same order.
    for (int i = 0; i < n; ++i)
    {
        double a[ToneNetwork::order + 1], bb[ToneNetwork::order + 1];
        tone_network_polynomials::evaluateCoefficients (k, controls[0][i], controls[1][i], controls[2][i],
                                                        controls[3][i], a, bb);
        for (int j = 0; j <= ToneNetwork::order; ++j)
        {
            out[j][i] = a[j];
            out[ToneNetwork::order + 1 + j][i] = bb[j];
        }
    }
}

// The fade factor of n samples, advancing the fade.
void CircuitModel::fillFade (int n) noexcept
{
    // Each call of nextFade moves the fade on, so calling this twice on one model advances it
    // twice.
    for (int i = 0; i < n; ++i)
    {
        scratch.fade[i] = nextFade ();
    }
}

// The rail clamp compares in single precision, which equals the comparison
// in double as long as both rails are floats (they always are).
bool CircuitModel::canRunKernel () const noexcept
{
    // railLow < railHigh is required because clampBetween equals the scalar clamp only for lo <
    // hi. railHigh = (double) 7.65f passes the exact-float test, while a double 7.65 would round
    // in float, fail it and send the model to the scalar path.
    return SCORCHBOX_CIRCUIT_SSE2 && activeTable != nullptr && (double) (float) railLow == railLow &&
           (double) (float) railHigh == railHigh && (float) railLow < (float) railHigh;
}

#if SCORCHBOX_CIRCUIT_SSE2
namespace
{
// A float per channel in lanes 0 and 1, repeated in lanes 2 and 3 so that the
// unused lanes compute the same finite values.
inline __m128 lanes (float channel0, float channel1) noexcept
{
    return _mm_setr_ps (channel0, channel1, channel0, channel1);
}

inline __m128 repeatLow (__m128 v) noexcept
{
    // After a double-to-float conversion only lanes 0 and 1 carry values; this copies them into
    // lanes 2 and 3 to keep the layout that lanes builds.
    return _mm_movelh_ps (v, v);
}

// (float) ((double) y * factor) per channel.
inline __m128 scaleInDouble (__m128 y, __m128d factor) noexcept
{
    return repeatLow (_mm_cvtpd_ps (_mm_mul_pd (_mm_cvtps_pd (y), factor)));
}

// The one-pole stage of OnePole: lp = (c u + s) / (c + 1), s = 2 lp - s.
inline __m128 lowPass (__m128 u, __m128 c, __m128 cPlusOne, __m128& s) noexcept
{
    // The same update in both lanes: with c = 1 and s = 0, an input u = 1 gives lp = 0.5 and
    // leaves s = 1.
    const __m128 lp = _mm_div_ps (_mm_add_ps (_mm_mul_ps (c, u), s), cPlusOne);
    s = _mm_sub_ps (_mm_mul_ps (_mm_set1_ps (2.0f), lp), s);
    return lp;
}

inline __m128 highPass (__m128 u, __m128 c, __m128 cPlusOne, __m128& s) noexcept
{
    return _mm_sub_ps (u, lowPass (u, c, cPlusOne, s));
}

inline __m128 invertingLowPass (__m128 u, __m128 c, __m128 cPlusOne, __m128& s) noexcept
{
    const __m128 y = _mm_div_ps (_mm_sub_ps (s, _mm_mul_ps (c, u)), cPlusOne);
    s = _mm_sub_ps (_mm_mul_ps (_mm_set1_ps (2.0f), y), s);
    return y;
}

// y > lo ? (y < hi ? y : hi) : lo, NaN included (it lands on lo), for lo < hi.
inline __m128 clampBetween (__m128 y, __m128 lo, __m128 hi) noexcept
{
    // _mm_max_ps returns its second operand when either one is NaN, so a NaN becomes lo before the
    // min, as in the scalar comparison chain.
    return _mm_min_ps (_mm_max_ps (y, lo), hi);
}
} // namespace
#endif

void CircuitModel::processChannels (CircuitModel* const* models, float* const* channels, int numChannels, int n,
                                    float inputGain, float outputGain) noexcept
{
    // Nothing to do on zero samples or zero channels; the model state is left unchanged.
    if (n <= 0 || numChannels <= 0)
        return;

    // The kernel has two lanes, so three or more channels, or any model that fails canRunKernel,
    // take the scalar path for all channels.
    bool kernel = numChannels <= 2;
    for (int c = 0; c < numChannels && kernel; ++c)
        kernel = models[c]->canRunKernel ();

    if (!kernel)
    {
        // Each model runs its whole channel before the next one starts; the models share no state.
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                channels[c][i] = models[c]->processSample (channels[c][i], inputGain, outputGain);
        return;
    }

#if SCORCHBOX_CIRCUIT_SSE2
    // Lane c holds channel c; a single channel fills both lanes with the same
    // model and stores lane 0 only.
    CircuitModel& m0 = *models[0];
    // With one channel, m1 is m0 and out1 is out0, so each per-model step below must run once
    // only; that is what the stereo checks guard.
    CircuitModel& m1 = *models[numChannels - 1];
    const bool stereo = numChannels == 2;
    // Mono always shares its coefficients because both lanes hold the same model.
    const bool sharedTone = !stereo || toneControlsInStep (m0, m1);
    const auto stageLanes = [&] (int number) { return lanes (m0.stage (number).c, m1.stage (number).c); };
    const auto stateLanes = [&] (int number) { return lanes (m0.stage (number).s, m1.stage (number).s); };

    // The loops over the lane arrays are unrolled, so that the arrays can
    // live in registers instead of memory.
    __m128 c[numStages], cPlusOne[numStages], s[numStages];
#pragma GCC unroll 16
    // Array index k holds stage k + 1, so c[9] is stage 10.
    for (int k = 0; k < numStages; ++k)
    {
        c[k] = stageLanes (k + 1);
        cPlusOne[k] = _mm_add_ps (c[k], _mm_set1_ps (1.0f));
        s[k] = stateLanes (k + 1);
    }

    const __m128d s1Factor = _mm_setr_pd (m0.s1Factor, m1.s1Factor);
    const __m128d G1 = _mm_setr_pd (m0.G1, m1.G1);
    const __m128d G2 = _mm_setr_pd (m0.G2, m1.G2);
    const __m128 railLow = lanes ((float) m0.railLow, (float) m1.railLow);
    const __m128 railHigh = lanes ((float) m0.railHigh, (float) m1.railHigh);
    const __m128 tableLow = _mm_set1_ps (-10.0f), tableHigh = _mm_set1_ps (10.0f);
    // Per-lane scale, so the two channels may use tables of different sizes.
    const __m128 tableScale = lanes ((float) (m0.activeTable->size () - 1), (float) (m1.activeTable->size () - 1));
    const float* entries0 = m0.activeTable->paddedEntries ();
    const float* entries1 = m1.activeTable->paddedEntries ();
    const __m128 inGain = _mm_set1_ps (inputGain), outGain = _mm_set1_ps (outputGain);
    const __m128 outA = lanes (m0.outA, m1.outA), outOneMinusA = lanes (m0.outOneMinusA, m1.outOneMinusA);
    const __m128 outTarget = lanes (m0.outTarget, m1.outTarget);
    __m128 outCurrent = lanes (m0.outCurrent, m1.outCurrent);

    __m128d w[ToneNetwork::order + 1];
#pragma GCC unroll 16
    for (int k = 0; k <= ToneNetwork::order; ++k)
        w[k] = _mm_setr_pd (m0.history[(size_t) k], m1.history[(size_t) k]);

    float* out0 = channels[0];
    float* out1 = channels[numChannels - 1];

    // Runs of at most Scratch::chunk samples. For each run, the coefficients and fade factors are
    // filled first, then the sample loop reads them.
    for (int start = 0; start < n; start += Scratch::chunk)
    {
        const int count = std::min (Scratch::chunk, n - start);

        // Tone coefficients of every sample of the run, per channel or shared.
        m0.computeToneCoefficients (count);
        if (!sharedTone)
            m1.computeToneCoefficients (count);
        else if (stereo)
        {
            // The same steps on the same values: the second model's positions.
            m1.sB = m0.sB;
            m1.sM = m0.sM;
            m1.sT = m0.sT;
            m1.sV = m0.sV;
        }
        const auto& coefficients0 = m0.scratch.coefficients;
        const auto& coefficients1 = sharedTone ? m0.scratch.coefficients : m1.scratch.coefficients;

        // Fade factors of the run.
        m0.fillFade (count);
        // In mono, m1 is m0, and a second fillFade would advance the same fade a second time.
        if (stereo)
            m1.fillFade (count);
        const float* fade0 = m0.scratch.fade;
        const float* fade1 = m1.scratch.fade;

        float* x0 = out0 + start;
        float* x1 = out1 + start;
        for (int i = 0; i < count; ++i)
        {
            const __m128 x = lanes (x0[i], x1[i]);
            __m128 y = _mm_mul_ps (x, inGain);

            y = scaleInDouble (highPass (y, c[0], cPlusOne[0], s[0]), s1Factor);
            y = scaleInDouble (highPass (y, c[1], cPlusOne[1], s[1]), G1);
            y = clampBetween (y, railLow, railHigh);

            y = lowPass (y, c[2], cPlusOne[2], s[2]);
            y = lowPass (y, c[3], cPlusOne[3], s[3]);
            y = scaleInDouble (highPass (y, c[4], cPlusOne[4], s[4]), G2);
            y = lowPass (y, c[5], cPlusOne[5], s[5]);
            y = invertingLowPass (y, c[6], cPlusOne[6], s[6]);
            y = highPass (y, c[7], cPlusOne[7], s[7]);

            // The clipper table: clamped, so 0 <= i0 <= size - 1, and the
            // entry after the last one is the padding 0.
            y = clampBetween (y, tableLow, tableHigh);
            // Maps -10..10 onto 0..size-1. For a 101-entry table, y = 0.35 gives p = 10.35 · 100 /
            // 20 = 51.75, so i0 = 51 and t = 0.75, and the result is 0.25·e[51] + 0.75·e[52]. At y
            // = 10, t = 0, so the padding entry carries no weight.
            const __m128 p = _mm_div_ps (_mm_mul_ps (_mm_add_ps (y, tableHigh), tableScale), _mm_set1_ps (20.0f));
            const __m128i i0 = _mm_cvttps_epi32 (p);
            const __m128 t = _mm_sub_ps (p, _mm_cvtepi32_ps (i0));
            const int index0 = _mm_cvtsi128_si32 (i0);
            const int index1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (i0, 1));
            const __m128 e0 = lanes (entries0[index0], entries1[index1]);
            const __m128 e1 = lanes (entries0[index0 + 1], entries1[index1 + 1]);
            y = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (_mm_set1_ps (1.0f), t), e0), _mm_mul_ps (t, e1));

            y = highPass (y, c[8], cPlusOne[8], s[8]);

            // The tone and volume network, in double.
            const auto coefficient = [&coefficients0, &coefficients1, i] (int j)
            { return _mm_loadh_pd (_mm_load_sd (&coefficients0[j][i]), &coefficients1[j][i]); };
            // Index j reads a[j] for j = 0..5 and b[j - 6] for j = 6..11, with channel 0's row in
            // the low lane and channel 1's row in the high lane.
            const __m128d a0 = coefficient (0);
            __m128d feedback = _mm_mul_pd (coefficient (1), w[1]);
            feedback = _mm_add_pd (feedback, _mm_mul_pd (coefficient (2), w[2]));
            feedback = _mm_add_pd (feedback, _mm_mul_pd (coefficient (3), w[3]));
            feedback = _mm_add_pd (feedback, _mm_mul_pd (coefficient (4), w[4]));
            feedback = _mm_add_pd (feedback, _mm_mul_pd (coefficient (5), w[5]));
            // The same direct-form-II step as processSample, for both channels at once in double.
            w[0] = _mm_sub_pd (_mm_cvtps_pd (y), _mm_div_pd (feedback, a0));
            __m128d toneOut = _mm_mul_pd (coefficient (6), w[0]);
#pragma GCC unroll 16
            for (int j = 1; j <= ToneNetwork::order; ++j)
                toneOut = _mm_add_pd (toneOut, _mm_mul_pd (coefficient (6 + j), w[j]));
            toneOut = _mm_div_pd (toneOut, a0);
            w[5] = w[4];
            w[4] = w[3];
            w[3] = w[2];
            w[2] = w[1];
            w[1] = w[0];

            y = lowPass (repeatLow (_mm_cvtpd_ps (toneOut)), c[9], cPlusOne[9], s[9]);

            outCurrent = _mm_add_ps (_mm_mul_ps (outCurrent, outA), _mm_mul_ps (outTarget, outOneMinusA));
            const __m128 fade = lanes (fade0[i], fade1[i]);
            y = _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (y, outCurrent), fade), outGain);

            // Lane 0 goes to channel 0; lane 1 is written only in stereo, because in mono x1 is
            // x0.
            _mm_store_ss (x0 + i, y);
            if (stereo)
                _mm_store_ss (x1 + i, _mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
        }
    }

    // The states back into the models.
    alignas (16) float values[4];
#pragma GCC unroll 16
    // The filter, ramp and tone histories go back into the models, so a following call of either
    // path continues from them. In mono only lane 0 is kept.
    for (int k = 0; k < numStages; ++k)
    {
        _mm_store_ps (values, s[k]);
        m0.stage (k + 1).s = values[0];
        if (stereo)
            m1.stage (k + 1).s = values[1];
    }
    _mm_store_ps (values, outCurrent);
    m0.outCurrent = values[0];
    if (stereo)
        m1.outCurrent = values[1];
#pragma GCC unroll 16
    for (int k = 0; k <= ToneNetwork::order; ++k)
    {
        alignas (16) double pair[2];
        _mm_store_pd (pair, w[k]);
        m0.history[(size_t) k] = pair[0];
        if (stereo)
            m1.history[(size_t) k] = pair[1];
    }
#endif
}
