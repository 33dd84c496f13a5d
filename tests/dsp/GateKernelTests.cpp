/*
 * Checks the vectorised gate against the per-sample gate bit for bit. gateKernelCoefficients must
 * give the same attack coefficient as gateReferenceCoefficient for every attack time tried. Rates
 * without a usable tolerance must leave NoiseGate on its per-sample path. NoiseGate::processKeyed
 * over one or two channels must reproduce the output and all the state that processSample with its
 * own GateKeyFilter leaves. Tests that need the vector code skip when gateKernelSupported reports
 * no support.
 */
#include "dsp/GateKernel.h"
#include "dsp/NoiseGate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Fills in the lane fields the kernel reads: the rate, the scale from milliseconds to samples,
// twiceT1, and the tolerance from gateKernelToleranceUlps, which is negative at a rate such as
// 1000 Hz.
GateLane laneForRate (double fs)
{
    GateLane lane{};
    lane.fs = fs;
    lane.msScale = fs * 0.001;
    lane.twiceT1 = 80.0f;
    lane.toleranceUlps = gateKernelToleranceUlps (fs);
    return lane;
}

// Reinterprets the bits. For positive floats the bit patterns grow with the value, so adding 1 to
// the pattern steps to the next larger float.
std::uint32_t bitsOf (float f)
{
    std::uint32_t u;
    std::memcpy (&u, &f, sizeof u);
    return u;
}

float floatOf (std::uint32_t u)
{
    float f;
    std::memcpy (&f, &u, sizeof f);
    return f;
}

const double gateRates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
} // namespace

// The attack time tA is a float of at least 3 ms. Every float from 3 up to
// the time beyond which exp(-1 / (tA fs 0.001)) lies within 2^-27 of 1 (both
// sides then give exactly 1) is tried, and then every 4096th float up to the
// largest one.
TEST (GateKernel, AttackCoefficientsEqualTheDoubleExpForEveryAttackTime)
{
    if (!gateKernelSupported ())
        GTEST_SKIP () << "this processor has no AVX2 and FMA: the gate runs the per-sample code only";

    for (const double fs : gateRates)
    {
        SCOPED_TRACE (fs);
        const GateLane lane = laneForRate (fs);
        ASSERT_GE (lane.toleranceUlps, 0);

        // The dense range ends at twice 2^27 divided by the samples per millisecond; at 48 kHz
        // that is 2^28 / 48, about 5.6 million ms.
        const float everyFloatUpTo = (float) (std::ldexp (1.0, 27) / (fs * 0.001)) * 2.0f;
        const std::uint32_t first = bitsOf (3.0f), dense = bitsOf (everyFloatUpTo);
        const std::uint32_t last = bitsOf (std::numeric_limits<float>::max ());

        constexpr int chunk = 8192;
        std::vector<float> times (chunk), kernel (chunk);
        std::int64_t tried = 0, differing = 0;
        // Fills chunks of up to 8192 times, stepping one float at a time below the dense limit and
        // 4096 floats at a time above it; the last chunk is usually partial.
        for (std::uint64_t u = first; u <= last;)
        {
            int n = 0;
            for (; n < chunk && u <= last; ++n)
            {
                times[(size_t) n] = floatOf ((std::uint32_t) u);
                u += u < dense ? 1 : 4096;
            }
            // The kernel gets a count rounded up to a multiple of eight, so 13 becomes 16. The
            // extra slots hold 3 ms, a valid attack time, and their results are never checked.
            const int padded = (n + 7) & ~7;
            for (int i = n; i < padded; ++i)
                times[(size_t) i] = 3.0f;
            gateKernelCoefficients (lane, times.data (), kernel.data (), padded);
            for (int i = 0; i < n; ++i)
            {
                const float reference = gateReferenceCoefficient (times[(size_t) i], fs);
                // Every mismatch is counted, but only the first five are reported, so an error
                // that hits every time doesn't flood the output.
                if (bitsOf (kernel[(size_t) i]) != bitsOf (reference) && differing++ < 5)
                    ADD_FAILURE () << "tA " << times[(size_t) i] << ": " << kernel[(size_t) i] << " instead of "
                                   << reference;
            }
            tried += n;
        }
        EXPECT_EQ (differing, 0) << "of " << tried << " attack times";
        // Guards against a sweep that stepped sparsely all the way: stepping by 4096 from 3.0f to
        // the largest float tries only about 260 thousand times.
        EXPECT_GT (tried, 100000000);
    }
}

TEST (GateKernel, RatesTooLowForThePolynomialLeaveTheGateToThePerSampleCode)
{
    // A negative tolerance marks a rate the kernel's polynomial doesn't serve, and a gate prepared
    // at such a rate reports that it isn't vectorised.
    EXPECT_LT (gateKernelToleranceUlps (1000.0), 0);
    EXPECT_GE (gateKernelToleranceUlps (8000.0), 0);
    NoiseGate gate;
    gate.prepare (1000.0);
    EXPECT_FALSE (gate.isVectorised ());
}

// A minute of keys that open, hold and close the gate, with clicks, noise and
// silence: the two-channel code gives the bits of the per-sample code, in
// stereo and mono, in blocks of uneven sizes. The quiet pattern adds seconds
// of digital silence, where the detector's mean falls to its 1e-13 floor and
// its peak to 0, and hiss from -120 to -60 dBFS around the levels where the
// vector code starts or stops adding the 1e-13 terms.
TEST (GateKernel, TwoChannelGateGivesTheBitsOfThePerSampleGate)
{
    struct Case
    {
        double fs;
        int channels;
        float threshold;
        bool quiet;
    };
    // Covers stereo and mono and several rates, including 1000 Hz where the gate stays per-sample,
    // plus two quiet cases whose thresholds sit among the hiss levels.
    const Case cases[] = { { 44100.0, 2, 2e-3f, false }, { 48000.0, 1, 5e-4f, false }, { 96000.0, 2, 1e-2f, false },
                           { 8000.0, 2, 2e-3f, false },  { 1000.0, 2, 2e-3f, false },  { 48000.0, 2, 1e-5f, true },
                           { 44100.0, 1, 3e-7f, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message ()
                      << c.fs << " Hz, " << c.channels << " channels" << (c.quiet ? ", quiet" : ""));
        const int total = (int) (c.fs * 60.0);
        std::mt19937 random (7);
        std::normal_distribution<float> noise (0.0f, 1.0f);
        const auto busyKey = [&] (int i, double t, int ch)
        {
            // Busy pattern: a decaying tone up to 700 ms, faint noise to 1100, a 0.9 click every
            // 10 ms to 1600, louder noise to 1900, then silence to the end of the 2.3 s cycle.
            const int phase = (int) std::fmod (t * 1000.0, 2300.0); // ms within a 2.3 s pattern
            if (phase < 700)
                return (float) (0.4 * std::sin (2.0 * pi * (110.0 + 55.0 * ch) * t) * std::exp (-phase / 300.0));
            if (phase < 1100)
                return 1e-4f * noise (random);
            if (phase < 1600)
                return (i % (int) (c.fs * 0.01)) == 0 ? 0.9f : 0.0f;
            if (phase < 1900)
                return 0.02f * noise (random);
            return 0.0f;
        };
        const auto quietKey = [&] (double t, int ch)
        {
            // Quiet pattern: a short decaying tone, silence from 300 ms to 5 s, then seven
            // one-second hiss levels; (phase - 5000) / 1000 runs from 0 to 6, within the array.
            const int phase = (int) std::fmod (t * 1000.0, 12000.0); // ms within a 12 s pattern
            if (phase < 300)
                return (float) (0.3 * std::sin (2.0 * pi * (220.0 + 55.0 * ch) * t) * std::exp (-phase / 100.0));
            if (phase < 5000)
                return 0.0f;
            const float hiss[] = { 1e-6f, 1e-5f, 3e-5f, 1e-4f, 1e-3f, 0.0f, 3e-6f };
            return hiss[(phase - 5000) / 1000] * noise (random);
        };
        std::vector<float> dry[2], samples[2], expected[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            dry[ch].resize ((size_t) total);
            samples[ch].resize ((size_t) total);
            for (int i = 0; i < total; ++i)
            {
                const double t = i / c.fs;
                dry[ch][(size_t) i] = c.quiet ? quietKey (t, ch) : busyKey (i, t, ch);
                // The gated signal is a sine independent of the key, so any difference in gain
                // shows in the output.
                samples[ch][(size_t) i] = (float) std::sin (0.01 * i + ch);
            }
            expected[ch] = samples[ch];
        }

        NoiseGate gates[2], reference[2];
        GateKeyFilter filters[2], referenceFilters[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            gates[ch].prepare (c.fs);
            gates[ch].setThreshold (c.threshold);
            filters[ch].g = (float) std::tan (pi * 312.0 / c.fs);
            // The references are copied after prepare and setThreshold, so both paths start from
            // identical state.
            reference[ch] = gates[ch];
            referenceFilters[ch] = filters[ch];
        }

        // Reference path: each key sample goes through its own filter, then into the per-sample
        // gate; only the channels under test are run.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < total; ++i)
                expected[ch][(size_t) i] = reference[ch].processSample (
                    referenceFilters[ch].process (dry[ch][(size_t) i]), expected[ch][(size_t) i]);

        NoiseGate* gatePointers[2] = { &gates[0], &gates[1] };
        // The sizes cycle through 1, counts that aren't multiples of eight and large blocks, so
        // block edges fall at varied offsets within the vector lanes.
        const int sizes[] = { 512, 1, 64, 67, 300, 7, 2048, 63, 4 };
        for (int start = 0, b = 0; start < total; ++b)
        {
            const int n = std::min (sizes[b % 9], total - start);
            const float* keys[2] = { dry[0].data () + start, dry[1].data () + start };
            float* outputs[2] = { samples[0].data () + start, samples[1].data () + start };
            NoiseGate::processKeyed (gatePointers, filters, keys, outputs, c.channels, n);
            start += n;
        }

        for (int ch = 0; ch < c.channels; ++ch)
        {
            // memcmp compares bits, so even values that are equal under ==, such as 0 and -0,
            // fail.
            ASSERT_EQ (std::memcmp (samples[ch].data (), expected[ch].data (), sizeof (float) * (size_t) total), 0)
                << "channel " << ch;
            EXPECT_EQ (gates[ch].getEnvelope (), reference[ch].getEnvelope ());
            EXPECT_EQ (gates[ch].getGain (), reference[ch].getGain ());
            EXPECT_EQ (gates[ch].getAttackCoefficient (), reference[ch].getAttackCoefficient ());
            EXPECT_EQ (gates[ch].getReleaseCoefficient (), reference[ch].getReleaseCoefficient ());
            EXPECT_EQ (gates[ch].getOpenCounter (), reference[ch].getOpenCounter ());
            EXPECT_EQ (gates[ch].getCloseCounter (), reference[ch].getCloseCounter ());
            EXPECT_EQ (filters[ch].s, referenceFilters[ch].s);
        }
    }
}

// A gate held open for longer than a float counts exactly: the run stays at
// its ceiling of 2^24 samples instead of growing past what the counters hold,
// and the gate stays open.
TEST (GateKernel, RunOfMoreThanTwoToTheTwentyFourSamplesSaturates)
{
    if (!gateKernelSupported ())
        GTEST_SKIP () << "this processor has no AVX2 and FMA: the gate runs the per-sample code only";

    NoiseGate gates[2];
    GateKeyFilter filters[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        gates[ch].prepare (48000.0);
        gates[ch].setThreshold (1e-3f);
        filters[ch].g = (float) std::tan (pi * 312.0 / 48000.0);
    }
    ASSERT_TRUE (gates[0].isVectorised ());

    // Blocks of 4096 run until at least 2^24 + 10000 samples are done: 4099 blocks, or 16,789,504
    // samples.
    constexpr int block = 4096;
    std::vector<float> keys ((size_t) block), samples[2];
    for (int i = 0; i < block; ++i)
        keys[(size_t) i] = (i % 2 == 0) ? 0.5f : -0.5f; // passes the key's high-pass
    const float* keyPointers[2] = { keys.data (), keys.data () };
    NoiseGate* gatePointers[2] = { &gates[0], &gates[1] };
    const long long total = (1LL << 24) + 10000;
    for (long long done = 0; done < total; done += block)
    {
        // Refilling the signal with 1.0 each block makes the last output equal the gain at that
        // sample.
        for (auto& channel : samples)
            channel.assign ((size_t) block, 1.0f);
        float* outputs[2] = { samples[0].data (), samples[1].data () };
        NoiseGate::processKeyed (gatePointers, filters, keyPointers, outputs, 2, block);
    }
    for (int ch = 0; ch < 2; ++ch)
    {
        // The open counter stops at 2^24 although more samples passed, and the close counter never
        // starts.
        EXPECT_EQ (gates[ch].getOpenCounter (), 1 << 24);
        EXPECT_EQ (gates[ch].getCloseCounter (), 0);
        EXPECT_GT (gates[ch].getGain (), 0.999f);
        EXPECT_EQ (samples[ch].back (), gates[ch].getGain ());
    }
}
