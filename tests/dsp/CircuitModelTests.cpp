/*
 * Tests CircuitModel through its public getters, with no audio device or host involved. Each test
 * prepares a model at a sample rate and circuit index, sets the gain and four tone controls, and
 * then checks stage coefficients, gain-stage values, the clipper table in use, fade and smoother
 * state, or processed audio. Stage cutoffs are recovered by inverting the stored tan-prewarped
 * coefficient. Several tests copy a model and compare the copy with the original, so a copy must
 * carry all processing state. Audio tests feed a two-sine signal and compare outputs exactly,
 * sample by sample.
 */
#include "dsp/CircuitModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
// Circuit indices as the model takes them, as plain ints; indices above 3 are accepted too and
// tested separately below.
enum Circuit
{
    defaultCircuit = 0,
    bright = 1,
    hiGain = 2,
    modern = 3
};

// prepare runs before setControls, and the four tone controls sit at mid travel; only the circuit,
// rate and gain vary between callers.
CircuitModel preparedModel (double rate, int circuit, float gain = 0.5f)
{
    CircuitModel model;
    model.prepare (rate, circuit);
    model.setControls (gain, 0.5f, 0.5f, 0.5f, 0.5f);
    return model;
}

// Cutoff behind a stage coefficient c = tan(pi fc / R).
double cutoffOf (const CircuitModel& model, int stage)
{
    // Inverts c = tan(pi fc / R) to fc = atan(c) R / pi; for example c = 1 at 44 100 Hz gives 11
    // 025 Hz.
    return std::atan ((double) model.getStage (stage).c) * model.getRate () / pi;
}

// Processes a copy so the caller's input can be reused for a second model, as the fade and
// table-bank tests do.
std::vector<float> process (CircuitModel& model, const std::vector<float>& input)
{
    std::vector<float> out (input);
    model.process (out.data (), (int) out.size (), 1.0f, 1.0f);
    return out;
}

// A 0.4-amplitude tone at 110 + 20 * variant Hz plus a 0.1-amplitude tone at 1234.5 Hz, so the
// peak never exceeds 0.5; variant 1 moves the low tone to 130 Hz, giving each use different
// material.
std::vector<float> guitarLikeInput (int n, double rate, int variant)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) (0.4 * std::sin (2.0 * pi * (110.0 + 20.0 * variant) * i / rate) +
                                 0.1 * std::sin (2.0 * pi * 1234.5 * i / rate));
    return x;
}
} // namespace

struct CutoffCase
{
    double rate;
    int circuit;
    float gain; // S4 follows the gain pot
    int stage;
    // Expected cutoff and allowed error, both in Hz.
    double hz, tolerance;
};

// Lets gtest print a readable case description instead of raw bytes when a parameterised case
// fails.
std::ostream& operator<< (std::ostream& os, const CutoffCase& c)
{
    return os << c.rate << " Hz, circuit " << c.circuit << ", gain " << c.gain << ", S" << c.stage << " at " << c.hz;
}

class CircuitModelCutoffs : public ::testing::TestWithParam<CutoffCase>
{
};

TEST_P (CircuitModelCutoffs, StageSitsAtItsCutoff)
{
    const auto& c = GetParam ();
    const auto model = preparedModel (c.rate, c.circuit, c.gain);
    EXPECT_NEAR (cutoffOf (model, c.stage), c.hz, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P (Components, CircuitModelCutoffs,
                          ::testing::Values (CutoffCase{ 44100.0, defaultCircuit, 0.5f, 1, 15.9, 0.05 },
                                             CutoffCase{ 44100.0, defaultCircuit, 0.5f, 2, 482.0, 0.5 },
                                             CutoffCase{ 44100.0, modern, 0.5f, 2, 720.0, 1.0 },
                                             CutoffCase{ 44100.0, defaultCircuit, 0.5f, 3, 19000.0, 0.5 },
                                             CutoffCase{ 44100.0, defaultCircuit, 0.0f, 4, 19000.0, 0.5 },
                                             CutoffCase{ 44100.0, defaultCircuit, 1.0f, 4, 15915.0, 1.0 },
                                             CutoffCase{ 44100.0, hiGain, 1.0f, 4, 6366.0, 1.0 },
                                             CutoffCase{ 44100.0, defaultCircuit, 0.5f, 5, 159.0, 0.5 },
                                             CutoffCase{ 44100.0, hiGain, 0.5f, 5, 339.0, 0.5 },
                                             CutoffCase{ 44100.0, defaultCircuit, 0.5f, 6, 19000.0, 0.5 },
                                             CutoffCase{ 44100.0, defaultCircuit, 0.5f, 7, 709.0, 0.5 },
                                             CutoffCase{ 44100.0, bright, 0.5f, 7, 2341.0, 1.0 },
                                             CutoffCase{ 44100.0, defaultCircuit, 0.5f, 8, 723.0, 0.5 },
                                             CutoffCase{ 44100.0, defaultCircuit, 0.5f, 9, 5.0, 1e-3 },
                                             CutoffCase{ 44100.0, defaultCircuit, 0.5f, 10, 19000.0, 0.5 }));

// Below 44.1 kHz every cutoff is clamped to 0.43 R: 13 760 Hz at 32 kHz.
INSTANTIATE_TEST_SUITE_P (ClampAt32k, CircuitModelCutoffs,
                          ::testing::Values (CutoffCase{ 32000.0, defaultCircuit, 0.5f, 3, 13760.0, 0.5 },
                                             CutoffCase{ 32000.0, defaultCircuit, 0.0f, 4, 13760.0, 0.5 },
                                             CutoffCase{ 32000.0, defaultCircuit, 0.5f, 6, 13760.0, 0.5 },
                                             CutoffCase{ 32000.0, defaultCircuit, 0.5f, 10, 13760.0, 0.5 },
                                             CutoffCase{ 32000.0, bright, 0.5f, 10, 13760.0, 0.5 },
                                             CutoffCase{ 32000.0, defaultCircuit, 0.5f, 7, 709.0, 0.5 }));

// In HQ the same design runs at twice the host rate; 19 kHz stays the limit.
INSTANTIATE_TEST_SUITE_P (TwiceTheHostRate, CircuitModelCutoffs,
                          ::testing::Values (CutoffCase{ 88200.0, defaultCircuit, 0.5f, 10, 19000.0, 0.5 },
                                             CutoffCase{ 88200.0, bright, 0.5f, 7, 2341.0, 1.0 }));

struct GainCase
{
    int circuit;
    float gain;
    // Expected first and second gain-stage values; checked with an absolute tolerance of 0.005.
    double G1, G2;
};

std::ostream& operator<< (std::ostream& os, const GainCase& c)
{
    return os << "circuit " << c.circuit << ", gain " << c.gain;
}

// With G2 = -Rf2 / ((1 - g) Rpot + R2), gain 1 reduces G2 to -Rf2 / R2, which is -68 for the
// default circuit and the same value the circuit-change test expects before controls are
// reapplied.
class CircuitModelGainStages : public ::testing::TestWithParam<GainCase>
{
};

TEST_P (CircuitModelGainStages, FollowTheGainPot)
{
    const auto& c = GetParam ();
    const auto model = preparedModel (44100.0, c.circuit, c.gain);
    EXPECT_NEAR (model.getG1 (), c.G1, 0.005);
    EXPECT_NEAR (model.getG2 (), c.G2, 0.005);
}

// G1 = 1 + g Rpot / Rg, G2 = -Rf2 / ((1 - g) Rpot + R2).
INSTANTIATE_TEST_SUITE_P (
    Circuits, CircuitModelGainStages,
    ::testing::Values (GainCase{ defaultCircuit, 0.0f, 1.0, -6.1818 }, GainCase{ bright, 0.0f, 1.0, -6.1818 },
                       GainCase{ hiGain, 0.0f, 1.0, -2.6698 }, GainCase{ modern, 0.0f, 1.0, -2.6154 },
                       GainCase{ defaultCircuit, 1.0f, 31.303, -68.0 }, GainCase{ bright, 1.0f, 31.303, -68.0 },
                       GainCase{ hiGain, 1.0f, 76.758, -144.681 }, GainCase{ modern, 1.0f, 54.191, -68.0 }));

// A circuit change must alter only the listed stage coefficients, select that circuit's positive
// diode for the clipper, and leave G2 at -Rf2 / R2 until setControls runs again.
TEST (CircuitModel, CircuitChangeTouchesOnlyThatCircuitsComponents)
{
    struct Case
    {
        int from, to;
        std::vector<int> changedStages;
        DiodeModel positiveDiode;
    };
    // Bright differs from the default in S7, Hi Gain in S5 and the positive diode, Modern in S2;
    // switching a circuit to itself changes no stage.
    const Case cases[] = {
        { defaultCircuit, bright, { 7 }, DiodeModel::A },
        { bright, defaultCircuit, { 7 }, DiodeModel::A },
        { defaultCircuit, hiGain, { 5 }, DiodeModel::B },
        { defaultCircuit, modern, { 2 }, DiodeModel::A },
        { hiGain, hiGain, {}, DiodeModel::B },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.from) + " -> " + std::to_string (c.to));
        auto model = preparedModel (44100.0, c.from);
        // The copy keeps every coefficient from before the switch so each stage can be compared
        // one to one.
        const auto before = model;
        model.setCircuitType (c.to);
        EXPECT_EQ (model.getCircuitType (), c.to);
        EXPECT_STREQ (model.getCircuitName (), CircuitModel::getCircuitName (c.to));
        for (int stage = 1; stage <= CircuitModel::numStages; ++stage)
        {
            const bool expectChange =
                std::find (c.changedStages.begin (), c.changedStages.end (), stage) != c.changedStages.end ();
            EXPECT_EQ (model.getStage (stage).c != before.getStage (stage).c, expectChange) << "S" << stage;
        }
        EXPECT_EQ (model.getClipperTable ().getPositiveModel (), c.positiveDiode);
        // The comparison is exact, so the expected value is rounded through float the same way the
        // stored G2 is.
        EXPECT_EQ (model.getG2 (),
                   (double) (float) (-CircuitModel::getComponents (c.to).Rf2 / CircuitModel::getComponents (c.to).R2))
            << "G2 is -Rf2 / R2 until the pots are applied again";
    }
}

// Indices 4, 7 and 23 are stored and reported by getCircuitType, yet the name index, stage
// coefficients, both gains and the clipper table all stay those of the circuit set before.
TEST (CircuitModel, IndicesAboveThreeOnlyStoreTheIndex)
{
    for (int from = 0; from < CircuitModel::numCircuits; ++from)
        for (int to : { 4, 7, 23 })
        {
            SCOPED_TRACE (std::to_string (from) + " -> " + std::to_string (to));
            auto model = preparedModel (48000.0, from, 0.3f);
            const auto before = model;
            model.setCircuitType (to);
            EXPECT_EQ (model.getCircuitType (), to);
            EXPECT_EQ (model.getCircuitNameIndex (), from);
            EXPECT_STREQ (model.getCircuitName (), CircuitModel::getCircuitName (from));
            for (int stage = 1; stage <= CircuitModel::numStages; ++stage)
                EXPECT_EQ (model.getStage (stage).c, before.getStage (stage).c) << "S" << stage;
            EXPECT_EQ (model.getG1 (), before.getG1 ());
            EXPECT_EQ (model.getG2 (), before.getG2 ());
            // Reference clipper built from scratch with the earlier circuit's positive diode at 48
            // kHz, the rate the model was prepared at.
            ClipperTable expected;
            expected.setDiodes (CircuitModel::getComponents (from).positiveDiode);
            expected.setCoefficient (DiodeTable::prewarpedCoefficient (48000.0));
            expected.build ();
            EXPECT_TRUE (model.getClipperTable ().sameEntriesAs (expected));
        }
}

// Fade length is rate / 100 samples (10 ms), e.g. 441 at 44.1 kHz with step 1/441; a fade starts
// on prepare with counter 0, and the output smoother starts from 0. At 384 kHz the tone section
// runs at 192 kHz while the fade still uses the full rate.
TEST (CircuitModel, PrepareDesignsForTheProcessingRate)
{
    struct Case
    {
        double rate, toneRate;
        int fadeLength;
    };
    for (const auto& c : { Case{ 32000.0, 32000.0, 320 }, Case{ 44100.0, 44100.0, 441 }, Case{ 48000.0, 48000.0, 480 },
                           Case{ 88200.0, 88200.0, 882 }, Case{ 384000.0, 192000.0, 3840 } })
    {
        SCOPED_TRACE (c.rate);
        const auto model = preparedModel (c.rate, defaultCircuit);
        EXPECT_EQ (model.getRate (), c.rate);
        EXPECT_EQ (model.getToneRate (), c.toneRate);
        EXPECT_TRUE (model.isFadeActive ());
        EXPECT_EQ (model.getFadeCounter (), 0);
        EXPECT_EQ (model.getFadeLength (), c.fadeLength);
        EXPECT_EQ (model.getFadeStep (), 1.0f / (float) c.fadeLength);
        EXPECT_EQ (model.getOutputSmootherCurrent (), 0.0f);
        EXPECT_EQ (model.getClipperTable ().getG (), DiodeTable::prewarpedCoefficient (c.rate));
    }
}

TEST (CircuitModel, FadeInScalesTheOutputLinearlyOverTenMilliseconds)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto settled = preparedModel (rate, hiGain, 0.8f);
        // One second of audio moves past the prepare fade and lets the output smoother settle, so
        // only the new fade differs between the two models.
        process (settled, guitarLikeInput ((int) rate, rate, 0)); // past the first fade and the output smoother

        // The copy reads the same clipper table, which nothing rebuilds here.
        auto fading = settled;
        fading.startFade ();
        const int length = fading.getFadeLength ();
        const float step = fading.getFadeStep ();
        // For example 96 000 Hz gives a 960-sample fade.
        ASSERT_EQ (length, (int) std::lround (rate * 0.01));

        const auto input = guitarLikeInput (2 * length, rate, 1);
        const auto plain = process (settled, input);
        const auto faded = process (fading, input);
        for (int i = 0; i < 2 * length; ++i)
        {
            // Sample i is scaled by (i + 1) * step while i + 1 < length, then by exactly 1; at 441
            // samples, sample 0 gets 1/441, sample 439 gets 440/441 and sample 440 onward passes
            // unscaled. The check is exact, so the model's fade gain must equal this float
            // product.
            const float factor = i + 1 < length ? (float) (i + 1) * step : 1.0f;
            ASSERT_EQ (faded[(size_t) i], plain[(size_t) i] * factor) << "sample " << i;
        }
        // A finished fade turns itself off and resets its length to 0.
        EXPECT_FALSE (fading.isFadeActive ());
        EXPECT_EQ (fading.getFadeLength (), 0);
    }
}

// Right after prepare the smoothed tone values are 0 whatever controls were set; processing then
// glides them to settled targets.
TEST (CircuitModel, ToneControlsGlideFromTheirRestartValues)
{
    struct Case
    {
        float b, m, t, v;
        // Mid bass settles at 0.9 and mid middle at 0.1, so b' and m' are not b and m; the end
        // cases show the mapping keeps 0 and 1 in place.
        double sB, sM, sT, sV; // settled: 1 - b', m', 1 - t, 1 - v
    };
    const Case cases[] = {
        { 0.5f, 0.5f, 0.5f, 0.5f, 0.9, 0.1, 0.5, 0.5 },
        { 0.0f, 1.0f, 1.0f, 0.0f, 1.0, 1.0, 0.0, 1.0 },
        { 1.0f, 0.0f, 0.0f, 1.0f, 0.0, 0.0, 1.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message () << c.b << " " << c.m << " " << c.t << " " << c.v);
        CircuitModel model;
        model.prepare (44100.0, defaultCircuit);
        model.setControls (0.5f, c.b, c.m, c.t, c.v);
        EXPECT_EQ (model.getSmoothedBass (), 0.0);
        EXPECT_EQ (model.getSmoothedMiddle (), 0.0);
        EXPECT_EQ (model.getSmoothedTreble (), 0.0);
        EXPECT_EQ (model.getSmoothedVolume (), 0.0);

        // 700 samples (about 16 ms) already come within 0.01; after 2 700 in all, every value is
        // within 1e-5.
        process (model, std::vector<float> (700, 0.0f));
        EXPECT_NEAR (model.getSmoothedBass (), c.sB, 0.01);
        process (model, std::vector<float> (2000, 0.0f));
        EXPECT_NEAR (model.getSmoothedBass (), c.sB, 1e-5);
        EXPECT_NEAR (model.getSmoothedMiddle (), c.sM, 1e-5);
        EXPECT_NEAR (model.getSmoothedTreble (), c.sT, 1e-5);
        EXPECT_NEAR (model.getSmoothedVolume (), c.sV, 1e-5);
    }
}

// A constant input held for three seconds must come through at first and then fall below 1e-9 in
// the last half second, for every circuit and for small, negative and large levels.
TEST (CircuitModel, ConstantInputDecaysToSilence)
{
    const double rate = 44100.0;
    for (int circuit = 0; circuit < CircuitModel::numCircuits; ++circuit)
        for (float level : { 0.3f, -1.0f, 10.0f })
        {
            SCOPED_TRACE (testing::Message () << "circuit " << circuit << ", level " << level);
            auto model = preparedModel (rate, circuit);
            const auto out = process (model, std::vector<float> ((size_t) (3 * rate), level));
            const auto peak = [&] (size_t from, size_t to)
            {
                float p = 0.0f;
                for (size_t i = from; i < to; ++i)
                    p = std::max (p, std::fabs (out[i]));
                return p;
            };
            EXPECT_GT (peak (0, (size_t) rate), 0.03f) << "the step itself comes through";
            EXPECT_LT (peak ((size_t) (2.5 * rate), out.size ()), 1e-9f);
        }
}

// Both models follow the same sequence of prepares and circuit switches; one takes tables from a
// bank prepared at 44.1 kHz, the other builds its own.
TEST (CircuitModel, PreparedTablesGiveTheSameAudioAsInPlaceRebuilds)
{
    // One model selects tables solved ahead of time, the other rebuilds its own
    // table at every design and circuit change; the audio must not differ.
    const double hostRate = 44100.0;
    ClipperTableBank bank;
    bank.prepare (hostRate);
    CircuitModel selecting, rebuilding;
    selecting.useTableBank (&bank);

    struct Step
    {
        // A zero rate means setCircuitType followed by startFade instead of a full prepare; step
        // circuit 9 exercises the index-only path.
        double rate; // 0: keep the design, change the circuit only
        int circuit;
    };
    const Step steps[] = {
        { hostRate, defaultCircuit }, { 0.0, hiGain }, { 2.0 * hostRate, hiGain }, { 0.0, 9 }, { 0.0, modern },
        { hostRate, bright },         { 0.0, hiGain }
    };
    int variant = 0;
    for (const auto& step : steps)
    {
        for (auto* model : { &selecting, &rebuilding })
        {
            if (step.rate > 0.0)
                model->prepare (step.rate, step.circuit);
            else
            {
                model->setCircuitType (step.circuit);
                model->startFade ();
            }
            model->setControls (0.7f, 0.3f, 0.6f, 0.4f, 0.5f);
        }
        // The bank covers the host rate and twice it, so the selecting model never falls back to
        // its own table, even at 88.2 kHz or after the index-only switch to 9.
        EXPECT_FALSE (selecting.isUsingOwnTable ());
        EXPECT_TRUE (rebuilding.isUsingOwnTable ());

        // variant is incremented here, so failure messages count steps from 1.
        const auto input = guitarLikeInput (3000, selecting.getRate (), variant++);
        const auto a = process (selecting, input);
        const auto b = process (rebuilding, input);
        for (size_t i = 0; i < a.size (); ++i)
            ASSERT_EQ (a[i], b[i]) << "step " << variant << ", sample " << i;
    }
}
