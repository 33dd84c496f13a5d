// Compiled with AVX2 and FMA enabled (Source/dsp/CMakeLists.txt): called only
// after gateKernelSupported () has said yes.
#include "dsp/GateKernel.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include <algorithm>
#include <cmath>

// The block is gated in chunks, each in four passes over small arrays: the key
// filter and crest-factor detector, the attack coefficients, the envelope and
// gain, and the gain applied to the samples. Each pass keeps its own state in
// registers; run together, their state did not fit and spilled.
//
// Two channels run side by side: sample j of a chunk is the pair [a_j b_j] in
// the two low lanes of a vector, stored as two neighbouring floats of an
// array. The upper lanes carry whatever the loads bring and are never used.

namespace
{
constexpr int chunk = 128; // samples per chunk, a multiple of 8

__m128 lanePair (float a, float b) noexcept
{
    return _mm_setr_ps (a, b, a, b);
}

__m128 lanePair (bool a, bool b) noexcept
{
    return _mm_castsi128_ps (_mm_setr_epi32 (a ? -1 : 0, b ? -1 : 0, a ? -1 : 0, b ? -1 : 0));
}

// Whether a comparison holds in both lanes.
bool inBothLanes (__m128 mask) noexcept
{
    return (_mm_movemask_ps (mask) & 3) == 3;
}

// One chunk's intermediate results, pair by pair. Each float array has room
// for the vector load of its last pair.
struct ChunkData
{
    alignas (32) float magnitude[2 * chunk + 4];  // |k|
    alignas (32) float ratio[2 * chunk + 4];      // pk / ms
    alignas (32) float attack[2 * chunk + 4];     // A
    alignas (32) double attackLessOne[2 * chunk]; // A - 1 in double
    alignas (32) float gain[2 * chunk + 4];
};

// The float coefficients exp(-1 / (tA fs 0.001)) of 8 attack times given as
// 4 pairs [t0 lane 0, t0 lane 1, t1 lane 0, ...].
struct CoefficientMaths
{
    CoefficientMaths (const GateLane& a, const GateLane& b) noexcept :
        minusRateInverse (_mm256_setr_pd (-1.0 / a.msScale, -1.0 / b.msScale, -1.0 / a.msScale, -1.0 / b.msScale)),
        twiceT1 (
            _mm256_setr_ps (a.twiceT1, b.twiceT1, a.twiceT1, b.twiceT1, a.twiceT1, b.twiceT1, a.twiceT1, b.twiceT1)),
        // Rounding to float is in doubt when the low 29 bits of the double
        // (those below float precision in [0.5, 1)) are within the tolerance
        // of 2^28, the point halfway between two floats. The low words of
        // two vectors of doubles are checked together, in lane order
        // [a b a b a b a b].
        offset (_mm256_setr_epi32 (a.toleranceUlps - (1 << 28), b.toleranceUlps - (1 << 28),
                                   a.toleranceUlps - (1 << 28), b.toleranceUlps - (1 << 28),
                                   a.toleranceUlps - (1 << 28), b.toleranceUlps - (1 << 28),
                                   a.toleranceUlps - (1 << 28), b.toleranceUlps - (1 << 28))),
        limit (_mm256_setr_epi32 (2 * a.toleranceUlps, 2 * b.toleranceUlps, 2 * a.toleranceUlps, 2 * b.toleranceUlps,
                                  2 * a.toleranceUlps, 2 * b.toleranceUlps, 2 * a.toleranceUlps, 2 * b.toleranceUlps)),
        fs{ a.fs, b.fs }
    {
    }

    // exp(x) for -0.1 <= x <= 0: Taylor polynomial of degree 4, whose error
    // stays below x^5 / 120.
    static __m256d exponential (__m256d x) noexcept
    {
        __m256d p = _mm256_fmadd_pd (x, _mm256_set1_pd (1.0 / 24.0), _mm256_set1_pd (1.0 / 6.0));
        p = _mm256_fmadd_pd (p, x, _mm256_set1_pd (0.5));
        p = _mm256_fmadd_pd (p, x, _mm256_set1_pd (1.0));
        return _mm256_fmadd_pd (p, x, _mm256_set1_pd (1.0));
    }

    bool inDoubt (__m256d p, __m256d q) const noexcept
    {
        const __m256i lowWords = _mm256_castps_si256 (
            _mm256_shuffle_ps (_mm256_castpd_ps (p), _mm256_castpd_ps (q), _MM_SHUFFLE (2, 0, 2, 0)));
        const __m256i low = _mm256_and_si256 (_mm256_add_epi32 (lowWords, offset), mask);
        const __m256i doubt = _mm256_cmpgt_epi32 (limit, low);
        return !_mm256_testz_si256 (doubt, doubt);
    }

    // tA = max(3, 2 T1 / cf2) in ms.
    __m256 attackTimes (__m256 cf2) const noexcept
    {
        return _mm256_max_ps (_mm256_div_ps (twiceT1, cf2), _mm256_set1_ps (3.0f));
    }

    // A for 8 attack times tA, and A - 1 in double for the envelope. Called
    // on a copy of the constants held in registers.
    __attribute__ ((always_inline)) void coefficients (__m256 tA, float* attack, double* attackLessOne) const noexcept
    {
        // -1 / (tA fs 0.001) as (-1 / (fs 0.001)) / tA: a few units of 2^-53
        // away from the reference's rounding, well inside the tolerance.
        const __m256d pLo =
            exponential (_mm256_div_pd (minusRateInverse, _mm256_cvtps_pd (_mm256_castps256_ps128 (tA))));
        const __m256d pHi =
            exponential (_mm256_div_pd (minusRateInverse, _mm256_cvtps_pd (_mm256_extractf128_ps (tA, 1))));
        __m128 lo = _mm256_cvtpd_ps (pLo);
        __m128 hi = _mm256_cvtpd_ps (pHi);
        if (__builtin_expect (inDoubt (pLo, pHi), 0))
        {
            exactCoefficients (tA, attack);
            lo = _mm_loadu_ps (attack);
            hi = _mm_loadu_ps (attack + 4);
        }
        else
            _mm256_storeu_ps (attack, _mm256_set_m128 (hi, lo));
        const __m256d one = _mm256_set1_pd (1.0);
        _mm256_storeu_pd (attackLessOne, _mm256_sub_pd (_mm256_cvtps_pd (lo), one));
        _mm256_storeu_pd (attackLessOne + 4, _mm256_sub_pd (_mm256_cvtps_pd (hi), one));
    }

    // The rare case: all 8 from the double exp.
    __attribute__ ((noinline)) void exactCoefficients (__m256 tA, float* attack) const noexcept
    {
        alignas (32) float t[8];
        _mm256_store_ps (t, tA);
        for (int i = 0; i < 8; ++i)
            attack[i] = gateReferenceCoefficient (t[i], fs[i & 1]);
    }

    const __m256d minusRateInverse;
    const __m256 twiceT1;
    const __m256i offset, limit;
    const __m256i mask = _mm256_set1_epi32 ((1 << 29) - 1);
    const double fs[2];
};

// The state of both lanes, carried from chunk to chunk.
struct State
{
    __m128 s, pk, ms; // key filter and detector
    __m128 env, gain;
    __m128 run;     // samples since the gain last changed direction
    __m128 closing; // direction of the last sample, as a mask
};

// The constants of both lanes.
struct Constants
{
    Constants (const GateLane& a, const GateLane& b) noexcept :
        g (lanePair (a.sideG, b.sideG)),
        gPlusOne (lanePair (a.sideGPlusOne, b.sideGPlusOne)),
        c (lanePair (a.c, b.c)),
        oneMinusC (lanePair (a.oneMinusC, b.oneMinusC)),
        maths (a, b),
        threshold (lanePair (a.threshold, b.threshold)),
        release (lanePair (a.release, b.release)),
        oneMinusRelease (lanePair (a.oneMinusRelease, b.oneMinusRelease)),
        releaseDouble (_mm_setr_pd (a.releaseDouble, b.releaseDouble)),
        wholeHold (lanePair (std::ceil (a.hold), std::ceil (b.hold)))
    {
    }

    const __m128 g, gPlusOne, c, oneMinusC;
    const CoefficientMaths maths;
    const __m128 threshold, release, oneMinusRelease;
    const __m128d releaseDouble;
    const __m128 wholeHold; // ceil(hold): the gain moves once run reaches it
};

// Adding 1e-13 in double and rounding back to float leaves a float of at
// least 2^-19 as it was (its half step is more than 1e-13).
// - The addition to ms is skipped for a chunk when ms >= 2^-17 at its start
//   in both lanes: ms decays by at most c per sample, and c^chunk > 1/4 at
//   every rate the kernel serves (above 3 kHz), so ms stays above 2^-19.
// - The addition to pk / ms is never made: it changes only ratios below
//   2^-19, which give tA > 80 2^19 ms, and there A rounds to exactly 1 either
//   way at every rate above 800 Hz.
bool meanIsLarge (const State& state) noexcept
{
    return inBothLanes (_mm_cmpge_ps (state.ms, _mm_set1_ps (0x1p-17f)));
}

// Pass 1: the key's high-pass filter and the crest-factor detector.
template <bool TinyTerms>
void detect (const Constants& constants, State& state, const float* keyA, const float* keyB, ChunkData& data,
             int n) noexcept
{
    const __m128 g = constants.g, gPlusOne = constants.gPlusOne, c = constants.c, oneMinusC = constants.oneMinusC;
    const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 s = state.s, pk = state.pk, ms = state.ms;

    const auto step = [&](__m128 key, float* magnitude, float* ratio) __attribute__ ((always_inline))
    {
        const __m128 lp = _mm_div_ps (_mm_add_ps (_mm_mul_ps (g, key), s), gPlusOne);
        s = _mm_sub_ps (_mm_add_ps (lp, lp), s);
        const __m128 k = _mm_sub_ps (key, lp);
        _mm_storel_pi (reinterpret_cast<__m64*> (magnitude), _mm_and_ps (k, absMask));
        const __m128 k2 = _mm_mul_ps (k, k);
        const __m128 w = _mm_mul_ps (oneMinusC, k2);
        pk = _mm_max_ps (k2, _mm_add_ps (w, _mm_mul_ps (pk, c)));
        ms = _mm_add_ps (w, _mm_mul_ps (c, ms));
        if (TinyTerms)
            ms = _mm_cvtpd_ps (_mm_add_pd (_mm_cvtps_pd (ms), _mm_set1_pd (1e-13)));
        _mm_storel_pi (reinterpret_cast<__m64*> (ratio), _mm_div_ps (pk, ms));
    };

    const auto group = [&](int i) __attribute__ ((always_inline))
    {
        const __m128 keysA = _mm_loadu_ps (keyA + i), keysB = _mm_loadu_ps (keyB + i);
        const __m128 lo = _mm_unpacklo_ps (keysA, keysB), hi = _mm_unpackhi_ps (keysA, keysB);
        float* magnitude = data.magnitude + 2 * i;
        float* ratio = data.ratio + 2 * i;
        step (lo, magnitude, ratio);
        step (_mm_movehl_ps (lo, lo), magnitude + 2, ratio + 2);
        step (hi, magnitude + 4, ratio + 4);
        step (_mm_movehl_ps (hi, hi), magnitude + 6, ratio + 6);
    };
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        group (i);
        group (i + 4);
    }
    if (i < n)
        group (i);

    state.s = s;
    state.pk = pk;
    state.ms = ms;
}

// Pass 2: squared crest factors, attack times and coefficients, 4 pairs at a
// time.
void attackCoefficients (const CoefficientMaths& constants, ChunkData& data, int n) noexcept
{
    const CoefficientMaths maths = constants; // the stores below cannot reach a local copy
    for (int i = 0; i < 2 * n; i += 8)
        maths.coefficients (maths.attackTimes (_mm256_load_ps (data.ratio + i)), data.attack + i,
                            data.attackLessOne + i);
}

// The hold as a countdown, H - 1/2 - run with H = ceil(hold): the gain moves
// once run >= hold, which is when the countdown turns negative, so its sign
// bit serves as the blend mask. A chunk starts it from the run, or past the
// hold from -1/2, which keeps it exact however long the run; if it ends where
// it would without a change of direction, the run is counted on from its old
// value.
struct HoldCountdown
{
    HoldCountdown (const Constants& constants, __m128 run) noexcept :
        halfBelowHold (_mm_sub_ps (constants.wholeHold, _mm_set1_ps (0.5f))),
        start (_mm_max_ps (_mm_sub_ps (halfBelowHold, run), _mm_set1_ps (-0.5f)))
    {
    }

    __m128 restart () const noexcept { return _mm_sub_ps (halfBelowHold, _mm_set1_ps (1.0f)); }

    // The run after n samples that ended with this countdown.
    __m128 runAfter (__m128 countdown, __m128 run, int n) const noexcept
    {
        const __m128 length = _mm_set1_ps ((float) n);
        const __m128 unchanged = _mm_cmpeq_ps (countdown, _mm_sub_ps (start, length));
        return _mm_blendv_ps (_mm_sub_ps (halfBelowHold, countdown),
                              _mm_min_ps (_mm_add_ps (run, length), _mm_set1_ps (0x1p24f)), unchanged);
    }

    const __m128 halfBelowHold, start;
};

// Pass 3: envelope, target, hold and gain.
void gainSteps (const Constants& constants, State& state, ChunkData& data, int n) noexcept
{
    const __m128 threshold = constants.threshold, release = constants.release;
    const __m128 oneMinusRelease = constants.oneMinusRelease;
    const __m128d releaseDouble = constants.releaseDouble;
    const __m128 one = _mm_set1_ps (1.0f), zero = _mm_setzero_ps ();
    const HoldCountdown hold (constants, state.run);
    const __m128 restart = hold.restart ();
    __m128 env = state.env, gain = state.gain, closing = state.closing, countdown = hold.start;

    const auto step = [&](int i) __attribute__ ((always_inline))
    {
        // env = max(|k| - env, 0) (1 - A) + B env, with the rise written as
        // -min(env - |k|, 0) and 1 - A as -(A - 1): the products are the same.
        const __m128 fall = _mm_min_ps (zero, _mm_sub_ps (env, _mm_loadu_ps (data.magnitude + i)));
        env = _mm_cvtpd_ps (_mm_add_pd (_mm_mul_pd (_mm_cvtps_pd (fall), _mm_loadu_pd (data.attackLessOne + i)),
                                        _mm_mul_pd (releaseDouble, _mm_cvtps_pd (env))));
        const __m128 open = _mm_cmpnlt_ps (env, threshold);
        const __m128 nowClosing = _mm_cmplt_ps (_mm_and_ps (open, one), gain);
        countdown = _mm_blendv_ps (_mm_sub_ps (countdown, one), restart, _mm_xor_ps (nowClosing, closing));
        closing = nowClosing;
        const __m128 k = _mm_blendv_ps (release, _mm_loadu_ps (data.attack + i), closing);
        // While closing the target is 0; while opening it adds (1 - B) x target.
        const __m128 next = _mm_add_ps (_mm_mul_ps (k, gain), _mm_and_ps (open, oneMinusRelease));
        gain = _mm_blendv_ps (gain, next, countdown);
        _mm_storel_pi (reinterpret_cast<__m64*> (data.gain + i), gain);
    };
    for (int i = 0; i < 2 * n; i += 8)
    {
        step (i);
        step (i + 2);
        step (i + 4);
        step (i + 6);
    }

    state.env = env;
    state.gain = gain;
    state.closing = closing;
    state.run = hold.runAfter (countdown, state.run, n);
}

// Pass 4: the samples times their gains.
void applyGains (const ChunkData& data, float* xA, float* xB, int n) noexcept
{
    const __m256i byLane = _mm256_setr_epi32 (0, 2, 4, 6, 1, 3, 5, 7);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        // [a0 b0 a1 b1 ...] to [a0 a1 a2 a3 b0 b1 b2 b3], then the halves of
        // two such vectors joined per channel.
        const __m256 first = _mm256_permutevar8x32_ps (_mm256_load_ps (data.gain + 2 * i), byLane);
        const __m256 second = _mm256_permutevar8x32_ps (_mm256_load_ps (data.gain + 2 * i + 8), byLane);
        _mm256_storeu_ps (xA + i,
                          _mm256_mul_ps (_mm256_permute2f128_ps (first, second, 0x20), _mm256_loadu_ps (xA + i)));
        _mm256_storeu_ps (xB + i,
                          _mm256_mul_ps (_mm256_permute2f128_ps (first, second, 0x31), _mm256_loadu_ps (xB + i)));
    }
    for (; i < n; i += 4)
    {
        const __m128 lo = _mm_load_ps (data.gain + 2 * i), hi = _mm_load_ps (data.gain + 2 * i + 4);
        _mm_storeu_ps (xA + i, _mm_mul_ps (_mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0)), _mm_loadu_ps (xA + i)));
        _mm_storeu_ps (xB + i, _mm_mul_ps (_mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1)), _mm_loadu_ps (xB + i)));
    }
}
} // namespace

void runGateKernel (GateLane (&lanes)[2], const float* const* keys, float* const* samples, int n) noexcept
{
    GateLane& a = lanes[0];
    GateLane& b = lanes[1];
    const Constants constants (a, b);
    State state{ lanePair (a.sideS, b.sideS),    lanePair (a.pk, b.pk),     lanePair (a.ms, b.ms),
                 lanePair (a.env, b.env),        lanePair (a.gain, b.gain), lanePair (a.run, b.run),
                 lanePair (a.closing, b.closing) };
    ChunkData data;
    for (int start = 0; start < n; start += chunk)
    {
        const int length = std::min (chunk, n - start);
        const float* keyA = keys[0] + start;
        const float* keyB = keys[1] + start;
        if (meanIsLarge (state))
            detect<false> (constants, state, keyA, keyB, data, length);
        else
            detect<true> (constants, state, keyA, keyB, data, length);
        attackCoefficients (constants.maths, data, length);
        gainSteps (constants, state, data, length);
        applyGains (data, samples[0] + start, samples[1] + start, length);
    }

    alignas (16) float v[4];
    const auto store = [&] (__m128 value, float GateLane::*field)
    {
        _mm_store_ps (v, value);
        a.*field = v[0];
        b.*field = v[1];
    };
    store (state.s, &GateLane::sideS);
    store (state.pk, &GateLane::pk);
    store (state.ms, &GateLane::ms);
    store (state.env, &GateLane::env);
    store (state.gain, &GateLane::gain);
    store (state.run, &GateLane::run);
    const int directions = _mm_movemask_ps (state.closing);
    a.closing = (directions & 1) != 0;
    b.closing = (directions & 2) != 0;
    const int last = 2 * (n - 1 - (n - 1) / chunk * chunk);
    a.attack = data.attack[last];
    b.attack = data.attack[last + 1];
}

void gateKernelCoefficients (const GateLane& lane, const float* attackMs, float* coefficients, int n) noexcept
{
    const CoefficientMaths maths (lane, lane);
    alignas (32) double attackLessOne[8];
    for (int i = 0; i < n; i += 8)
        maths.coefficients (_mm256_loadu_ps (attackMs + i), coefficients + i, attackLessOne);
}

#else

void runGateKernel (GateLane (&)[2], const float* const*, float* const*, int) noexcept {}
void gateKernelCoefficients (const GateLane&, const float*, float*, int) noexcept {}

#endif
