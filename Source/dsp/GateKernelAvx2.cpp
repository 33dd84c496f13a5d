// Compiled with AVX2 and FMA enabled (Source/dsp/CMakeLists.txt): called only
// after gateKernelSupported () has said yes.
#include "dsp/GateKernel.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include <algorithm>
#include <cmath>

// Two channels run side by side: sample j is the pair [a_j b_j] in the two
// low lanes of a vector. The upper lanes carry whatever the loads bring and
// are never used.
//
// The gate has two long chains of dependent steps, each a few dozen cycles
// per sample: the key filter's division and the crest-factor detector, and the
// envelope's round trip through double precision followed by the gain. They
// depend on each other only through the attack coefficients, so the loop runs
// the detector two groups of four samples ahead of the envelope and gain,
// keeping what it finds in a small ring, and the processor works on both
// chains at once. The attack coefficients, which are independent from sample
// to sample, fill the time the chains leave free.

namespace
{
constexpr int groupSize = 4;   // samples per group
constexpr int lead = 2;        // groups the detector runs ahead
constexpr int ringSize = 4;    // groups kept, a power of 2 above lead
constexpr int spanGroups = 32; // groups between checks of the detector's mean and rebases of the hold
constexpr int span = spanGroups * groupSize;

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

// What the envelope and gain need of one group, pair by pair. The float
// arrays have room for the vector load of the last pair.
struct Group
{
    alignas (32) float magnitude[2 * groupSize + 4];  // |k|
    alignas (32) float attack[2 * groupSize + 4];     // A
    alignas (32) double attackLessOne[2 * groupSize]; // A - 1 in double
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
        halfBelowHold (lanePair (std::ceil (a.hold) - 0.5f, std::ceil (b.hold) - 0.5f)),
        restart (_mm_sub_ps (halfBelowHold, _mm_set1_ps (1.0f)))
    {
    }

    const __m128 g, gPlusOne, c, oneMinusC;
    const CoefficientMaths maths;
    const __m128 threshold, release, oneMinusRelease;
    const __m128d releaseDouble;
    const __m128 halfBelowHold; // ceil(hold) - 1/2: the hold's countdown (GainStage)
    const __m128 restart;       // the countdown after a change of direction
};

// Adding 1e-13 in double and rounding back to float leaves a float of at
// least 2^-19 as it was (its half step is more than 1e-13).
// - The addition to ms is skipped for a span when ms >= 2^-17 at its start
//   in both lanes: ms decays by at most c per sample, and c^span > 1/4 at
//   every rate the kernel serves (above 3 kHz), so ms stays above 2^-19.
// - The addition to pk / ms is never made: it changes only ratios below
//   2^-19, which give tA > 80 2^19 ms, and there A rounds to exactly 1 either
//   way at every rate above 800 Hz.
//
// The key's high-pass filter and the crest-factor detector, a group at a
// time, with the group's attack coefficients.
struct Detector
{
    Detector (const Constants& constants, const GateLane& a, const GateLane& b) noexcept :
        constants (constants),
        s (lanePair (a.sideS, b.sideS)),
        pk (lanePair (a.pk, b.pk)),
        ms (lanePair (a.ms, b.ms))
    {
    }

    bool meanIsLarge () const noexcept { return inBothLanes (_mm_cmpge_ps (ms, _mm_set1_ps (0x1p-17f))); }

    template <bool TinyTerms>
    __attribute__ ((always_inline)) void group (const float* keyA, const float* keyB, Group& group) noexcept
    {
        const __m128 keysA = _mm_loadu_ps (keyA), keysB = _mm_loadu_ps (keyB);
        const __m128 lo = _mm_unpacklo_ps (keysA, keysB), hi = _mm_unpackhi_ps (keysA, keysB);
        const __m128 r0 = step<TinyTerms> (lo, group.magnitude);
        const __m128 r1 = step<TinyTerms> (_mm_movehl_ps (lo, lo), group.magnitude + 2);
        const __m128 r2 = step<TinyTerms> (hi, group.magnitude + 4);
        const __m128 r3 = step<TinyTerms> (_mm_movehl_ps (hi, hi), group.magnitude + 6);
        const __m256 cf2 = _mm256_set_m128 (_mm_movelh_ps (r2, r3), _mm_movelh_ps (r0, r1));
        constants.maths.coefficients (constants.maths.attackTimes (cf2), group.attack, group.attackLessOne);
    }

    // One sample: stores |k| and returns pk / ms.
    template <bool TinyTerms> __attribute__ ((always_inline)) __m128 step (__m128 key, float* magnitude) noexcept
    {
        const __m128 lp = _mm_div_ps (_mm_add_ps (_mm_mul_ps (constants.g, key), s), constants.gPlusOne);
        s = _mm_sub_ps (_mm_add_ps (lp, lp), s);
        const __m128 k = _mm_sub_ps (key, lp);
        _mm_storel_pi (reinterpret_cast<__m64*> (magnitude),
                       _mm_and_ps (k, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff))));
        const __m128 k2 = _mm_mul_ps (k, k);
        const __m128 w = _mm_mul_ps (constants.oneMinusC, k2);
        pk = _mm_max_ps (k2, _mm_add_ps (w, _mm_mul_ps (pk, constants.c)));
        ms = _mm_add_ps (w, _mm_mul_ps (constants.c, ms));
        if (TinyTerms)
            ms = _mm_cvtpd_ps (_mm_add_pd (_mm_cvtps_pd (ms), _mm_set1_pd (1e-13)));
        return _mm_div_ps (pk, ms);
    }

    const Constants& constants;
    __m128 s, pk, ms;
};

// Envelope, target, hold and gain, a group at a time, the group's samples
// scaled by their gains.
//
// The hold is a countdown, H - 1/2 - run with H = ceil(hold): the gain moves
// once run >= hold, which is when the countdown turns negative, so its sign
// bit serves as the blend mask. Each span starts it from the run, or past the
// hold from -1/2, which keeps it exact however long the run; if it ends where
// it would without a change of direction, the run is counted on from its old
// value.
struct GainStage
{
    GainStage (const Constants& constants, const GateLane& a, const GateLane& b) noexcept :
        constants (constants),
        env (lanePair (a.env, b.env)),
        gain (lanePair (a.gain, b.gain)),
        closing (lanePair (a.closing, b.closing)),
        run (lanePair (a.run, b.run))
    {
        startSpan ();
    }

    void startSpan () noexcept
    {
        countdownStart = _mm_max_ps (_mm_sub_ps (constants.halfBelowHold, run), _mm_set1_ps (-0.5f));
        countdown = countdownStart;
    }

    // The run after a span of n samples.
    void endSpan (int n) noexcept
    {
        const __m128 length = _mm_set1_ps ((float) n);
        const __m128 unchanged = _mm_cmpeq_ps (countdown, _mm_sub_ps (countdownStart, length));
        run = _mm_blendv_ps (_mm_sub_ps (constants.halfBelowHold, countdown),
                             _mm_min_ps (_mm_add_ps (run, length), _mm_set1_ps (0x1p24f)), unchanged);
    }

    __attribute__ ((always_inline)) void group (const Group& group, float* xA, float* xB) noexcept
    {
        const __m128 g0 = step (group, 0), g1 = step (group, 2), g2 = step (group, 4), g3 = step (group, 6);
        const __m128 lo = _mm_movelh_ps (g0, g1), hi = _mm_movelh_ps (g2, g3);
        _mm_storeu_ps (xA, _mm_mul_ps (_mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0)), _mm_loadu_ps (xA)));
        _mm_storeu_ps (xB, _mm_mul_ps (_mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1)), _mm_loadu_ps (xB)));
    }

    // One sample: returns its gain.
    __attribute__ ((always_inline)) __m128 step (const Group& group, int pair) noexcept
    {
        const __m128 one = _mm_set1_ps (1.0f);
        // env = max(|k| - env, 0) (1 - A) + B env in double, with the rise
        // written as -min(env - |k|, 0) and 1 - A as -(A - 1): the products are
        // the same. Both products are of two floats, exact in double, so one
        // fused multiply-add gives the bits of the product and the sum.
        const __m128 fall = _mm_min_ps (_mm_setzero_ps (), _mm_sub_ps (env, _mm_loadu_ps (group.magnitude + pair)));
        env = _mm_cvtpd_ps (_mm_fmadd_pd (_mm_cvtps_pd (fall), _mm_loadu_pd (group.attackLessOne + pair),
                                          _mm_mul_pd (constants.releaseDouble, _mm_cvtps_pd (env))));
        const __m128 open = _mm_cmpnlt_ps (env, constants.threshold);
        const __m128 nowClosing = _mm_cmplt_ps (_mm_and_ps (open, one), gain);
        countdown = _mm_blendv_ps (_mm_sub_ps (countdown, one), constants.restart, _mm_xor_ps (nowClosing, closing));
        closing = nowClosing;
        const __m128 k = _mm_blendv_ps (constants.release, _mm_loadu_ps (group.attack + pair), closing);
        // While closing the target is 0; while opening it adds (1 - B) x target.
        const __m128 next = _mm_add_ps (_mm_mul_ps (k, gain), _mm_and_ps (open, constants.oneMinusRelease));
        gain = _mm_blendv_ps (gain, next, countdown);
        return gain;
    }

    const Constants& constants;
    __m128 env, gain, closing, run;
    __m128 countdown, countdownStart;
};

// Stores the two low lanes of a vector into a field of each lane.
void storePair (__m128 value, GateLane& a, GateLane& b, float GateLane::*field) noexcept
{
    alignas (16) float v[4];
    _mm_store_ps (v, value);
    a.*field = v[0];
    b.*field = v[1];
}
} // namespace

void runGateKernel (GateLane (&lanes)[2], const float* const* keys, float* const* samples, int n) noexcept
{
    GateLane& a = lanes[0];
    GateLane& b = lanes[1];
    const Constants constants (a, b);
    Detector detector (constants, a, b);
    GainStage gainStage (constants, a, b);
    Group ring[ringSize];
    const float* const keyA = keys[0];
    const float* const keyB = keys[1];
    float* const xA = samples[0];
    float* const xB = samples[1];
    const int groups = n / groupSize;

    // Group g's detector runs with group g - lead's gain. The detector checks
    // its mean at the start of each span of its own, the gain stage rebases
    // its hold at the start of each of its spans.
    bool largeMean = false;
    const auto detect = [&](int g, Group& group) __attribute__ ((always_inline))
    {
        const int i = g * groupSize;
        if (largeMean)
            detector.group<false> (keyA + i, keyB + i, group);
        else
            detector.group<true> (keyA + i, keyB + i, group);
    };
    const auto applyGain = [&](int g, const Group& group) __attribute__ ((always_inline))
    {
        const int i = g * groupSize;
        gainStage.group (group, xA + i, xB + i);
    };
    const auto startSpans = [&](int g) __attribute__ ((always_inline))
    {
        if (g % spanGroups == 0)
            largeMean = detector.meanIsLarge ();
        if ((g - lead) % spanGroups == 0 && g > lead)
        {
            gainStage.endSpan (span);
            gainStage.startSpan ();
        }
    };

    // Turns of ringSize groups, each group in its place g % ringSize of the
    // ring; the first and last groups, and what is left of a turn, one by one.
    static_assert (ringSize == 4 && lead == 2 && spanGroups % ringSize == 0, "the turn below");
    const auto single = [&](int g) __attribute__ ((always_inline))
    {
        startSpans (g);
        if (g < groups)
            detect (g, ring[g % ringSize]);
        if (g >= lead)
            applyGain (g - lead, ring[(g - lead) % ringSize]);
    };
    int g = 0;
    if (groups >= ringSize)
    {
        // The first turn: the detector starts two groups before the gain.
        startSpans (0);
        detect (0, ring[0]);
        detect (1, ring[1]);
        detect (2, ring[2]);
        applyGain (0, ring[0]);
        detect (3, ring[3]);
        applyGain (1, ring[1]);
        g = ringSize;
    }
    else
        for (; g < groups; ++g)
            single (g);
    for (; g + ringSize <= groups; g += ringSize)
    {
        // g is a multiple of ringSize, so spans start only at g (the
        // detector's) and at g + lead (the gain's).
        startSpans (g);
        detect (g, ring[0]);
        applyGain (g - 2, ring[2]);
        detect (g + 1, ring[1]);
        applyGain (g - 1, ring[3]);
        startSpans (g + 2);
        detect (g + 2, ring[2]);
        applyGain (g, ring[0]);
        detect (g + 3, ring[3]);
        applyGain (g + 1, ring[1]);
    }
    for (; g < groups + lead; ++g)
        single (g);
    gainStage.endSpan ((groups - 1) % spanGroups * groupSize + groupSize);

    storePair (detector.s, a, b, &GateLane::sideS);
    storePair (detector.pk, a, b, &GateLane::pk);
    storePair (detector.ms, a, b, &GateLane::ms);
    storePair (gainStage.env, a, b, &GateLane::env);
    storePair (gainStage.gain, a, b, &GateLane::gain);
    storePair (gainStage.run, a, b, &GateLane::run);
    const int directions = _mm_movemask_ps (gainStage.closing);
    a.closing = (directions & 1) != 0;
    b.closing = (directions & 2) != 0;
    const Group& last = ring[(groups - 1) % ringSize];
    a.attack = last.attack[2 * groupSize - 2];
    b.attack = last.attack[2 * groupSize - 1];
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
