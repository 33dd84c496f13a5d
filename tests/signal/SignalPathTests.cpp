/*
 * Tests of the pedal's signal path, run through the Pedal harness, which lays out buses, prepares
 * the processor, writes normalised parameters and then feeds audio in host-sized blocks. Each test
 * builds fresh pedals so that smoothers, fades and gates start from the same state. Outputs are
 * compared against the dry input, against one another or against read-back chain state. The
 * file-local helpers supply the references for these comparisons: the oversampler's fractional
 * latency and its rounding, a linearly interpolated delay, and difference and peak measures that
 * can skip a settling region.
 */
#include "../support/CircuitReach.h"
#include "SignalTestSupport.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <iostream>
#include <limits>

using namespace signaltest;

namespace
{
// The oversampler the pedal is designed around: one 2x stage of polyphase IIR
// half-band filters, normal quality, no integer-latency compensation.
float oversamplerLatency ()
{
    // Builds a standalone oversampler only to read its latency, which is fractional; the tests
    // compare the chain's latency with this value and the host-reported latency with its rounding.
    juce::dsp::Oversampling<float> reference (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false,
                                              false);
    return reference.getLatencyInSamples ();
}

int roundedLatency (float latency)
{
    const auto previous = std::fegetround ();
    std::fesetround (FE_TONEAREST); // ties to even
    const int rounded = (int) std::nearbyint (latency);
    // Restores the caller's rounding mode so that later float code is not affected.
    std::fesetround (previous);
    return rounded;
}

// x read `delay` samples back with linear interpolation, silence before the start.
Signal delayedBy (const Signal& x, float delay)
{
    Signal y (x.size ());
    // Out-of-range indices read as zero, so samples before the start and past the end count as
    // silence.
    const auto at = [&x] (long i) { return i >= 0 && i < (long) x.size () ? x[(size_t) i] : 0.0f; };
    for (size_t i = 0; i < x.size (); ++i)
    {
        // With delay 1.25 and i = 3, position is 1.75, i0 is 1 and frac is 0.75, so y[3] =
        // 0.25·x[1] + 0.75·x[2]; at i = 0, both taps fall before the start and give 0.
        const double position = (double) i - (double) delay;
        const long i0 = (long) std::floor (position);
        const float frac = (float) (position - (double) i0);
        y[i] = (1.0f - frac) * at (i0) + frac * at (i0 + 1);
    }
    return y;
}

// Scans only a's length, so b must be at least as long; `from` skips samples still settling.
float maxDifference (const Signal& a, const Signal& b, size_t from = 0)
{
    float d = 0.0f;
    for (size_t i = from; i < a.size (); ++i)
        d = std::max (d, std::fabs (a[i] - b[i]));
    return d;
}

float peak (const Signal& x, size_t from = 0)
{
    float p = 0.0f;
    for (size_t i = from; i < x.size (); ++i)
        p = std::max (p, std::fabs (x[i]));
    return p;
}

// Two channels with different pitch and level, so a swapped or duplicated channel shows up as a
// mismatch.
Channels stereoTone (int n, double rate)
{
    return { tone (n, rate, 0.5, 196.0), tone (n, rate, 0.4, 147.0) };
}
} // namespace

TEST (SignalPath, MixAndPowerSelectTheDryInputDelayedInHq)
{
    // `dry` marks the settings where the output must equal the dry input.
    struct Case
    {
        bool hq;
        float mix, power;
        bool dry;
    };
    // Only MIX 1 with POWER 1 gives wet output; MIX 0 or POWER 0 gives dry whatever the other
    // control is.
    const Case cases[] = {
        { false, 0.0f, 1.0f, true }, { true, 0.0f, 1.0f, true },   { false, 0.0f, 0.0f, true },
        { false, 0.3f, 0.0f, true }, { false, 1.0f, 0.0f, true },  { true, 0.6f, 0.0f, true },
        { true, 1.0f, 0.0f, true },  { false, 1.0f, 1.0f, false }, { true, 1.0f, 1.0f, false },
    };
    const double rate = 44100.0;
    const float latency = oversamplerLatency ();
    ASSERT_GE (latency, 1.0f) << "the dry path reads at least one sample back";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message () << (c.hq ? "HQ" : "standard") << ", MIX " << c.mix << ", POWER " << c.power);
        Pedal pedal (rate);
        pedal.set (ParamIndex::hq, c.hq ? 1.0f : 0.0f);
        pedal.set (ParamIndex::mix, c.mix);
        pedal.set (ParamIndex::power, c.power);
        // High gain makes the wet path differ from the dry by well over the 0.05 threshold.
        pedal.set (ParamIndex::gain, 0.9f);
        const auto input = stereoTone ((int) (0.2 * rate), rate);
        const auto output = pedal.process (input);

        for (size_t ch = 0; ch < 2; ++ch)
        {
            // In HQ the reference is the input delayed by the oversampler's fractional latency,
            // not its rounding; in standard mode it is the input itself.
            const auto dry = c.hq ? delayedBy (input[ch], latency) : input[ch];
            // Dry cases must match to 1e-5 from the very first sample, with no settling region
            // skipped.
            if (c.dry)
                EXPECT_LT (maxDifference (output[ch], dry), 1e-5f) << "channel " << ch;
            else
                EXPECT_GT (maxDifference (output[ch], dry), 0.05f) << "channel " << ch;
        }
        // The circuit runs whatever the mix: its fade-in has completed.
        EXPECT_FALSE (pedal.chain ().getModel (0).isFadeActive ());
    }
}

TEST (SignalPath, ReportsTheRoundedOversamplerLatencyOnlyInHq)
{
    const float latency = oversamplerLatency ();
    // The latency is computed once, and the test expects the same fractional value at every rate.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        Pedal pedal (rate, 256);
        const auto silence = Channels (2, Signal (256, 0.0f));
        // The first block at default settings must report no latency.
        pedal.process (silence);
        EXPECT_EQ (pedal.processor.getLatencySamples (), 0);

        // Switching on, off and on again checks that the reported latency follows each change in
        // both directions.
        for (bool hq : { true, false, true })
        {
            pedal.set (ParamIndex::hq, hq ? 1.0f : 0.0f);
            pedal.process (silence);
            EXPECT_EQ (pedal.processor.getLatencySamples (), hq ? roundedLatency (latency) : 0);
            // The chain's fractional latency is expected in both modes; only the reported latency
            // drops to zero outside HQ, while the model's rate doubles in HQ.
            EXPECT_EQ (pedal.chain ().getFractionalLatency (), latency);
            EXPECT_EQ (pedal.chain ().getModel (0).getRate (), hq ? 2.0 * rate : rate);
            EXPECT_EQ (pedal.processor.getTailLengthSeconds (), 0.0);
        }
    }
}

TEST (SignalPath, MonoLayoutProcessesChannelZeroAndCopiesIt)
{
    const double rate = 48000.0;
    const int n = (int) (0.3 * rate);
    const auto voice = tone (n, rate);
    Signal other ((size_t) n);
    Noise noise;
    for (auto& v : other)
        v = noise (0.8f);

    for (bool hq : { false, true })
    {
        SCOPED_TRACE (hq ? "HQ" : "standard");
        // narrow gets a one-channel buffer and wide a two-channel buffer, both with a mono layout;
        // stereo is the two-channel comparison.
        Pedal narrow (rate, 512, 1), wide (rate, 512, 1), stereo (rate, 512, 2);
        for (auto* pedal : { &narrow, &wide, &stereo })
            pedal->set (ParamIndex::hq, hq ? 1.0f : 0.0f);

        Pedal wideSilent (rate, 512, 1);
        wideSilent.set (ParamIndex::hq, hq ? 1.0f : 0.0f);
        const auto narrowOut = narrow.process ({ voice });
        const auto wideOut = wide.process ({ voice, other });
        // The same as wide but with channel 1 silent, to show that channel 1's input is ignored.
        const auto wideSilentOut = wideSilent.process ({ voice, Signal (voice.size (), 0.0f) });
        const auto stereoOut = stereo.process ({ voice, other });

        // Channel 0 takes the same path in every layout; a mono buffer's
        // further channels neither feed nor reach it.
        for (size_t i = 0; i < voice.size (); ++i)
        {
            // Exact equality: channel 0 must be bit-identical across all three layouts.
            ASSERT_EQ (wideOut[0][i], narrowOut[0][i]) << "sample " << i;
            ASSERT_EQ (wideOut[0][i], stereoOut[0][i]) << "sample " << i;
        }
        // Channel 1 is a copy of channel 0's circuit output, whatever its own
        // input (MIX and POWER at 1, so after the smoothers it matches the mixed
        // channel 0); its own model never runs.
        EXPECT_TRUE (wideOut[1] == wideSilentOut[1]);
        // 0.1 s, which is 4800 samples at 48 kHz, lets the MIX and POWER smoothers settle before
        // the relative comparison.
        const size_t settled = (size_t) (0.1 * rate);
        EXPECT_LT (maxDifference (wideOut[1], wideOut[0], settled), 1e-4f * peak (wideOut[0], settled));
        // The stereo pedal processes its own channel 1 input, so its output must differ clearly
        // from the mono copy.
        EXPECT_GT (maxDifference (wideOut[1], stereoOut[1]), 0.1f);
        // A fade still active with its counter at 0 shows that model 1 never advanced.
        EXPECT_TRUE (wide.chain ().getModel (1).isFadeActive ());
        EXPECT_EQ (wide.chain ().getModel (1).getFadeCounter (), 0);
    }

    // Only channel 0 is gated: at -10 dBFS a quiet note is shut on channel 0,
    // while the copy on channel 1 keeps sounding.
    Pedal gated (rate, 512, 1);
    // GATE at 1 puts the threshold at -10 dBFS, about 0.316, far above the 0.05 note.
    gated.set (ParamIndex::gate, 1.0f);
    const auto quiet = tone (n, rate, 0.05);
    const auto out = gated.process ({ quiet, quiet });
    // From 0.2 s, that is 9600 samples at 48 kHz, the gate has had time to close.
    const size_t tail = (size_t) (0.2 * rate);
    EXPECT_LT (peak (out[0], tail), 1e-4f);
    EXPECT_GT (peak (out[1], tail), 1e-2f);
    // Channel 1's gate envelope stays at zero because that gate never runs.
    EXPECT_EQ (gated.chain ().getGate (1).getEnvelope (), 0.0f);
}

TEST (SignalPath, CircuitIndicesAboveThreeKeepTheLastCircuitButRestartTheFade)
{
    const double rate = 44100.0;
    const auto block = Channels (2, tone (256, rate));
    for (int k = 4; k <= 23; ++k)
    {
        // For example, k = 6 starts from circuit 2; setCircuit writes k / 23 to MODS.
        const int previous = k % 4;
        SCOPED_TRACE (testing::Message () << previous << " -> " << k);
        Pedal pedal (rate, 256);
        pedal.setCircuit (previous);
        // 1024 samples outlast the 441-sample fade, so the first circuit's fade has finished.
        pedal.process (Channels (2, tone (1024, rate)));
        ASSERT_FALSE (pedal.chain ().getModel (0).isFadeActive ());
        // A copy, kept for comparing stage values after the switch.
        const auto before = pedal.chain ().getModel (0);
        // Clears the flag raised by the first selection, so the next check sees only the change to
        // k.
        ASSERT_TRUE (pedal.processor.consumeCircuitChanged ());

        pedal.setCircuit (k);
        pedal.process (block);

        EXPECT_EQ (pedal.processor.getActiveCircuitIndex (), k);
        EXPECT_TRUE (pedal.processor.consumeCircuitChanged ());
        EXPECT_EQ (pedal.processor.getCurrentCircuitName (), CircuitModel::getCircuitName (previous));
        for (int c = 0; c < 2; ++c)
        {
            const auto& model = pedal.chain ().getModel (c);
            EXPECT_EQ (model.getCircuitType (), k);
            EXPECT_EQ (model.getCircuitNameIndex (), previous);
            for (int stage = 1; stage <= CircuitModel::numStages; ++stage)
                EXPECT_EQ (model.getStage (stage).c, before.getStage (stage).c) << "S" << stage;
            EXPECT_EQ (model.getClipperTable ().getPositiveModel (),
                       CircuitModel::getComponents (previous).positiveDiode);
            EXPECT_TRUE (model.isFadeActive ());
            // One 256-sample block into a restarted 441-sample fade leaves the counter at 256.
            EXPECT_EQ (model.getFadeCounter (), 256);
            // 441 samples is 10 ms at 44.1 kHz.
            EXPECT_EQ (model.getFadeLength (), 441);
        }
    }
}

TEST (SignalPath, InputAndOutputGainsSpanPlusMinus24Decibels)
{
    struct Case
    {
        float normalised, gain;
    };
    // 0.0631 ≈ 10^(-24/20) and 15.85 ≈ 10^(24/20); the midpoint 0.5 is 0 dB. The tolerance is 0.1
    // % of the expected gain.
    for (const auto& c : { Case{ 0.0f, 0.0631f }, Case{ 0.5f, 1.0f }, Case{ 1.0f, 15.85f } })
    {
        SCOPED_TRACE (c.normalised);
        Pedal pedal;
        pedal.set (ParamIndex::inputGain, c.normalised);
        pedal.set (ParamIndex::outputGain, c.normalised);
        // A block is needed before the written values reach the chain.
        pedal.process (Channels (2, Signal (64, 0.0f)));
        EXPECT_NEAR (pedal.chain ().getInputGain (), c.gain, 0.001f * c.gain);
        EXPECT_NEAR (pedal.chain ().getOutputGain (), c.gain, 0.001f * c.gain);
    }
}

TEST (SignalPath, GainsActAtTheCircuitsInputAndOutput)
{
    // Output gain scales the wet signal; input gain is the same as a louder or
    // quieter input. With MIX and POWER at 1 the output is all wet once the
    // smoothers have settled.
    const double rate = 44100.0;
    const int n = (int) (0.5 * rate);
    // Only samples after 0.3 s are compared, so smoothing ramps do not count.
    const size_t settled = (size_t) (0.3 * rate);
    const auto input = stereoTone (n, rate);
    const auto silence = Channels (2, Signal (64, 0.0f));

    for (float extreme : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (extreme);
        Pedal reference, outputGain, inputGain;
        outputGain.set (ParamIndex::outputGain, extreme);
        inputGain.set (ParamIndex::inputGain, extreme);
        for (auto* pedal : { &reference, &outputGain, &inputGain })
            pedal->process (silence); // applies the parameters

        const auto plain = reference.process (input);
        const auto scaled = outputGain.process (input);
        // Reads the gain actually applied, so this test does not depend on the decibel mapping.
        const float g = outputGain.chain ().getOutputGain ();
        Channels preScaled = input;
        const float gi = inputGain.chain ().getInputGain ();
        for (auto& channel : preScaled)
            for (auto& v : channel)
                v *= gi;
        const auto fromInputGain = inputGain.process (input);
        // The reference pedal continues from its earlier run, which is one more reason to compare
        // only settled samples.
        const auto fromLouderInput = reference.process (preScaled);

        for (size_t ch = 0; ch < 2; ++ch)
        {
            Signal expected (plain[ch]);
            for (auto& v : expected)
                v *= g;
            EXPECT_LT (maxDifference (scaled[ch], expected, settled), 1e-4f * peak (expected, settled));
            EXPECT_LT (maxDifference (fromInputGain[ch], fromLouderInput[ch], settled),
                       1e-4f * peak (fromLouderInput[ch], settled));
        }
    }
}

TEST (SignalPath, GateRunsOnlyAboveOneThousandth)
{
    struct Case
    {
        float value;
        bool on;
    };
    const double rate = 44100.0;
    const int n = (int) (0.4 * rate);
    const auto quiet = Channels (2, tone (n, rate, 0.02));

    Pedal ungated (rate);
    const auto reference = ungated.process (quiet);

    // The cases straddle 0.001: that value itself still leaves the gate off, and 0.0011 turns it
    // on.
    for (const auto& c : { Case{ 0.0f, false }, Case{ 0.0005f, false }, Case{ 0.001f, false }, Case{ 0.0011f, true },
                           Case{ 0.5f, true }, Case{ 1.0f, true } })
    {
        SCOPED_TRACE (c.value);
        Pedal pedal (rate);
        pedal.set (ParamIndex::gate, c.value);
        const auto out = pedal.process (quiet);
        EXPECT_EQ (pedal.chain ().isGateOn (), c.on);
        if (!c.on)
        {
            for (size_t ch = 0; ch < 2; ++ch)
                EXPECT_TRUE (out[ch] == reference[ch]) << "channel " << ch;
            EXPECT_EQ (pedal.chain ().getGate (0).getEnvelope (), 0.0f) << "the gate's state is untouched";
            EXPECT_EQ (pedal.chain ().getGate (0).getGain (), 0.0f);
        }
        else
        {
            EXPECT_GT (pedal.chain ().getGate (0).getEnvelope (), 0.0f);
        }
    }

    // Threshold from -100 dBFS at 0 to -10 dBFS at 1; at -10 dBFS the quiet
    // note is shut.
    Pedal lowest (rate), highest (rate);
    highest.set (ParamIndex::gate, 1.0f);
    // The default GATE value is used here; a block is processed so that the chain holds its
    // threshold.
    lowest.process (Channels (2, Signal (64, 0.0f)));
    const auto shut = highest.process (quiet);
    // 1e-5 is -100 dBFS and 0.3162 is -10 dBFS.
    EXPECT_NEAR (lowest.chain ().getGate (0).getThreshold (), 1e-5f, 1e-8f);
    EXPECT_NEAR (highest.chain ().getGate (0).getThreshold (), 0.3162f, 0.0005f);
    // After 0.3 s the shut note must be more than 60 dB below the ungated output.
    EXPECT_LT (peak (shut[0], (size_t) (0.3 * rate)), 1e-3f * peak (reference[0], (size_t) (0.3 * rate)));
}

TEST (SignalPath, ExtremeSettingsAndInputsStayFinite)
{
    const double rate = 44100.0;
    const int n = (int) (0.25 * rate);
    // A thousand times the smallest subnormal float is still subnormal, exercising denormal
    // handling.
    const float denormal = std::numeric_limits<float>::denorm_min () * 1000.0f;

    struct Input
    {
        const char* name;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        float (*sample) (int i, Noise& noise, float tiny);
    };
    // Inputs reach ±10, which is 20 dB over full scale.
    const Input inputs[] = {
        { "square at +-10 full scale", [] (int i, Noise&, float) { return (i / 50) % 2 == 0 ? 10.0f : -10.0f; } },
        { "noise at 10 full scale", [] (int, Noise& noise, float) { return noise (10.0f); } },
        { "constant +10", [] (int, Noise&, float) { return 10.0f; } },
        { "clicks of -10", [] (int i, Noise&, float) { return i % 997 == 0 ? -10.0f : 0.0f; } },
        { "denormal noise", [] (int, Noise& noise, float tiny) { return noise (tiny); } },
        { "denormal constant", [] (int, Noise&, float tiny) { return tiny; } },
    };
    // POWER, GAIN, BASS, MID, TREB, VOL, IGAIN, OGAIN, MIX, HQ, GATE (MODS varies).
    const float settings[][11] = {
        { 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1 },
        { 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0 },
        { 1, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0, 0.002f },
        { 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1 },
    };

    for (const auto& input : inputs)
        for (const auto& setting : settings)
            for (int circuit = 0; circuit < CircuitModel::numCircuits; ++circuit)
            {
                SCOPED_TRACE (testing::Message () << input.name << ", circuit " << circuit << ", HQ " << setting[9]);
                Pedal pedal (rate, 512);
                // Parameter indices 0 to 10 follow the order in the comment above; MODS is set
                // through setCircuit.
                for (int p = 0; p < 11; ++p)
                    pedal.set (p, setting[p]);
                pedal.setCircuit (circuit);

                Noise noise;
                Channels in (2, Signal ((size_t) n));
                for (int i = 0; i < n; ++i)
                {
                    in[0][(size_t) i] = input.sample (i, noise, denormal);
                    // Channel 1 is the negated channel 0, so both signs of each extreme are
                    // driven.
                    in[1][(size_t) i] = -in[0][(size_t) i];
                }
                // ASSERT stops at the first failing combination instead of reporting every one
                // after it.
                ASSERT_TRUE (allFinite (pedal.process (in)));
                // ...and the state it leaves behind is finite too.
                ASSERT_TRUE (allFinite (pedal.process (Channels (2, Signal (2048, 0.0f)))));
            }
}

// The ceiling the host stress tests hold every output sample to: the
// loudest this pedal gets from input peaks of 0.5, over every circuit, both
// modes and every pot and the input gain at their ends (output gain 0 dB).
TEST (SignalPath, OutputStaysWithinTheCircuitsReach)
{
    const double rate = 48000.0;
    const int n = (int) (0.1 * rate);
    Noise noise (99);
    Channels in (2, Signal ((size_t) n));
    for (int i = 0; i < n; ++i)
    {
        // Loud low notes with noise on top: full swings into the clippers
        // and the tone stack's resonances.
        const double t = (double) i / rate;
        in[0][(size_t) i] = (float) (0.35 * std::sin (2.0 * pi * 82.4 * t)) + noise (0.15f);
        in[1][(size_t) i] = noise (0.5f);
    }

    float loudest = 0.0f;
    // Each bit of `corner` sets one pot; for example, corner 5 (binary 000101) puts GAIN and MID
    // at 1 and the other four at 0. That gives 64 corners, for each circuit and both modes.
    for (int corner = 0; corner < 64; ++corner)
        for (int circuit = 0; circuit < CircuitModel::numCircuits; ++circuit)
            for (int hq = 0; hq < 2; ++hq)
            {
                // A fresh pedal for each run, so no state carries between settings.
                Pedal pedal (rate, 256);
                // GAIN, BASS, MID, TREB, VOL and IGAIN each at one of their ends.
                for (int pot = 0; pot < 6; ++pot)
                    pedal.set (ParamIndex::gain + pot, (float) ((corner >> pot) & 1));
                pedal.set (ParamIndex::hq, (float) hq);
                pedal.setCircuit (circuit);
                for (const auto& channel : pedal.process (in))
                    for (float x : channel)
                        loudest = std::max (loudest, std::abs (x));
            }

    std::cout << "loudest output: " << loudest << " (" << 20.0 * std::log10 (loudest) << " dBFS)\n";
    // The loudest sample must stay below half of the ceiling, leaving a 6 dB margin.
    EXPECT_LT (loudest, testsupport::circuitCeiling / 2.0f);
}

TEST (SignalPath, BypassPassesTheInputDelayedByTheReportedLatency)
{
    const double rate = 48000.0;
    for (bool hq : { false, true })
    {
        SCOPED_TRACE (hq ? "HQ" : "standard");
        Pedal pedal (rate, 256);
        pedal.set (ParamIndex::hq, hq ? 1.0f : 0.0f);
        const int n = 4096;
        const auto input = stereoTone (2 * n, rate);
        const auto part = [&] (size_t from)
        {
            Channels slice (2);
            for (size_t ch = 0; ch < 2; ++ch)
                slice[ch].assign (input[ch].begin () + (long) from, input[ch].begin () + (long) (from + (size_t) n));
            return slice;
        };

        // A processed block first, so that the latency is reported and the stream is running
        // before bypass begins.
        pedal.process (part (0));
        const int latency = pedal.processor.getLatencySamples ();
        EXPECT_EQ (latency, hq ? roundedLatency (oversamplerLatency ()) : 0);
        if (hq)
        {
            EXPECT_GT (latency, 0);
        }

        // Bypassed blocks of another size continue the processed stream
        // without a gap: sample i is the input of sample i - latency.
        const auto bypassed = pedal.process (part ((size_t) n), 100, true);
        for (size_t ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (bypassed[ch][(size_t) i], input[ch][(size_t) (n + i - latency)])
                    << "channel " << ch << ", sample " << i;
    }
}

TEST (SignalPath, HostBlockSizeDoesNotChangeTheAudio)
{
    // Blocks longer than the prepared size are processed in prepared-size
    // chunks; every size gives the same samples.
    const double rate = 44100.0;
    const auto input = stereoTone ((int) (0.3 * rate), rate);
    for (bool hq : { false, true })
    {
        SCOPED_TRACE (hq ? "HQ" : "standard");
        const auto run = [&] (int hostBlock)
        {
            Pedal pedal (rate, 512);
            pedal.set (ParamIndex::hq, hq ? 1.0f : 0.0f);
            // GATE, MIX and a non-default circuit put smoothers and the gate in play across the
            // chunk boundaries.
            pedal.set (ParamIndex::gate, 0.2f);
            pedal.set (ParamIndex::mix, 0.7f);
            pedal.setCircuit (2);
            return pedal.process (input, hostBlock);
        };
        const auto reference = run (512);
        // Sizes of 1, 100 and 511 are smaller than the prepared 512; 1500 is larger and is split
        // into chunks. Every size must give bit-identical output.
        for (int hostBlock : { 1, 100, 511, 1500 })
        {
            SCOPED_TRACE (hostBlock);
            const auto out = run (hostBlock);
            for (size_t ch = 0; ch < 2; ++ch)
                EXPECT_TRUE (out[ch] == reference[ch]) << "channel " << ch;
        }
    }
}
