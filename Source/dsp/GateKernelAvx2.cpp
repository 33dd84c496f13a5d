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
} // namespace

void runGateKernel (GateLane (&lanes)[2], const float* const* keys, float* const* samples, int n) noexcept
{
    GateLane& a = lanes[0];
    GateLane& b = lanes[1];
    const CoefficientMaths maths (a, b);

    const __m128 g = lanePair (a.sideG, b.sideG), gPlusOne = lanePair (a.sideGPlusOne, b.sideGPlusOne);
    const __m128 c = lanePair (a.c, b.c), oneMinusC = lanePair (a.oneMinusC, b.oneMinusC);
    const __m128 threshold = lanePair (a.threshold, b.threshold), hold = lanePair (a.hold, b.hold);
    const __m128 release = lanePair (a.release, b.release);
    const __m128 oneMinusRelease = lanePair (a.oneMinusRelease, b.oneMinusRelease);
    const __m128d releaseDouble = _mm_setr_pd (a.releaseDouble, b.releaseDouble);
    const __m128 zero = _mm_setzero_ps (), one = _mm_set1_ps (1.0f);
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128d tiny = _mm_set1_pd (1e-13);
    const __m256d tiny4 = _mm256_set1_pd (1e-13), one4 = _mm256_set1_pd (1.0);

    __m128 s = lanePair (a.sideS, b.sideS);
    __m128 pk = lanePair (a.pk, b.pk), ms = lanePair (a.ms, b.ms);
    __m128 env = lanePair (a.env, b.env), gain = lanePair (a.gain, b.gain), run = lanePair (a.run, b.run);
    __m128 closing = _mm_castsi128_ps (_mm_setr_epi32 (a.closing ? -1 : 0, b.closing ? -1 : 0, 0, 0));
    __m128 attack = lanePair (a.attack, b.attack);

    const float* keyA = keys[0];
    const float* keyB = keys[1];
    float* xA = samples[0];
    float* xB = samples[1];

    for (int i = 0; i < n; i += 4)
    {
        // Four samples of both channels, one pair of lanes per sample.
        const __m128 keyLo = _mm_unpacklo_ps (_mm_loadu_ps (keyA + i), _mm_loadu_ps (keyB + i));
        const __m128 keyHi = _mm_unpackhi_ps (_mm_loadu_ps (keyA + i), _mm_loadu_ps (keyB + i));
        const __m128 key[4] = { keyLo, _mm_movehl_ps (keyLo, keyLo), keyHi, _mm_movehl_ps (keyHi, keyHi) };

        // Key high-pass and crest-factor detector.
        __m128 filtered[4], ratio[4];
        for (int j = 0; j < 4; ++j)
        {
            const __m128 lp = _mm_div_ps (_mm_add_ps (_mm_mul_ps (g, key[j]), s), gPlusOne);
            s = _mm_sub_ps (_mm_add_ps (lp, lp), s);
            const __m128 k = _mm_sub_ps (key[j], lp);
            filtered[j] = k;
            const __m128 k2 = _mm_mul_ps (k, k);
            const __m128 w = _mm_mul_ps (oneMinusC, k2);
            pk = _mm_max_ps (k2, _mm_add_ps (w, _mm_mul_ps (pk, c)));
            ms = _mm_cvtpd_ps (_mm_add_pd (_mm_cvtps_pd (_mm_add_ps (w, _mm_mul_ps (c, ms))), tiny));
            ratio[j] = _mm_div_ps (pk, ms);
        }

        // Squared crest factors, attack times and coefficients of the four samples.
        const __m128 ratioLo = _mm_movelh_ps (ratio[0], ratio[1]), ratioHi = _mm_movelh_ps (ratio[2], ratio[3]);
        const __m128 cfLo = _mm256_cvtpd_ps (_mm256_add_pd (_mm256_cvtps_pd (ratioLo), tiny4));
        const __m128 cfHi = _mm256_cvtpd_ps (_mm256_add_pd (_mm256_cvtps_pd (ratioHi), tiny4));
        __m256 tA;
        maths.attackTimes (_mm256_set_m128 (cfHi, cfLo), tA);
        __m128 aLo, aHi;
        maths.coefficients (tA, aLo, aHi);
        const __m256d restLo = _mm256_sub_pd (one4, _mm256_cvtps_pd (aLo));
        const __m256d restHi = _mm256_sub_pd (one4, _mm256_cvtps_pd (aHi));
        const __m128 coefficient[4] = { aLo, _mm_movehl_ps (aLo, aLo), aHi, _mm_movehl_ps (aHi, aHi) };
        const __m128d rest[4] = { _mm256_castpd256_pd128 (restLo), _mm256_extractf128_pd (restLo, 1),
                                  _mm256_castpd256_pd128 (restHi), _mm256_extractf128_pd (restHi, 1) };

        // Envelope, target, hold and gain.
        const __m128 xLo = _mm_unpacklo_ps (_mm_loadu_ps (xA + i), _mm_loadu_ps (xB + i));
        const __m128 xHi = _mm_unpackhi_ps (_mm_loadu_ps (xA + i), _mm_loadu_ps (xB + i));
        const __m128 x[4] = { xLo, _mm_movehl_ps (xLo, xLo), xHi, _mm_movehl_ps (xHi, xHi) };
        __m128 out[4];
        for (int j = 0; j < 4; ++j)
        {
            const __m128 rise = _mm_max_ps (zero, _mm_sub_ps (_mm_and_ps (filtered[j], magnitude), env));
            env = _mm_cvtpd_ps (
                _mm_add_pd (_mm_mul_pd (_mm_cvtps_pd (rise), rest[j]), _mm_mul_pd (releaseDouble, _mm_cvtps_pd (env))));
            const __m128 open = _mm_cmpnlt_ps (env, threshold);
            const __m128 nowClosing = _mm_cmplt_ps (_mm_and_ps (open, one), gain);
            run = _mm_add_ps (_mm_andnot_ps (_mm_xor_ps (nowClosing, closing), run), one);
            closing = nowClosing;
            const __m128 moves = _mm_cmpnlt_ps (run, hold);
            const __m128 k = _mm_blendv_ps (release, coefficient[j], closing);
            // While closing the target is 0; while opening it adds (1 - B) x target.
            const __m128 next = _mm_add_ps (_mm_mul_ps (k, gain), _mm_and_ps (open, oneMinusRelease));
            gain = _mm_blendv_ps (gain, next, moves);
            out[j] = _mm_mul_ps (gain, x[j]);
        }
        attack = coefficient[3];

        const __m128 outLo = _mm_movelh_ps (out[0], out[1]), outHi = _mm_movelh_ps (out[2], out[3]);
        _mm_storeu_ps (xA + i, _mm_shuffle_ps (outLo, outHi, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (xB + i, _mm_shuffle_ps (outLo, outHi, _MM_SHUFFLE (3, 1, 3, 1)));
    }

    alignas (16) float v[4];
    const auto store = [&] (__m128 value, float GateLane::*field)
    {
        _mm_store_ps (v, value);
        a.*field = v[0];
        b.*field = v[1];
    };
    store (s, &GateLane::sideS);
    store (pk, &GateLane::pk);
    store (ms, &GateLane::ms);
    store (env, &GateLane::env);
    store (gain, &GateLane::gain);
    store (run, &GateLane::run);
    store (attack, &GateLane::attack);
    const int directions = _mm_movemask_ps (closing);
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
