#pragma once

#include <algorithm>
#include <climits>
#include <cmath>

struct GateLane;

// The trapezoidal one-pole high-pass that turns a channel's dry input into the
// gate's key.
struct GateKeyFilter
{
    float g = 0.0f; // tan(pi fc / fs)
    float s = 0.0f;

    float process (float key) noexcept
    {
        const float lp = (g * key + s) / (g + 1.0f);
        s = 2.0f * lp - s;
        return key - lp;
    }
};

// The pedal's noise gate: a smooth peak envelope of the key
// compared with a linear threshold, a 3 ms hold in both directions, and
// attack/release coefficients that follow the key's squared crest factor.
class NoiseGate
{
public:
    static constexpr float defaultThreshold = 3.1622776e-5f; // -90 dB

    // Reset for host rate fs (called by prepareModels): rate, hold, crest
    // detector coefficient, base times, seeded A and B, -90 dB threshold,
    // adaptive timing on. Envelope, detector, counters and gain are kept.
    void prepare (double fs) noexcept;

    // Returns the gated sample x for key k.
    float processSample (float k, float x) noexcept
    {
        if (adaptive)
        {
            const float cf2 = squaredCrestFactor (k);
            A = coefficient (attackTime (cf2));
            if (equalBaseTimes)
                B = minimumTimeRelease;
            else
            {
                const float tR = std::max (3.0f, 2.0f * T2 / cf2 - 2.0f * T1 / cf2);
                B = coefficient (tR);
            }
        }
        return applyGain (k, x);
    }

    // processSample over n samples: samples[i] = processSample (keys[i], samples[i]).
    void process (const float* keys, float* samples, int n) noexcept
    {
        // A local copy keeps the state in registers: the sample stores cannot
        // reach it.
        NoiseGate local = *this;
        if (adaptive && equalBaseTimes)
        {
            // The same steps in passes over runs of samples: the detector and
            // the attack times (they depend on the key only), the attack
            // coefficients, then envelope and gain.
            constexpr int run = 64;
            float attack[run];
            for (int start = 0; start < n; start += run)
            {
                const int count = std::min (run, n - start);
                for (int i = 0; i < count; ++i)
                    attack[i] = local.attackTime (local.squaredCrestFactor (keys[start + i]));
                for (int i = 0; i < count; ++i)
                    attack[i] = local.coefficient (attack[i]);
                local.B = local.minimumTimeRelease;
                for (int i = 0; i < count; ++i)
                {
                    local.A = attack[i];
                    samples[start + i] = local.applyGain (keys[start + i], samples[start + i]);
                }
            }
        }
        else
            for (int i = 0; i < n; ++i)
                samples[i] = local.processSample (keys[i], samples[i]);
        *this = local;
    }

    // Gates numChannels (1 or 2) channels of n samples in place, each keyed by
    // its dry input through its key filter: the results of filter.process and
    // processSample, sample by sample, computed for both channels at once
    // where the processor allows it.
    static void processKeyed (NoiseGate* const* gates, GateKeyFilter* filters, const float* const* dry,
                              float* const* samples, int numChannels, int n) noexcept;

    // Whether processKeyed may use the two-channel vector code for this gate.
    bool isVectorised () const noexcept { return vectorised; }

    void setThreshold (float linear) noexcept { threshold = linear; }
    float getThreshold () const noexcept { return threshold; }

    double getSampleRate () const noexcept { return fs; }
    float getAttackCoefficient () const noexcept { return A; }
    float getReleaseCoefficient () const noexcept { return B; }
    float getHold () const noexcept { return hold; }
    float getEnvelope () const noexcept { return env; }
    float getGain () const noexcept { return gain; }
    bool isAdaptive () const noexcept { return adaptive; }
    int getCloseCounter () const noexcept { return closeCounter; }
    int getOpenCounter () const noexcept { return openCounter; }

private:
    // Steps of processSample. The detector: updates the peak and mean of the
    // squared key and returns the squared crest factor.
    float squaredCrestFactor (float k) noexcept
    {
        const float k2 = k * k;
        pk = std::max (std::fabs (k2) * (1.0f - c) + pk * c, k2);
        ms = (float) ((double) ((1.0f - c) * k2 + c * ms) + 1e-13);
        return (float) ((double) (pk / ms) + 1e-13);
    }

    float attackTime (float cf2) const noexcept { return std::max (3.0f, 2.0f * T1 / cf2); }

    // The one-pole coefficient of a time in ms.
    float coefficient (float timeMs) const noexcept { return (float) std::exp (-1.0 / ((double) timeMs * fs * 0.001)); }

    // Envelope, target and gain with the current A and B.
    float applyGain (float k, float x) noexcept
    {
        env = (float) ((double) std::max (std::fabs (k) - env, 0.0f) * (1.0 - (double) A) + (double) B * (double) env);

        const float target = env < threshold ? 0.0f : 1.0f;

        // The counters saturate instead of overflowing after hours of one state;
        // once past the hold their exact value no longer matters.
        if (previousGain > target)
        {
            openCounter = 0;
            if (closeCounter < INT_MAX)
                ++closeCounter;
            if (!(hold > (float) closeCounter))
                gain = A * gain + (1.0f - A) * target;
        }
        else
        {
            closeCounter = 0;
            if (openCounter < INT_MAX)
                ++openCounter;
            if (!(hold > (float) openCounter))
                gain = B * gain + (1.0f - B) * target;
        }
        previousGain = gain;

        return gain * x;
    }

    double fs = 44100.0;
    float A = 0.0f, B = 0.0f;
    float threshold = 0.0f;
    float hold = 0.0f;
    int closeCounter = 0, openCounter = 0;
    float env = 0.0f;
    float previousGain = 0.0f, gain = 0.0f;
    bool adaptive = false;
    float c = 0.0f;
    float pk = 0.0f, ms = 1.0f;
    float T1 = 0.0f, T2 = 0.0f;
    float attackMs = 0.0f, releaseMs = 0.0f;
    // With T1 = T2 the release time 2 T2 / cf2 - 2 T1 / cf2 is 0 (or NaN)
    // whatever the key, so tR is always the 3 ms minimum and B this constant,
    // computed from the same expression once per prepare.
    bool equalBaseTimes = false;
    float minimumTimeRelease = 0.0f;
    // The vector code's error bound for fs (in units of 2^-53), and whether it serves this gate.
    int toleranceUlps = -1;
    bool vectorised = false;

    GateLane toLane (const GateKeyFilter& filter) const noexcept;
    void fromLane (const GateLane& lane, GateKeyFilter& filter) noexcept;
};
