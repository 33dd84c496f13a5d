// Compiled with AVX2 enabled (Source/dsp/CMakeLists.txt): called only after
// gateKernelSupported () has said yes.
#include "dsp/GateKernel.h"

#if defined(__AVX2__)

#include <immintrin.h>

namespace
{
// The float coefficients of 8 attack times, pairs of lanes side by side:
// [t0 lane 0, t0 lane 1, t1 lane 0, t1 lane 1 | t2 ... t3 ...].
struct CoefficientMaths
{
    CoefficientMaths (const GateLane& a, const GateLane& b) noexcept :
        msScale (_mm256_setr_pd (a.msScale, b.msScale, a.msScale, b.msScale)),
        twiceT1 (
            _mm256_setr_ps (a.twiceT1, b.twiceT1, a.twiceT1, b.twiceT1, a.twiceT1, b.twiceT1, a.twiceT1, b.twiceT1)),
        // Rounding to float is in doubt when the low 29 bits of the double
        // (those below float precision in [0.5, 1)) are within the tolerance
        // of 2^28, the point halfway between two floats.
        offset (_mm256_setr_epi32 (a.toleranceUlps - (1 << 28), 0, b.toleranceUlps - (1 << 28), 0,
                                   a.toleranceUlps - (1 << 28), 0, b.toleranceUlps - (1 << 28), 0)),
        limit (_mm256_setr_epi32 (2 * a.toleranceUlps, 0, 2 * b.toleranceUlps, 0, 2 * a.toleranceUlps, 0,
                                  2 * b.toleranceUlps, 0)),
        fs{ a.fs, b.fs }
    {
    }

    // exp(x) for -0.1 <= x <= 0: Taylor polynomial of degree 4, whose error
    // stays below x^5 / 120.
    __m256d exponential (__m256d x) const noexcept
    {
        __m256d p = _mm256_add_pd (_mm256_mul_pd (x, _mm256_set1_pd (1.0 / 24.0)), _mm256_set1_pd (1.0 / 6.0));
        p = _mm256_add_pd (_mm256_mul_pd (p, x), _mm256_set1_pd (0.5));
        p = _mm256_add_pd (_mm256_mul_pd (p, x), _mm256_set1_pd (1.0));
        return _mm256_add_pd (_mm256_mul_pd (p, x), _mm256_set1_pd (1.0));
    }

    __m256i inDoubt (__m256d p) const noexcept
    {
        const __m256i low = _mm256_and_si256 (_mm256_add_epi32 (_mm256_castpd_si256 (p), offset), mask);
        return _mm256_cmpgt_epi32 (limit, low);
    }

    // tA = max(3, 2 T1 / cf2) and A = exp(-1 / (tA fs 0.001)) as floats.
    void attackTimes (__m256 cf2, __m256& tA) const noexcept
    {
        tA = _mm256_max_ps (_mm256_div_ps (twiceT1, cf2), _mm256_set1_ps (3.0f));
    }

    void coefficients (__m256 tA, __m128& lo, __m128& hi) const noexcept
    {
        const __m256d minusOne = _mm256_set1_pd (-1.0);
        const __m256d tLo = _mm256_cvtps_pd (_mm256_castps256_ps128 (tA));
        const __m256d tHi = _mm256_cvtps_pd (_mm256_extractf128_ps (tA, 1));
        const __m256d pLo = exponential (_mm256_div_pd (minusOne, _mm256_mul_pd (tLo, msScale)));
        const __m256d pHi = exponential (_mm256_div_pd (minusOne, _mm256_mul_pd (tHi, msScale)));
        lo = _mm256_cvtpd_ps (pLo);
        hi = _mm256_cvtpd_ps (pHi);
        const __m256i doubt = _mm256_or_si256 (inDoubt (pLo), inDoubt (pHi));
        if (!_mm256_testz_si256 (doubt, doubt))
            exactCoefficients (tA, lo, hi);
    }

    // The rare case: all 8 from the double exp.
    void exactCoefficients (__m256 tA, __m128& lo, __m128& hi) const noexcept
    {
        alignas (32) float t[8];
        alignas (16) float a[8];
        _mm256_store_ps (t, tA);
        for (int i = 0; i < 8; ++i)
            a[i] = gateReferenceCoefficient (t[i], fs[i & 1]);
        lo = _mm_load_ps (a);
        hi = _mm_load_ps (a + 4);
    }

    __m256d msScale;
    __m256 twiceT1;
    __m256i offset, limit;
    __m256i mask = _mm256_setr_epi32 ((1 << 29) - 1, 0, (1 << 29) - 1, 0, (1 << 29) - 1, 0, (1 << 29) - 1, 0);
    double fs[2];
};

__m128 lanePair (float a, float b) noexcept
{
    return _mm_setr_ps (a, b, a, b);
}

// Four samples of two channels side by side, [a0 b0 a1 b1 ...]: sample j's
// pair is read as a vector at index 2 j (the lanes after it are not used).
struct Pairs
{
    void load (const float* a, const float* b) noexcept
    {
        _mm_store_ps (values, _mm_unpacklo_ps (_mm_loadu_ps (a), _mm_loadu_ps (b)));
        _mm_store_ps (values + 4, _mm_unpackhi_ps (_mm_loadu_ps (a), _mm_loadu_ps (b)));
    }
    __m128 operator[] (int j) const noexcept
    {
        return _mm_loadl_pi (_mm_setzero_ps (), reinterpret_cast<const __m64*> (values + 2 * j));
    }

    alignas (16) float values[8 + 2] = {};
};

// What the envelope and gain steps need of one group of four samples, two
// lanes per sample: sample j's pair is read as a vector at index 2 j (the
// lanes after it are not used).
struct Group
{
    __m128 magnitude[4];                   // |k|
    alignas (32) float coefficient[8 + 2]; // A
    alignas (32) double rest[8];           // 1 - A in double

    __m128 coefficientPair (int j) const noexcept { return _mm_loadu_ps (coefficient + 2 * j); }
    __m128d restPair (int j) const noexcept { return _mm_load_pd (rest + 2 * j); }
};

// The key filter and crest-factor detector, whose state runs ahead by a group.
struct Detector
{
    Detector (const GateLane& a, const GateLane& b) noexcept :
        g (lanePair (a.sideG, b.sideG)),
        gPlusOne (lanePair (a.sideGPlusOne, b.sideGPlusOne)),
        c (lanePair (a.c, b.c)),
        oneMinusC (lanePair (a.oneMinusC, b.oneMinusC)),
        s (lanePair (a.sideS, b.sideS)),
        pk (lanePair (a.pk, b.pk)),
        ms (lanePair (a.ms, b.ms))
    {
    }

    // Adding 1e-13 in double and rounding back to float leaves a float of at
    // least 2^-19 as it was (its half step is more than 1e-13). Above 2^-18,
    // ms stays above 2^-19 for the next four samples whatever the key.
    bool meanStaysLarge () const noexcept
    {
        const __m128 large = _mm_cmpge_ps (ms, _mm_set1_ps (0x1p-18f));
        return (_mm_movemask_ps (large) & 3) == 3;
    }

    // Sample j of a group: |k| and pk / ms.
    template <bool LargeMean> void step (__m128 key, __m128& magnitude, __m128& ratio) noexcept
    {
        const __m128 lp = _mm_div_ps (_mm_add_ps (_mm_mul_ps (g, key), s), gPlusOne);
        s = _mm_sub_ps (_mm_add_ps (lp, lp), s);
        const __m128 k = _mm_sub_ps (key, lp);
        magnitude = _mm_and_ps (k, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
        const __m128 k2 = _mm_mul_ps (k, k);
        const __m128 w = _mm_mul_ps (oneMinusC, k2);
        pk = _mm_max_ps (k2, _mm_add_ps (w, _mm_mul_ps (pk, c)));
        ms = _mm_add_ps (w, _mm_mul_ps (c, ms));
        if (!LargeMean)
            ms = _mm_cvtpd_ps (_mm_add_pd (_mm_cvtps_pd (ms), _mm_set1_pd (1e-13)));
        ratio = _mm_div_ps (pk, ms);
    }

    const __m128 g, gPlusOne, c, oneMinusC;
    __m128 s, pk, ms;
};

// Squared crest factors, attack times and coefficients of a group.
__attribute__ ((always_inline)) inline void finishGroup (const CoefficientMaths& maths, const __m128 (&ratio)[4],
                                                         Group& group) noexcept
{
    const __m256d tiny = _mm256_set1_pd (1e-13), one = _mm256_set1_pd (1.0);
    const __m128 ratioLo = _mm_movelh_ps (ratio[0], ratio[1]), ratioHi = _mm_movelh_ps (ratio[2], ratio[3]);
    __m256 cf2 = _mm256_set_m128 (ratioHi, ratioLo);
    // The 1e-13 changes only ratios below 2^-19 (NaN passes either way).
    if (!_mm256_testz_ps (_mm256_cmp_ps (cf2, _mm256_set1_ps (0x1p-19f), _CMP_LT_OQ), _mm256_set1_ps (-1.0f)))
    {
        const __m128 cfLo = _mm256_cvtpd_ps (_mm256_add_pd (_mm256_cvtps_pd (ratioLo), tiny));
        const __m128 cfHi = _mm256_cvtpd_ps (_mm256_add_pd (_mm256_cvtps_pd (ratioHi), tiny));
        cf2 = _mm256_set_m128 (cfHi, cfLo);
    }
    __m256 tA;
    maths.attackTimes (cf2, tA);
    __m128 aLo, aHi;
    maths.coefficients (tA, aLo, aHi);
    _mm_store_ps (group.coefficient, aLo);
    _mm_store_ps (group.coefficient + 4, aHi);
    _mm256_store_pd (group.rest, _mm256_sub_pd (one, _mm256_cvtps_pd (aLo)));
    _mm256_store_pd (group.rest + 4, _mm256_sub_pd (one, _mm256_cvtps_pd (aHi)));
}

// Envelope, target, hold and gain.
struct GainStage
{
    GainStage (const GateLane& a, const GateLane& b) noexcept :
        threshold (lanePair (a.threshold, b.threshold)),
        hold (lanePair (a.hold, b.hold)),
        release (lanePair (a.release, b.release)),
        oneMinusRelease (lanePair (a.oneMinusRelease, b.oneMinusRelease)),
        releaseDouble (_mm_setr_pd (a.releaseDouble, b.releaseDouble)),
        env (lanePair (a.env, b.env)),
        gain (lanePair (a.gain, b.gain)),
        run (lanePair (a.run, b.run)),
        closing (_mm_castsi128_ps (_mm_setr_epi32 (a.closing ? -1 : 0, b.closing ? -1 : 0, 0, 0)))
    {
    }

    __m128 step (const Group& group, int j, __m128 x) noexcept
    {
        const __m128 one = _mm_set1_ps (1.0f);
        const __m128 rise = _mm_max_ps (_mm_setzero_ps (), _mm_sub_ps (group.magnitude[j], env));
        env = _mm_cvtpd_ps (_mm_add_pd (_mm_mul_pd (_mm_cvtps_pd (rise), group.restPair (j)),
                                        _mm_mul_pd (releaseDouble, _mm_cvtps_pd (env))));
        const __m128 open = _mm_cmpnlt_ps (env, threshold);
        const __m128 nowClosing = _mm_cmplt_ps (_mm_and_ps (open, one), gain);
        run = _mm_add_ps (_mm_andnot_ps (_mm_xor_ps (nowClosing, closing), run), one);
        closing = nowClosing;
        const __m128 moves = _mm_cmpnlt_ps (run, hold);
        const __m128 k = _mm_blendv_ps (release, group.coefficientPair (j), closing);
        // While closing the target is 0; while opening it adds (1 - B) x target.
        const __m128 next = _mm_add_ps (_mm_mul_ps (k, gain), _mm_and_ps (open, oneMinusRelease));
        gain = _mm_blendv_ps (gain, next, moves);
        return _mm_mul_ps (gain, x);
    }

    const __m128 threshold, hold, release, oneMinusRelease;
    const __m128d releaseDouble;
    __m128 env, gain, run, closing;
};

void storePairs (const __m128 (&out)[4], float* a, float* b) noexcept
{
    const __m128 lo = _mm_movelh_ps (out[0], out[1]), hi = _mm_movelh_ps (out[2], out[3]);
    _mm_storeu_ps (a, _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0)));
    _mm_storeu_ps (b, _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1)));
}
} // namespace

void runGateKernel (GateLane (&lanes)[2], const float* const* keys, float* const* samples, int n) noexcept
{
    GateLane& a = lanes[0];
    GateLane& b = lanes[1];
    const CoefficientMaths maths (a, b);
    Detector detector (a, b);
    GainStage gate (a, b);
    const float* keyA = keys[0];
    const float* keyB = keys[1];
    float* xA = samples[0];
    float* xB = samples[1];

    // The detector and coefficients run two groups ahead of the envelope and
    // gain: the coefficients of a group take long to come, and the two chains
    // of dependent steps then overlap instead of waiting for each other.
    const int groups = n / 4;
    Group ring[3];
    Pairs key, x;
    __m128 ratio[4], out[4];
    for (int g = 0; g < groups && g < 2; ++g)
    {
        key.load (keyA + 4 * g, keyB + 4 * g);
        for (int j = 0; j < 4; ++j)
            detector.step<false> (key[j], ring[g].magnitude[j], ratio[j]);
        finishGroup (maths, ratio, ring[g]);
    }

    // One group: the envelope and gain of `current`, the detector of `ahead`
    // (when there is one).
    const auto group = [&](int g, Group& current, Group* ahead) __attribute__ ((always_inline))
    {
        const int i = 4 * g;
        x.load (xA + i, xB + i);
        if (ahead != nullptr)
        {
            key.load (keyA + i + 8, keyB + i + 8);
            if (detector.meanStaysLarge ())
                for (int j = 0; j < 4; ++j)
                {
                    out[j] = gate.step (current, j, x[j]);
                    detector.step<true> (key[j], ahead->magnitude[j], ratio[j]);
                }
            else
                for (int j = 0; j < 4; ++j)
                {
                    out[j] = gate.step (current, j, x[j]);
                    detector.step<false> (key[j], ahead->magnitude[j], ratio[j]);
                }
            finishGroup (maths, ratio, *ahead);
        }
        else
            for (int j = 0; j < 4; ++j)
                out[j] = gate.step (current, j, x[j]);
        storePairs (out, xA + i, xB + i);
    };

    // Three groups per turn, so that each takes fixed places in the ring.
    int g = 0;
    for (; g + 5 <= groups; g += 3)
    {
        group (g, ring[0], &ring[2]);
        group (g + 1, ring[1], &ring[0]);
        group (g + 2, ring[2], &ring[1]);
    }
    for (int current = 0; g < groups; ++g, current = current == 2 ? 0 : current + 1)
        group (g, ring[current], g + 2 < groups ? &ring[current == 0 ? 2 : current - 1] : nullptr);
    const Group& last = ring[(groups + 2) % 3];

    alignas (16) float v[4];
    const auto store = [&] (__m128 value, float GateLane::*field)
    {
        _mm_store_ps (v, value);
        a.*field = v[0];
        b.*field = v[1];
    };
    store (detector.s, &GateLane::sideS);
    store (detector.pk, &GateLane::pk);
    store (detector.ms, &GateLane::ms);
    store (gate.env, &GateLane::env);
    store (gate.gain, &GateLane::gain);
    store (gate.run, &GateLane::run);
    store (last.coefficientPair (3), &GateLane::attack);
    const int directions = _mm_movemask_ps (gate.closing);
    a.closing = (directions & 1) != 0;
    b.closing = (directions & 2) != 0;
}

void gateKernelCoefficients (const GateLane& lane, const float* attackMs, float* coefficients, int n) noexcept
{
    const CoefficientMaths maths (lane, lane);
    for (int i = 0; i < n; i += 8)
    {
        __m128 lo, hi;
        maths.coefficients (_mm256_loadu_ps (attackMs + i), lo, hi);
        _mm_storeu_ps (coefficients + i, lo);
        _mm_storeu_ps (coefficients + i + 4, hi);
    }
}

#else

void runGateKernel (GateLane (&)[2], const float* const*, float* const*, int) noexcept {}
void gateKernelCoefficients (const GateLane&, const float*, float*, int) noexcept {}

#endif
