// CircuitModel::processChannels (both channels in one pass, shared tone
// coefficients) must give exactly the bits of processSample run on each
// channel on its own, and leave the models in exactly the same state.

#include "dsp/CircuitModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Used for the test tones, so that they are generated in double precision.
constexpr double pi = 3.14159265358979323846;

struct Controls
{
    float gain, bass, mid, treble, volume;
};

// The tested model and its reference are built by identical calls, so they start from identical
// state.
std::unique_ptr<CircuitModel> makeModel (double rate, int circuit, Controls k)
{
    auto model = std::make_unique<CircuitModel> ();
    model->prepare (rate, circuit);
    model->setControls (k.gain, k.bass, k.mid, k.treble, k.volume);
    return model;
}

// Produces a fundamental plus an inharmonic partial at 3.1 times its frequency at 0.3 of its
// level, all scaled by amplitude. With amplitude 2.0, peaks reach about 2.6.
std::vector<float> signal (int n, double rate, double hz, float amplitude)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) (amplitude * (std::sin (2.0 * pi * hz * i / rate) +
                                              0.3 * std::sin (2.0 * pi * 3.1 * hz * i / rate)));
    return x;
}

// Every NaN maps to one pattern, so NaNs with different payloads or signs compare equal. Any other
// value is compared bit for bit, so +0 and -0 differ.
std::uint32_t bitsOf (float v)
{
    if (std::isnan (v))
        return 0x7fc00000u;
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}

// ASSERT stops at the first differing sample and reports its index, rather than flooding the log.
void expectSameBits (const std::vector<float>& a, const std::vector<float>& b, const char* what)
{
    ASSERT_EQ (a.size (), b.size ());
    for (size_t i = 0; i < a.size (); ++i)
        ASSERT_EQ (bitsOf (a[i]), bitsOf (b[i])) << what << " differs at sample " << i;
}

// Stages are numbered from 1 to numStages. The smoothers and the fade counters must also match
// exactly, not just the audio.
void expectSameState (const CircuitModel& a, const CircuitModel& b)
{
    for (int stage = 1; stage <= CircuitModel::numStages; ++stage)
        EXPECT_EQ (bitsOf (a.getStage (stage).s), bitsOf (b.getStage (stage).s)) << "S" << stage;
    EXPECT_EQ (a.getSmoothedBass (), b.getSmoothedBass ());
    EXPECT_EQ (a.getSmoothedMiddle (), b.getSmoothedMiddle ());
    EXPECT_EQ (a.getSmoothedTreble (), b.getSmoothedTreble ());
    EXPECT_EQ (a.getSmoothedVolume (), b.getSmoothedVolume ());
    EXPECT_EQ (a.getOutputSmootherCurrent (), b.getOutputSmootherCurrent ());
    EXPECT_EQ (a.isFadeActive (), b.isFadeActive ());
    EXPECT_EQ (a.getFadeCounter (), b.getFadeCounter ());
    EXPECT_EQ (a.getFadeLength (), b.getFadeLength ());
}

// Runs the input through processChannels in blocks of the given sizes (cycled).
void runChannels (CircuitModel* const* models, std::vector<std::vector<float>>& channels, const std::vector<int>& sizes,
                  float inputGain, float outputGain)
{
    // The length is taken from channel 0, so every channel must be at least that long.
    const int total = (int) channels[0].size ();
    size_t next = 0;
    for (int start = 0; start < total;)
    {
        // Block sizes are cycled and the last block is cut to what remains. For example, 16000
        // samples end on a partial block.
        const int n = std::min (sizes[next++ % sizes.size ()], total - start);
        // Two pointers are always built. With one channel, back() is channel 0, and the count
        // passed below limits what processChannels uses.
        float* pointers[2] = { channels[0].data () + start, channels.back ().data () + start };
        CircuitModel::processChannels (models, pointers, (int) channels.size (), n, inputGain, outputGain);
        start += n;
    }
}

// Takes x by value, so the caller's input survives for the path under test.
std::vector<float> runReference (CircuitModel& model, std::vector<float> x, float inputGain, float outputGain)
{
    for (auto& v : x)
        v = model.processSample (v, inputGain, outputGain);
    return x;
}

struct Case
{
    const char* name;
    double rate;
    int circuit0, circuit1;
    Controls controls0, controls1;
};

// The cases cover identical settings, extreme controls at 88.2 kHz, controls that differ between
// the channels, and circuits that differ between the channels. Circuit indices run 0..3.
const Case cases[] = {
    { "in step", 48000.0, 0, 0, { 0.7f, 0.6f, 0.35f, 0.55f, 0.5f }, { 0.7f, 0.6f, 0.35f, 0.55f, 0.5f } },
    { "in step, Hi Gain at 88.2 kHz",
      88200.0,
      2,
      2,
      { 1.0f, 0.0f, 1.0f, 0.0f, 0.0f },
      { 1.0f, 0.0f, 1.0f, 0.0f, 0.0f } },
    { "out of step controls", 44100.0, 1, 1, { 0.2f, 0.9f, 0.1f, 0.8f, 0.3f }, { 0.6f, 0.3f, 0.7f, 0.2f, 0.6f } },
    { "out of step circuits", 32000.0, 3, 2, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, { 0.9f, 0.5f, 0.5f, 0.4f, 0.5f } },
};
} // namespace

TEST (CircuitChannels, StereoPassGivesTheBitsOfSampleBySampleProcessing)
{
    // Sizes of 1, around 64 and above 512 place block boundaries at many offsets within the
    // signal.
    const std::vector<int> sizes = { 1, 63, 64, 65, 300, 7, 128, 513 };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto a0 = makeModel (c.rate, c.circuit0, c.controls0);
        auto a1 = makeModel (c.rate, c.circuit1, c.controls1);
        auto r0 = makeModel (c.rate, c.circuit0, c.controls0);
        auto r1 = makeModel (c.rate, c.circuit1, c.controls1);

        const int n = 16000; // long enough for the tone controls to settle
        std::vector<std::vector<float>> channels = { signal (n, c.rate, 196.0, 0.5f), signal (n, c.rate, 147.0, 2.0f) };
        // A single 40.0 spike drives channel 1 far past its limits, so the clipped path is
        // compared as well.
        channels[1][1000] = 40.0f; // far beyond the rails
        // The references are computed from copies before the channels are processed in place.
        const auto ref0 = runReference (*r0, channels[0], 1.3f, 0.8f);
        const auto ref1 = runReference (*r1, channels[1], 1.3f, 0.8f);

        CircuitModel* models[2] = { a0.get (), a1.get () };
        runChannels (models, channels, sizes, 1.3f, 0.8f);
        expectSameBits (channels[0], ref0, "channel 0");
        expectSameBits (channels[1], ref1, "channel 1");
        expectSameState (*a0, *r0);
        expectSameState (*a1, *r1);

        // A circuit change with its fade and new controls, then more audio.
        for (auto* m : { a0.get (), a1.get (), r0.get (), r1.get () })
        {
            // All four models change circuit and fade in the same way, so their states stay
            // comparable. Only the channel-0 pair then gets new controls, which leaves the two
            // channels out of step.
            m->setCircuitType ((c.circuit0 + 1) % 4);
            m->startFade ();
        }
        a0->setControls (0.3f, 0.2f, 0.9f, 0.1f, 0.7f);
        r0->setControls (0.3f, 0.2f, 0.9f, 0.1f, 0.7f);
        std::vector<std::vector<float>> more = { signal (n, c.rate, 220.0, 0.3f), signal (n, c.rate, 330.0, 0.3f) };
        const auto moreRef0 = runReference (*r0, more[0], 1.0f, 1.0f);
        const auto moreRef1 = runReference (*r1, more[1], 1.0f, 1.0f);
        runChannels (models, more, sizes, 1.0f, 1.0f);
        expectSameBits (more[0], moreRef0, "channel 0 after the change");
        expectSameBits (more[1], moreRef1, "channel 1 after the change");
        expectSameState (*a0, *r0);
        expectSameState (*a1, *r1);
    }
}

TEST (CircuitChannels, SingleChannelGivesTheBitsOfSampleBySampleProcessing)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto model = makeModel (c.rate, c.circuit0, c.controls0);
        auto reference = makeModel (c.rate, c.circuit0, c.controls0);
        std::vector<std::vector<float>> channels = { signal (5000, c.rate, 110.0, 1.0f) };
        const auto ref = runReference (*reference, channels[0], 2.0f, 0.5f);
        CircuitModel* models[1] = { model.get () };
        // Odd sizes such as 1 and 33 check that a single channel's blocks join without a seam.
        runChannels (models, channels, { 64, 1, 200, 33 }, 2.0f, 0.5f);
        expectSameBits (channels[0], ref, "mono");
        expectSameState (*model, *reference);

        // process() takes the same path.
        auto viaProcess = makeModel (c.rate, c.circuit0, c.controls0);
        auto viaSamples = makeModel (c.rate, c.circuit0, c.controls0);
        auto x = signal (777, c.rate, 82.0, 0.8f);
        const auto expected = runReference (*viaSamples, x, 1.0f, 1.0f);
        // process() on a mono buffer must match the processSample loop exactly.
        viaProcess->process (x.data (), (int) x.size (), 1.0f, 1.0f);
        expectSameBits (x, expected, "process");
    }
}

TEST (CircuitChannels, NonFiniteInputMatchesToo)
{
    const Controls k = { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    auto a0 = makeModel (48000.0, 0, k), a1 = makeModel (48000.0, 0, k);
    auto r0 = makeModel (48000.0, 0, k), r1 = makeModel (48000.0, 0, k);
    std::vector<std::vector<float>> channels = { signal (3000, 48000.0, 196.0, 0.5f),
                                                 signal (3000, 48000.0, 196.0, 0.5f) };
    // NaN and infinity are placed at different positions in the two channels. bitsOf makes any NaN
    // outputs compare equal whatever their payload.
    channels[0][500] = std::numeric_limits<float>::quiet_NaN ();
    channels[1][700] = std::numeric_limits<float>::infinity ();
    const auto ref0 = runReference (*r0, channels[0], 1.0f, 1.0f);
    const auto ref1 = runReference (*r1, channels[1], 1.0f, 1.0f);
    CircuitModel* models[2] = { a0.get (), a1.get () };
    // Only the output bits are compared here; the model state after non-finite input is not
    // checked.
    runChannels (models, channels, { 64 }, 1.0f, 1.0f);
    expectSameBits (channels[0], ref0, "channel 0");
    expectSameBits (channels[1], ref1, "channel 1");
}
