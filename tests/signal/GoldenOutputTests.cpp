// Golden output of the audio callback: fixed inputs rendered through the
// processor in several configurations (each circuit, HQ on and off, gate on,
// mono and stereo, knob automation, host blocks longer than the prepared size),
// with a hash of every output bit compared against the value recorded before
// the audio path was optimised. Work on the speed of the callback must leave
// every hash unchanged.
//
// The hashes pin the current sound. A change that is meant to alter the sound
// must update the expected values below: run this test and copy the hashes it
// prints for the failing cases. They were recorded with GCC on x86-64 and
// glibc's libm (exp, pow, tan, sinh, cosh); another compiler or C library may
// round those functions differently and need its own recording.

#include "SignalTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

using namespace signaltest;

namespace
{
// FNV-1a over the bit patterns of the samples, channel after channel. Every NaN
// counts as one canonical pattern, so that only where NaNs appear is pinned,
// not their payload.
std::uint64_t hashOf (const Channels& channels)
{
    std::uint64_t h = 14695981039346656037ull;
    const auto mix = [&h] (std::uint32_t word)
    {
        for (int byte = 0; byte < 4; ++byte)
        {
            h ^= (word >> (8 * byte)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    for (const auto& channel : channels)
    {
        mix ((std::uint32_t) channel.size ());
        for (float v : channel)
        {
            std::uint32_t bits = 0x7fc00000u;
            if (!std::isnan (v))
                std::memcpy (&bits, &v, sizeof bits);
            mix (bits);
        }
    }
    return h;
}

// Guitar-like input: a decaying two-partial tone with a little noise, a second
// attack halfway through, and a quiet tail so that the gate has to close.
Signal input (int n, double rate, double hz, float amplitude, unsigned noiseStart)
{
    Noise noise (noiseStart);
    Signal x = tone (n, rate, amplitude, hz);
    const int half = n / 2;
    const Signal second = tone (n - half, rate, amplitude * 0.8, hz * 1.5);
    for (int i = 0; i < n; ++i)
    {
        if (i >= half)
            x[(size_t) i] += second[(size_t) (i - half)];
        if (i > (3 * n) / 4)
            x[(size_t) i] *= 0.001f;
        x[(size_t) i] += noise (0.002f);
    }
    return x;
}

struct Scenario
{
    const char* name;
    double rate;
    int blockSize;   // prepared maximum
    int hostBlock;   // size of the blocks the host passes
    int layout;      // 1 = mono, 2 = stereo
    int seconds1000; // length in milliseconds
    float amplitude; // input level
    std::uint64_t expected;
    // Parameter writes before the first block.
    std::function<void (Pedal&)> setup;
    // Parameter writes before host block b (may be empty).
    std::function<void (Pedal&, int)> automate;
};

Channels render (const Scenario& s)
{
    Pedal pedal (s.rate, s.blockSize, s.layout);
    if (s.setup)
        s.setup (pedal);

    const int total = (int) (s.rate * s.seconds1000 / 1000.0);
    Channels in = { input (total, s.rate, 196.0, s.amplitude, 1u), input (total, s.rate, 147.0, s.amplitude, 2u) };
    in.resize ((size_t) s.layout);

    Channels out (in.size (), Signal ((size_t) total));
    juce::AudioBuffer<float> buffer ((int) in.size (), s.hostBlock);
    juce::MidiBuffer midi;
    int block = 0;
    for (int start = 0; start < total; start += s.hostBlock, ++block)
    {
        if (s.automate)
            s.automate (pedal, block);
        const int n = std::min (s.hostBlock, total - start);
        buffer.setSize ((int) in.size (), n, false, false, true);
        for (size_t c = 0; c < in.size (); ++c)
            buffer.copyFrom ((int) c, 0, in[c].data () + start, n);
        pedal.processor.processBlock (buffer, midi);
        for (size_t c = 0; c < in.size (); ++c)
            std::copy (buffer.getReadPointer ((int) c), buffer.getReadPointer ((int) c) + n, out[c].data () + start);
    }
    return out;
}

// Normalised value that ramps between lo and hi and back over `period` blocks.
float triangle (int block, int period, float lo, float hi)
{
    const int phase = block % period;
    const float t = (float) (phase < period / 2 ? phase : period - phase) / (float) (period / 2);
    return lo + (hi - lo) * t;
}

void automateKnobs (Pedal& p, int b)
{
    p.set (ParamIndex::gain, triangle (b, 40, 0.1f, 0.95f));
    p.set (ParamIndex::bass, triangle (b + 7, 52, 0.0f, 1.0f));
    p.set (ParamIndex::mid, triangle (b + 13, 36, 0.0f, 1.0f));
    p.set (ParamIndex::treble, triangle (b + 3, 44, 0.0f, 1.0f));
    p.set (ParamIndex::volume, triangle (b + 21, 60, 0.2f, 0.9f));
    p.set (ParamIndex::mix, triangle (b + 5, 30, 0.3f, 1.0f));
    p.set (ParamIndex::power, b % 90 < 80 ? 1.0f : 0.5f);
    p.set (ParamIndex::inputGain, triangle (b + 11, 70, 0.3f, 0.8f));
    p.set (ParamIndex::outputGain, triangle (b + 17, 66, 0.35f, 0.6f));
    p.set (ParamIndex::gate, b % 100 < 50 ? 0.0f : 0.4f);
}

std::vector<Scenario> scenarios ()
{
    const auto knobs = [] (int circuit, bool hq, float gate)
    {
        return [circuit, hq, gate] (Pedal& p)
        {
            p.set (ParamIndex::gain, 0.7f);
            p.set (ParamIndex::bass, 0.6f);
            p.set (ParamIndex::mid, 0.35f);
            p.set (ParamIndex::treble, 0.55f);
            p.set (ParamIndex::volume, 0.5f);
            p.set (ParamIndex::gate, gate);
            p.set (ParamIndex::hq, hq ? 1.0f : 0.0f);
            p.setCircuit (circuit);
        };
    };

    return {
        { "default", 48000.0, 512, 512, 2, 500, 0.5f, 0xb004e306cf64da43ull, knobs (0, false, 0.0f), {} },
        { "bright", 48000.0, 512, 512, 2, 500, 0.5f, 0x4784077d9ab4f74eull, knobs (1, false, 0.0f), {} },
        { "hi_gain", 48000.0, 512, 512, 2, 500, 0.5f, 0xef0c34faeece09a0ull, knobs (2, false, 0.0f), {} },
        { "modern", 48000.0, 512, 512, 2, 500, 0.5f, 0x8c57768b20cef883ull, knobs (3, false, 0.0f), {} },
        { "default_hq", 48000.0, 512, 512, 2, 400, 0.5f, 0x6c65a86e269bddbaull, knobs (0, true, 0.0f), {} },
        { "hi_gain_hq", 44100.0, 256, 256, 2, 400, 0.5f, 0xa14c95f5c4383b8full, knobs (2, true, 0.0f), {} },
        { "bright_gate", 44100.0, 256, 256, 2, 500, 0.5f, 0x46e03430589ea8e8ull, knobs (1, false, 0.3f), {} },
        { "modern_gate_hq", 48000.0, 64, 64, 2, 400, 0.5f, 0xe70068649a9e74caull, knobs (3, true, 0.6f), {} },
        { "mono_gate", 48000.0, 512, 512, 1, 400, 0.5f, 0x888bedfe12e69811ull, knobs (2, false, 0.3f), {} },
        { "mono_hq", 96000.0, 512, 512, 1, 300, 0.5f, 0x7b08c3b26c3ec191ull, knobs (0, true, 0.0f), {} },
        { "defaults", 48000.0, 128, 128, 2, 300, 0.5f, 0x1c8a2e6d64c58fe8ull, {}, {} },
        { "loud",
          48000.0,
          512,
          512,
          2,
          300,
          40.0f,
          0x1d5229f5db0b7fcbull,
          [] (Pedal& p)
          {
              p.set (ParamIndex::gain, 1.0f);
              p.set (ParamIndex::inputGain, 1.0f);
              p.set (ParamIndex::outputGain, 0.0f);
              p.set (ParamIndex::bass, 1.0f);
              p.set (ParamIndex::treble, 0.0f);
              p.set (ParamIndex::gate, 1.0f);
          },
          {} },
        { "automation",
          48000.0,
          64,
          64,
          2,
          1200,
          0.5f,
          0x3a5c3d96bc123008ull,
          {},
          [] (Pedal& p, int b)
          {
              automateKnobs (p, b);
              p.setCircuit ((b / 50) % 5 == 4 ? 9 : (b / 50) % 5);
              p.set (ParamIndex::hq, (b / 120) % 2 == 1 ? 1.0f : 0.0f);
          } },
        { "automation_long_host_blocks",
          96000.0,
          128,
          300,
          2,
          600,
          0.5f,
          0x0839d6cf8e659367ull,
          {},
          [] (Pedal& p, int b)
          {
              automateKnobs (p, b);
              p.setCircuit ((b / 20) % 4);
              p.set (ParamIndex::hq, (b / 45) % 2 == 1 ? 1.0f : 0.0f);
          } },
        { "automation_mono",
          44100.0,
          100,
          100,
          1,
          600,
          0.5f,
          0xfb24027884fa9885ull,
          {},
          [] (Pedal& p, int b)
          {
              automateKnobs (p, b);
              p.setCircuit ((b / 30) % 4);
              p.set (ParamIndex::hq, (b / 70) % 2 == 1 ? 1.0f : 0.0f);
          } },
    };
}

std::string hex (std::uint64_t h)
{
    char text[32];
    std::snprintf (text, sizeof text, "0x%016llxull", (unsigned long long) h);
    return text;
}
} // namespace

TEST (GoldenOutput, EveryConfigurationRendersTheRecordedBits)
{
    for (const auto& s : scenarios ())
    {
        const auto out = render (s);
        float peak = 0.0f;
        for (const auto& channel : out)
            for (float v : channel)
                peak = std::max (peak, std::fabs (v));
        EXPECT_GT (peak, 0.01f) << "scenario " << s.name << " renders silence";
        const auto h = hashOf (out);
        EXPECT_EQ (hex (h), hex (s.expected)) << "scenario " << s.name;
        std::printf ("golden %-28s %s\n", s.name, hex (h).c_str ());
    }
}

// A stereo pair whose two models no longer run in step: the mono layout runs
// only the channel-0 model, then the host switches to stereo at the same rate
// (no redesign), so the two models' tone controls sit at different positions.
TEST (GoldenOutput, StereoAfterMonoWithModelsOutOfStep)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    Pedal pedal (rate, blockSize, 1);
    pedal.set (ParamIndex::gain, 0.6f);
    pedal.set (ParamIndex::bass, 0.2f);
    pedal.set (ParamIndex::mid, 0.8f);
    pedal.set (ParamIndex::treble, 0.3f);
    pedal.set (ParamIndex::volume, 0.4f);

    const int total = 12000;
    const Signal left = input (total, rate, 196.0, 0.5f, 3u);
    const Signal right = input (total, rate, 147.0, 0.5f, 4u);
    const auto monoOut = pedal.process ({ Signal (left.begin (), left.begin () + 300) });

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo ());
    layout.outputBuses.add (juce::AudioChannelSet::stereo ());
    pedal.processor.setBusesLayout (layout);
    pedal.processor.prepareToPlay (rate, blockSize);
    pedal.set (ParamIndex::bass, 0.7f); // targets move on, the positions stay apart
    EXPECT_NE (pedal.chain ().getModel (0).getSmoothedBass (), pedal.chain ().getModel (1).getSmoothedBass ());

    const auto stereoOut = pedal.process ({ left, right });
    const auto h = hashOf (stereoOut) ^ (hashOf (monoOut) * 31u);
    EXPECT_EQ (hex (h), hex (0xd26c3973ae38385eull));
    std::printf ("golden %-28s %s\n", "stereo_after_mono", hex (h).c_str ());
}
