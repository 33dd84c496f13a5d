// Host conformance of the built VST3 and LV2 bundles, driven only through JUCE's
// plug-in hosting the way a DAW drives them: instances created and destroyed
// over and over, prepared at every common rate with block sizes from 1 to 4096
// and fed shorter blocks than announced, state moved between instances and
// rates, parameter changes between the parts of a split block, host bypass,
// every parameter at its ends and at random values, and silence. The output is
// always checked for NaN, infinity and denormals.

#include "HostedParameters.h"
#include "PluginLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using korvinate::HostedParameters;
using korvinate::PluginLoader;

struct FormatCase
{
    const char* name;
    const char* bundle;
};

void PrintTo (const FormatCase& format, std::ostream* out)
{
    *out << format.name;
}

const FormatCase formats[] = {
    { "VST3", SCORCHBOX_BUILT_VST3 },
    { "LV2", SCORCHBOX_BUILT_LV2 },
};

std::string formatCaseName (const ::testing::TestParamInfo<FormatCase>& info)
{
    return info.param.name;
}

void pump (int milliseconds = 20)
{
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (milliseconds);
}

// What is wrong with a processed block, or an empty string: NaN, infinity,
// a denormal (which costs a host dearly on the next plug-in in the chain) or
// a level no setting can reach.
std::string faultIn (const juce::AudioBuffer<float>& buffer, float ceiling = 1000.0f)
{
    for (int channel = 0; channel < buffer.getNumChannels (); ++channel)
        for (int i = 0; i < buffer.getNumSamples (); ++i)
        {
            const float x = buffer.getSample (channel, i);
            const auto where = " at channel " + std::to_string (channel) + " sample " + std::to_string (i);
            if (std::isnan (x))
                return "NaN" + where;
            if (std::isinf (x))
                return "infinity" + where;
            if (std::fpclassify (x) == FP_SUBNORMAL)
                return "denormal " + std::to_string (x) + where;
            if (std::abs (x) > ceiling)
                return "level " + std::to_string (x) + where;
        }
    return {};
}

// A 220 Hz sine at -12 dBFS in every channel; `position` counts samples since the start.
void fillSine (juce::AudioBuffer<float>& buffer, double sampleRate, juce::int64 position, float level = 0.25f)
{
    for (int channel = 0; channel < buffer.getNumChannels (); ++channel)
        for (int i = 0; i < buffer.getNumSamples (); ++i)
            buffer.setSample (channel, i,
                              level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 *
                                                        (double) (position + i) / sampleRate));
}

// A view of samples [start, start + length) of a buffer, as a host hands a
// plug-in part of its block.
juce::AudioBuffer<float> partOf (juce::AudioBuffer<float>& buffer, int start, int length)
{
    return juce::AudioBuffer<float> (buffer.getArrayOfWritePointers (), buffer.getNumChannels (), start, length);
}

class HostConformance : public ::testing::TestWithParam<FormatCase>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 48000.0, int block = 256)
    {
        juce::String error;
        auto plugin = loader.load (juce::File (GetParam ().bundle), rate, block, error);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    // Prepares and runs one block of silence, then lets the wrapper pass what
    // the plug-in did on its first prepare (parameter resets, latency) to the
    // host side on the message thread, as a host's engine start does.
    static void startRunning (juce::AudioProcessor& plugin, double rate = 48000.0, int block = 256)
    {
        plugin.prepareToPlay (rate, block);
        juce::AudioBuffer<float> buffer (2, block);
        buffer.clear ();
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
        pump ();
    }

    static void set (juce::AudioProcessor& plugin, const juce::String& id, float value)
    {
        auto* parameter = HostedParameters (plugin).find (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (value);
    }

    static std::vector<float> valuesOf (juce::AudioProcessor& plugin)
    {
        std::vector<float> values;
        for (const auto& id : HostedParameters::scorchBoxIds ())
            values.push_back (HostedParameters (plugin).find (id)->getValue ());
        return values;
    }

    // Processes `seconds` of sine in blocks of the given sizes in turn; returns
    // the first fault found and adds the output's energy after `skipSeconds`.
    static std::string run (juce::AudioProcessor& plugin, double rate, const std::vector<int>& blockSizes,
                            double seconds, double skipSeconds, double* energy = nullptr, float level = 0.25f)
    {
        const int maximum = *std::max_element (blockSizes.begin (), blockSizes.end ());
        juce::AudioBuffer<float> buffer (2, maximum);
        juce::MidiBuffer midi;
        const auto total = (juce::int64) (seconds * rate), skip = (juce::int64) (skipSeconds * rate);
        size_t turn = 0;
        for (juce::int64 position = 0; position < total; ++turn)
        {
            const int n = (int) std::min<juce::int64> (blockSizes[turn % blockSizes.size ()], total - position);
            auto block = partOf (buffer, 0, n);
            fillSine (block, rate, position, level);
            plugin.processBlock (block, midi);
            const auto fault = faultIn (block);
            if (!fault.empty ())
                return fault + " of a " + std::to_string (n) + "-sample block at " + std::to_string (position);
            if (energy != nullptr)
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = (int) std::clamp<juce::int64> (skip - position, 0, n); i < n; ++i)
                        *energy += (double) block.getSample (channel, i) * block.getSample (channel, i);
            position += n;
        }
        return {};
    }

    bool isVst3 () const { return juce::String (GetParam ().name) == "VST3"; }

    PluginLoader loader;
};

TEST_P (HostConformance, CreateAndDestroyRepeatedly)
{
    // One after another, each prepared, run with a setting changed and released.
    for (int cycle = 0; cycle < 6; ++cycle)
    {
        SCOPED_TRACE ("cycle " + std::to_string (cycle));
        auto plugin = load ();
        ASSERT_NE (plugin, nullptr);
        startRunning (*plugin);
        set (*plugin, "GAIN", (float) cycle / 6.0f);
        set (*plugin, "HQ", (float) (cycle % 2));
        EXPECT_EQ (run (*plugin, 48000.0, { 256 }, 0.05, 0.0), "");
        plugin->releaseResources ();
        plugin.reset ();
        pump (5);
    }

    // Several alive at once, destroyed in the order they were made, one of
    // them never prepared.
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> alive;
    for (int i = 0; i < 3; ++i)
    {
        alive.push_back (load ());
        ASSERT_NE (alive.back (), nullptr);
        if (i != 1)
            startRunning (*alive.back ());
    }
    EXPECT_EQ (run (*alive[2], 48000.0, { 256 }, 0.02, 0.0), "");
    for (auto& plugin : alive)
        plugin.reset ();
    pump (5);
}

struct RateCase
{
    double rate;
    int announced;           // the maximum block size passed to prepareToPlay
    std::vector<int> blocks; // the block sizes then used, in turn: never above the maximum
    bool hq;
};

void PrintTo (const RateCase& c, std::ostream* out)
{
    *out << c.rate << " Hz, " << c.announced << " samples" << (c.hq ? ", HQ" : "");
}

const RateCase rateCases[] = {
    { 22050.0, 1, { 1 }, false },
    { 22050.0, 4096, { 4096, 1000, 1 }, false },
    { 44100.0, 64, { 64, 63, 1 }, false },
    { 44100.0, 512, { 512, 100, 7 }, true },
    { 48000.0, 480, { 480, 479, 240 }, false },
    { 48000.0, 4096, { 4096, 17, 2048 }, true },
    { 88200.0, 128, { 128, 96, 5 }, false },
    { 96000.0, 256, { 256, 3, 255 }, false },
    { 96000.0, 2048, { 2048, 1024, 33 }, true },
    { 176400.0, 1024, { 1024, 512, 1 }, false },
    { 192000.0, 32, { 32, 1, 31 }, true },
    { 192000.0, 4096, { 4096, 4095, 64 }, false },
};

TEST_P (HostConformance, PreparesAtEveryRateAndBlockSizeAndTakesShorterBlocks)
{
    for (const auto& c : rateCases)
    {
        SCOPED_TRACE (::testing::PrintToString (c));
        auto plugin = load (c.rate, c.announced);
        ASSERT_NE (plugin, nullptr);
        startRunning (*plugin, c.rate, c.announced);
        if (c.hq)
        {
            set (*plugin, "HQ", 1.0f);
            EXPECT_EQ (run (*plugin, c.rate, c.blocks, 0.01, 0.0), "");
            pump ();
        }

        // The fade-in and the smoothers settle within 0.1 s; after that the
        // distorted sine must come out at a sound level.
        double energy = 0.0;
        EXPECT_EQ (run (*plugin, c.rate, c.blocks, 0.25, 0.1, &energy), "");
        const double meanSquare = energy / (2.0 * (0.25 - 0.1) * c.rate);
        EXPECT_GT (meanSquare, 1.0e-3) << "the output is silent or nearly so";
        if (c.hq && isVst3 ())
        {
            EXPECT_GT (plugin->getLatencySamples (), 0);
        }
        plugin->releaseResources ();
    }
}

TEST_P (HostConformance, OneInstancePreparedAgainAtEveryRateKeepsItsSettings)
{
    auto plugin = load (44100.0, 512);
    ASSERT_NE (plugin, nullptr);
    startRunning (*plugin, 44100.0, 512);
    set (*plugin, "GAIN", 0.9f);
    set (*plugin, "TREB", 0.2f);
    set (*plugin, "MODS", 3.0f / 23.0f);
    set (*plugin, "GATE", 0.3f);
    EXPECT_EQ (run (*plugin, 44100.0, { 512 }, 0.02, 0.0), "");
    pump ();
    const auto before = valuesOf (*plugin);

    for (const auto& c : rateCases)
    {
        SCOPED_TRACE (::testing::PrintToString (c));
        plugin->releaseResources ();
        plugin->prepareToPlay (c.rate, c.announced);
        double energy = 0.0;
        EXPECT_EQ (run (*plugin, c.rate, c.blocks, 0.15, 0.05, &energy), "");
        pump ();
        EXPECT_GT (energy, 0.0);
        EXPECT_EQ (valuesOf (*plugin), before);
    }
}

TEST_P (HostConformance, StateMovesBetweenInstancesAndRates)
{
    auto source = load (44100.0, 512);
    ASSERT_NE (source, nullptr);
    startRunning (*source, 44100.0, 512);
    juce::Random random (2026);
    for (const auto& id : HostedParameters::scorchBoxIds ())
        set (*source, id, id == "MODS" ? 1.0f / 23.0f : id == "HQ" ? 0.0f : random.nextFloat ());
    EXPECT_EQ (run (*source, 44100.0, { 512 }, 0.02, 0.0), "");
    pump ();
    const auto written = valuesOf (*source);
    juce::MemoryBlock state;
    source->getStateInformation (state);
    ASSERT_GT (state.getSize (), 8u);

    // Restored before the first prepare, at rates other than the source's,
    // then prepared again at another rate: the settings stay.
    struct Move
    {
        double restoreRate, laterRate;
    };
    const Move moves[] = { { 192000.0, 22050.0 }, { 96000.0, 44100.0 }, { 22050.0, 176400.0 } };
    for (const auto& move : moves)
    {
        SCOPED_TRACE (std::to_string (move.restoreRate) + " then " + std::to_string (move.laterRate));
        auto restored = load (move.restoreRate, 256);
        ASSERT_NE (restored, nullptr);
        restored->setStateInformation (state.getData (), (int) state.getSize ());
        startRunning (*restored, move.restoreRate, 256);
        EXPECT_EQ (valuesOf (*restored), written);
        EXPECT_EQ (run (*restored, move.restoreRate, { 256 }, 0.05, 0.0), "");

        restored->releaseResources ();
        restored->prepareToPlay (move.laterRate, 256);
        EXPECT_EQ (run (*restored, move.laterRate, { 256 }, 0.05, 0.0), "");
        pump ();
        EXPECT_EQ (valuesOf (*restored), written);

        // A restore into a running instance works as well. (Not for LV2: its
        // control ports belong to the host, which keeps writing its own values.)
        if (!isVst3 ())
            continue;
        set (*restored, "GAIN", 0.0f);
        pump ();
        restored->setStateInformation (state.getData (), (int) state.getSize ());
        pump ();
        EXPECT_EQ (run (*restored, move.laterRate, { 256 }, 0.02, 0.0), "");
        pump ();
        EXPECT_EQ (valuesOf (*restored), written);
    }

    // Two instances restored from the same state sound the same, sample for sample.
    auto first = load (48000.0, 256), second = load (48000.0, 256);
    ASSERT_TRUE (first != nullptr && second != nullptr);
    for (auto* plugin : { first.get (), second.get () })
    {
        plugin->setStateInformation (state.getData (), (int) state.getSize ());
        startRunning (*plugin);
    }
    juce::AudioBuffer<float> a (2, 256), b (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        fillSine (a, 48000.0, block * 256);
        b.makeCopyOf (a);
        first->processBlock (a, midi);
        second->processBlock (b, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (a.getSample (channel, i), b.getSample (channel, i)) << "block " << block << " sample " << i;
    }
}

TEST_P (HostConformance, SplittingABlockChangesNothingAndAChangeTakesEffectAtItsOffset)
{
    // Standard and HQ (oversampled, with its delay lines).
    for (const float hq : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (hq > 0.0f ? "HQ" : "standard");
        constexpr int block = 256;
        auto whole = load (), split = load ();
        ASSERT_TRUE (whole != nullptr && split != nullptr);
        for (auto* plugin : { whole.get (), split.get () })
        {
            startRunning (*plugin);
            set (*plugin, "GAIN", 0.7f);
            set (*plugin, "GATE", 0.2f);
            set (*plugin, "HQ", hq);
        }
        pump ();

        juce::AudioBuffer<float> a (2, block), b (2, block);
        juce::MidiBuffer midi;
        juce::int64 position = 0;
        const auto nextInput = [&]
        {
            fillSine (a, 48000.0, position);
            b.makeCopyOf (a);
            position += block;
        };
        // Both settle on the same input, one of them in blocks split at varying
        // points, every one once: the output must not depend on how the host cuts
        // the stream.
        for (int at = 1; at < block; ++at)
        {
            nextInput ();
            whole->processBlock (a, midi);
            auto head = partOf (b, 0, at), tail = partOf (b, at, block - at);
            split->processBlock (head, midi);
            split->processBlock (tail, midi);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < block; ++i)
                    ASSERT_EQ (a.getSample (channel, i), b.getSample (channel, i))
                        << "split at " << at << ", sample " << i;
        }

        // An automation point at every sample offset: the host splits its block
        // there and changes the output gain (+24 dB to -24 dB) between the parts.
        // Up to the point both instances agree; from the block after it the
        // changed one is far quieter.
        for (int at = 1; at < block; ++at)
        {
            SCOPED_TRACE ("change at sample " + std::to_string (at));
            set (*whole, "OGAIN", 1.0f);
            set (*split, "OGAIN", 1.0f);
            for (int settle = 0; settle < 20; ++settle)
            {
                nextInput ();
                whole->processBlock (a, midi);
                split->processBlock (b, midi);
            }
            ASSERT_EQ (faultIn (a), "");

            nextInput ();
            whole->processBlock (a, midi);
            auto head = partOf (b, 0, at), tail = partOf (b, at, block - at);
            split->processBlock (head, midi);
            set (*split, "OGAIN", 0.0f);
            split->processBlock (tail, midi);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < at; ++i)
                    ASSERT_EQ (a.getSample (channel, i), b.getSample (channel, i)) << "sample " << i;
            EXPECT_EQ (faultIn (b), "");

            for (int later = 0; later < 4; ++later)
            {
                nextInput ();
                whole->processBlock (a, midi);
                split->processBlock (b, midi);
            }
            const auto loud = a.getRMSLevel (0, 0, block), quiet = b.getRMSLevel (0, 0, block);
            EXPECT_GT (loud, 0.01f);
            EXPECT_LT (quiet, loud * 0.05f) << "48 dB less output gain must show within a few blocks";
            set (*whole, "OGAIN", 0.5f);
            set (*split, "OGAIN", 0.5f);
        }
    }
}

TEST_P (HostConformance, HostBypassPassesTheInputAndProcessingResumesAfterIt)
{
    auto plugin = load ();
    ASSERT_NE (plugin, nullptr);
    startRunning (*plugin);
    set (*plugin, "GAIN", 1.0f);
    pump ();

    // JUCE's VST3 hosting switches the plug-in's bypass parameter itself when
    // processBlockBypassed is called; an LV2 host sets the "enabled" port.
    auto* bypass = plugin->getBypassParameter ();
    ASSERT_NE (bypass, nullptr);
    juce::AudioBuffer<float> buffer (2, 256), input (2, 256);
    juce::MidiBuffer midi;
    juce::int64 position = 0;
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        if (!isVst3 ())
            bypass->setValueNotifyingHost (1.0f);
        for (int block = 0; block < 10; ++block, position += 256)
        {
            fillSine (input, 48000.0, position);
            buffer.makeCopyOf (input);
            plugin->processBlockBypassed (buffer, midi);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (buffer.getSample (channel, i), input.getSample (channel, i))
                        << "bypassed block " << block << " channel " << channel << " sample " << i;
        }

        // Back in: the pedal distorts again, without a fault.
        if (!isVst3 ())
            bypass->setValueNotifyingHost (0.0f);
        float difference = 0.0f;
        for (int block = 0; block < 20; ++block, position += 256)
        {
            fillSine (input, 48000.0, position);
            buffer.makeCopyOf (input);
            plugin->processBlock (buffer, midi);
            ASSERT_EQ (faultIn (buffer), "") << "block " << block << " after bypass";
            if (block >= 10)
                for (int i = 0; i < 256; ++i)
                    difference += std::abs (buffer.getSample (0, i) - input.getSample (0, i));
        }
        EXPECT_GT (difference, 1.0f);
    }
}

TEST_P (HostConformance, EveryParameterAtEitherEndAndRandomSettingsStayFinite)
{
    auto plugin = load ();
    ASSERT_NE (plugin, nullptr);
    startRunning (*plugin);
    const auto defaults = valuesOf (*plugin);
    const auto& ids = HostedParameters::scorchBoxIds ();

    const auto check = [&] (const std::string& what)
    {
        pump (1);
        // A full-scale square, then a hot one, then silence; blocks of 256.
        for (const float level : { 1.0f, 8.0f, 0.0f })
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            for (int block = 0; block < 6; ++block)
            {
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (channel, i, ((i / 32) % 2 == 0 ? level : -level));
                plugin->processBlock (buffer, midi);
                const auto fault = faultIn (buffer);
                ASSERT_EQ (fault, "") << what << ", input level " << level << ", block " << block;
            }
        }
    };

    for (int index = 0; index < ids.size (); ++index)
        for (const float end : { 0.0f, 1.0f })
        {
            for (int other = 0; other < ids.size (); ++other)
                set (*plugin, ids[other], other == index ? end : defaults[(size_t) other]);
            check (ids[index].toStdString () + " at " + std::to_string (end));
        }

    juce::Random random (4242);
    for (int setting = 0; setting < 16; ++setting)
    {
        for (const auto& id : ids)
            set (*plugin, id, random.nextFloat ());
        check ("random setting " + std::to_string (setting));
    }
}

struct SilenceCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    float residue; // the largest output magnitude allowed once the tails have died
};

const SilenceCase silenceCases[] = {
    { "defaults", {}, 1.0e-6f },
    { "hottest", { { "GAIN", 1.0f }, { "VOL", 1.0f }, { "IGAIN", 1.0f }, { "OGAIN", 1.0f } }, 1.0e-5f },
    { "gate open wide", { { "GATE", 1.0f } }, 1.0e-6f },
    { "HQ", { { "HQ", 1.0f }, { "GAIN", 0.9f } }, 1.0e-6f },
    { "half mix, modern", { { "MIX", 0.5f }, { "MODS", 3.0f / 23.0f } }, 1.0e-6f },
    { "power off", { { "POWER", 0.0f } }, 0.0f },
};

TEST_P (HostConformance, SilenceInGivesSilenceOutWithoutDenormals)
{
    for (const auto& c : silenceCases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = load ();
        ASSERT_NE (plugin, nullptr);
        startRunning (*plugin);
        for (const auto& [id, value] : c.settings)
            set (*plugin, id, value);
        pump ();

        // A loud second, then the tails of every filter decay through the
        // range where denormals appear.
        EXPECT_EQ (run (*plugin, 48000.0, { 256 }, 0.5, 0.0, nullptr, 0.8f), "");
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        float peak = 0.0f;
        const int blocks = (int) (3.0 * 48000.0 / 256);
        for (int block = 0; block < blocks; ++block)
        {
            buffer.clear ();
            plugin->processBlock (buffer, midi);
            ASSERT_EQ (faultIn (buffer), "") << "silent block " << block;
            if (block >= blocks - 40)
                peak = std::max (peak, buffer.getMagnitude (0, 256));
        }
        EXPECT_LE (peak, c.residue);
    }
}

INSTANTIATE_TEST_SUITE_P (Bundles, HostConformance, ::testing::ValuesIn (formats), formatCaseName);
} // namespace
