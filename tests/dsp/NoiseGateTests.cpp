/*
 * Tests the per-sample noise gate: its fixed state before prepare, what prepare derives from the
 * rate, and an attack time that follows the key's crest factor. It also covers how an envelope
 * equal to the threshold counts, the 3 ms hold before the gain moves, the state kept across
 * prepare, and block processing that matches processSample bit for bit. timeConstantMs turns a
 * coefficient back into milliseconds so timing can be checked in readable units.
 */
#include "dsp/NoiseGate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

NoiseGate preparedGate (double rate, float threshold)
{
    NoiseGate gate;
    gate.prepare (rate);
    gate.setThreshold (threshold);
    return gate;
}

// Feeds n key samples with a unit signal and drops the outputs; only the gate's state afterwards
// matters.
void run (NoiseGate& gate, int n, const std::function<float (int)>& key)
{
    for (int i = 0; i < n; ++i)
        gate.processSample (key (i), 1.0f);
}

// Time constant in ms behind a one-pole coefficient a = exp(-1 / (t fs 0.001)).
double timeConstantMs (float coefficient, double rate)
{
    // Inverts the formula: ln a = -1 / (t fs 0.001), so t = -1 / (ln a fs 0.001). At 48 kHz a 10
    // ms constant has a = exp(-1/480), about 0.99792.
    return -1.0 / (std::log ((double) coefficient) * rate * 0.001);
}

float silence (int)
{
    return 0.0f;
}

float steadyKey (int)
{
    return 0.5f;
}
} // namespace

TEST (NoiseGate, StartsClosedWithFixedTimingUntilPrepared)
{
    NoiseGate gate;
    // Before prepare the rate reads as 44100, and the gate is closed, with a zero envelope and
    // fixed rather than adaptive timing.
    EXPECT_EQ (gate.getSampleRate (), 44100.0);
    EXPECT_EQ (gate.getGain (), 0.0f);
    EXPECT_EQ (gate.getEnvelope (), 0.0f);
    EXPECT_FALSE (gate.isAdaptive ());
}

TEST (NoiseGate, PrepareSetsHoldAndSeedsForTheHostRate)
{
    struct Case
    {
        double rate;
        float hold;
    };
    // The hold is 3 ms in samples: 44100 x 0.003 = 132.3 and 48000 x 0.003 = 144. The threshold
    // starts at 10^(-90/20), and the timing at a 10 ms attack and a 100 ms release.
    for (const auto& c : { Case{ 44100.0, 132.3f }, Case{ 48000.0, 144.0f }, Case{ 96000.0, 288.0f } })
    {
        SCOPED_TRACE (c.rate);
        NoiseGate gate;
        gate.prepare (c.rate);
        EXPECT_EQ (gate.getSampleRate (), c.rate);
        EXPECT_FLOAT_EQ (gate.getHold (), c.hold);
        EXPECT_EQ (gate.getThreshold (), 3.1622776e-5f); // -90 dB
        EXPECT_TRUE (gate.isAdaptive ());
        EXPECT_NEAR (timeConstantMs (gate.getAttackCoefficient (), c.rate), 10.0, 0.01);
        EXPECT_NEAR (timeConstantMs (gate.getReleaseCoefficient (), c.rate), 100.0, 0.1);
    }
}

TEST (NoiseGate, TimingFollowsTheKeysCrestFactor)
{
    // Closing (attack) time 2 T1 / cf2 with T1 = 40 ms, at least 3 ms; the
    // opening (release) time is always 3 ms.
    struct Case
    {
        const char* name;
        std::function<float (int)> key;
        double attackMs, tolerance;
    };
    const double rate = 48000.0;
    // A steady key has cf2 = 1, so 2 x 40 / 1 = 80 ms; a sine has cf2 = 2, giving 40 ms. A 0.9
    // click every 480 samples (10 ms) drives the ratio so high that the 3 ms floor applies.
    const Case cases[] = {
        { "constant key, cf2 = 1", steadyKey, 80.0, 0.8 },
        { "sine key, cf2 = 2", [rate] (int i) { return (float) (0.5 * std::sin (2.0 * pi * 1000.0 * i / rate)); }, 40.0,
          0.4 },
        { "sparse clicks", [] (int i) { return i % 480 == 0 ? 0.9f : 0.0f; }, 3.0, 1e-3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto gate = preparedGate (rate, 1e-3f);
        // Three seconds let the crest detector settle before the coefficients are read.
        run (gate, (int) (3.0 * rate), c.key);
        EXPECT_NEAR (timeConstantMs (gate.getAttackCoefficient (), rate), c.attackMs, c.tolerance);
        EXPECT_NEAR (timeConstantMs (gate.getReleaseCoefficient (), rate), 3.0, 1e-3);
    }
}

TEST (NoiseGate, EnvelopeExactlyAtTheThresholdKeepsTheGateOpen)
{
    // A copy of the gate predicts the next envelope value, which then becomes
    // the threshold (or the next float above it).
    for (bool justAbove : { false, true })
    {
        SCOPED_TRACE (justAbove ? "threshold one step above the envelope" : "threshold at the envelope");
        // From a zero threshold, 0.1 s of steady key opens the gate.
        auto gate = preparedGate (48000.0, 0.0f);
        run (gate, 4800, steadyKey);
        ASSERT_GT (gate.getGain (), 0.99f);

        for (int i = 0; i < 48000; ++i)
        {
            // The copy runs the same sample ahead of time, so its envelope is exactly what the
            // gate compares next. Equal keeps the gate open and one float above closes it, so the
            // test is envelope >= threshold.
            auto probe = gate;
            probe.processSample (0.5f, 1.0f);
            const float env = probe.getEnvelope ();
            gate.setThreshold (justAbove ? std::nextafter (env, std::numeric_limits<float>::infinity ()) : env);
            gate.processSample (0.5f, 1.0f);
        }
        if (justAbove)
            EXPECT_LT (gate.getGain (), 0.01f);
        else
            EXPECT_GT (gate.getGain (), 0.99f);
    }
}

TEST (NoiseGate, SilentKeyOpensAZeroThresholdButNotAPositiveOne)
{
    struct Case
    {
        float threshold;
        bool opens;
    };
    // A silent key gives an envelope of 0, which passes 0 >= 0 but not 0 >= 1e-9.
    for (const auto& c : { Case{ 0.0f, true }, Case{ 1e-9f, false } })
    {
        SCOPED_TRACE (c.threshold);
        auto gate = preparedGate (44100.0, c.threshold);
        run (gate, 4410, silence);
        EXPECT_EQ (gate.getGain () > 0.99f, c.opens);
    }
}

TEST (NoiseGate, WaitsThreeMillisecondsThenMovesWithItsTimeConstants)
{
    // At 48 kHz the hold is exactly 144 samples: after the target flips, the
    // gain stays for 143 samples and moves on the 144th.
    const double rate = 48000.0;
    const float threshold = 0.005f;
    auto gate = preparedGate (rate, threshold);
    run (gate, (int) (3.0 * rate), steadyKey); // long enough for the crest detector to settle
    ASSERT_GT (gate.getGain (), 0.99f);

    struct Phase
    {
        const char* name;
        float key;
        bool opening;
    };
    for (const auto& phase : { Phase{ "closing", 0.0f, false }, Phase{ "opening", 0.5f, true } })
    {
        SCOPED_TRACE (phase.name);
        // Run until the envelope crosses the threshold.
        int guard = 0;
        for (;;)
        {
            gate.processSample (phase.key, 1.0f);
            if ((gate.getEnvelope () >= threshold) == phase.opening)
                break;
            // Fails after one second of samples instead of looping forever.
            ASSERT_LT (++guard, (int) rate) << "the envelope never crossed";
        }
        const float held = gate.getGain ();
        // The crossing sample starts the hold; with the 142 samples here, 143 samples keep the
        // gain and the next one changes it.
        for (int i = 1; i < 143; ++i)
        {
            gate.processSample (phase.key, 1.0f);
            ASSERT_EQ (gate.getGain (), held) << "sample " << i << " of the hold";
        }
        gate.processSample (phase.key, 1.0f);
        ASSERT_NE (gate.getGain (), held) << "the gain moves on the 144th sample";

        if (phase.opening)
        {
            // One 3 ms time constant later the gap to fully open is down to 1/e.
            const float gap = 1.0f - held;
            // The moving sample plus these 143 make 144 samples, one 3 ms constant at 48 kHz, so
            // the gap shrinks by exp(-1).
            run (gate, 143, [&] (int) { return phase.key; });
            EXPECT_NEAR ((1.0f - gate.getGain ()) / gap, std::exp (-1.0f), 0.01f);
        }
        else
        {
            // After a steady key the gate closes with an 80 ms time constant.
            EXPECT_NEAR (timeConstantMs (gate.getAttackCoefficient (), rate), 80.0, 1.0);
            const float before = gate.getGain ();
            gate.processSample (phase.key, 1.0f);
            // Closing multiplies the gain by the attack coefficient on each sample.
            EXPECT_FLOAT_EQ (gate.getGain (), gate.getAttackCoefficient () * before);
            // Let it close before the note comes back.
            run (gate, (int) rate, silence);
            ASSERT_LT (gate.getGain (), 1e-3f);
        }
    }
}

TEST (NoiseGate, ScalesTheSignalByItsGain)
{
    auto gate = preparedGate (44100.0, 0.0f);
    run (gate, 4410, steadyKey);
    const float gainBefore = gate.getGain ();
    auto probe = gate;
    probe.processSample (0.5f, 1.0f);
    // The gain is updated before it scales the signal: the output equals the probe's gain after
    // the same sample, times -3.
    EXPECT_EQ (gate.processSample (0.5f, -3.0f), probe.getGain () * -3.0f);
    EXPECT_GT (gainBefore, 0.0f);
}

TEST (NoiseGate, KeepsItsStateAcrossPrepare)
{
    auto gate = preparedGate (44100.0, 1e-3f);
    run (gate, 4410, steadyKey);
    const float env = gate.getEnvelope (), gain = gate.getGain ();
    const int openCounter = gate.getOpenCounter ();
    ASSERT_GT (gain, 0.0f);

    // A prepare at a new rate keeps the envelope, gain and counter, so a rate change doesn't
    // restart the gate.
    gate.prepare (96000.0);
    EXPECT_EQ (gate.getEnvelope (), env);
    EXPECT_EQ (gate.getGain (), gain);
    EXPECT_EQ (gate.getOpenCounter (), openCounter);
    EXPECT_EQ (gate.getThreshold (), 3.1622776e-5f) << "the threshold returns to -90 dB until the block update";
}

TEST (NoiseGate, BlockProcessingGivesTheBitsOfSampleBySampleProcessing)
{
    // Bursts of tone, silence and clicks, in blocks of uneven sizes; also
    // before prepare, where the timing is fixed.
    const auto key = [] (int i)
    {
        const int phase = i % 9000;
        if (phase < 3000)
            return (float) (0.4 * std::sin (2.0 * pi * 220.0 * i / 48000.0) * std::exp (-phase / 2000.0));
        if (phase < 6000)
            return 0.0f;
        return phase % 480 == 0 ? 0.9f : 1e-6f;
    };
    for (const bool prepared : { true, false })
    {
        SCOPED_TRACE (prepared ? "prepared" : "unprepared");
        // An unprepared gate is copied as well, to cover the fixed timing.
        NoiseGate block = prepared ? preparedGate (48000.0, 2e-3f) : NoiseGate ();
        NoiseGate single = block;
        const int total = 40000;
        const int sizes[] = { 1, 64, 65, 300, 7, 512, 63 };
        std::vector<float> keys ((size_t) total), x ((size_t) total), y ((size_t) total);
        for (int i = 0; i < total; ++i)
        {
            keys[(size_t) i] = key (i);
            x[(size_t) i] = y[(size_t) i] = (float) std::sin (0.01 * i);
        }
        for (int start = 0, b = 0; start < total; ++b)
        {
            const int n = std::min (sizes[b % 7], total - start);
            // process works in place on x, and y gets the per-sample results, so the two can be
            // compared sample by sample.
            block.process (keys.data () + start, x.data () + start, n);
            start += n;
        }
        for (int i = 0; i < total; ++i)
            y[(size_t) i] = single.processSample (keys[(size_t) i], y[(size_t) i]);

        for (int i = 0; i < total; ++i)
            ASSERT_EQ (std::memcmp (&x[(size_t) i], &y[(size_t) i], sizeof (float)), 0) << "sample " << i;
        EXPECT_EQ (block.getEnvelope (), single.getEnvelope ());
        EXPECT_EQ (block.getGain (), single.getGain ());
        EXPECT_EQ (block.getAttackCoefficient (), single.getAttackCoefficient ());
        EXPECT_EQ (block.getReleaseCoefficient (), single.getReleaseCoefficient ());
        EXPECT_EQ (block.getOpenCounter (), single.getOpenCounter ());
        EXPECT_EQ (block.getCloseCounter (), single.getCloseCounter ());
        if (prepared) // the 3 ms release, exactly as the per-sample formula gives it
        {
            // The float 3 ms is widened to double before the exp, and the result is then rounded
            // to float.
            EXPECT_EQ (block.getReleaseCoefficient (), (float) std::exp (-1.0 / ((double) 3.0f * 48000.0 * 0.001)));
        }
    }
}
