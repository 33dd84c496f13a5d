// The built bundles, loaded and driven only through the host interface: what a
// DAW sees of identity, buses, parameters, audio, latency and state.

#include "HostedParameters.h"
#include "PluginLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using korvinate::HostedParameters;
using korvinate::PluginLoader;

// The loader, every prepareToPlay and fillSine all use this rate and block size, so in fillSine a
// sample offset of 48000 is exactly one second into the sine.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// One bundle format for the parameterised suite to run against; formats lists the cases and
// INSTANTIATE_TEST_SUITE_P feeds them in one by one.
struct FormatCase
{
    // This becomes the suffix of each test name through the instantiation's name generator, so it
    // must stay a valid identifier; isVst3 also compares it with "VST3".
    const char* name;
    // The path of the built bundle, handed to PluginLoader::load and describe.
    const char* bundle;
    // VST3 hosting reaches the plug-in's own text conversions; LV2 carries
    // numbers only, so its host formats values itself.
    bool pluginTexts;
    // Both wrappers add a host bypass parameter after ours.
    int extraParameters;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing case prints its format
// name instead of the struct's raw bytes.
void PrintTo (const FormatCase& format, std::ostream* out)
{
    *out << format.name;
}

const FormatCase formats[] = {
    { "VST3", SCORCHBOX_BUILT_VST3, true, 1 },
    { "LV2", SCORCHBOX_BUILT_LV2, false, 1 },
};

// Builds a layout with exactly one input bus and one output bus, so checkBusesLayoutSupported
// judges only the pair under test.
juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

class HostHarness : public ::testing::TestWithParam<FormatCase>
{
protected:
    // Loads the current format's bundle at the suite's rate and block size. A failure is recorded
    // as non-fatal, with the loader's error text, and the result is nullptr, so every caller still
    // has to ASSERT on it before use.
    std::unique_ptr<juce::AudioPluginInstance> load ()
    {
        juce::String error;
        auto plugin = loader.load (juce::File (GetParam ().bundle), sampleRate, blockSize, error);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    // Prepares the plug-in and runs it for a moment, as a host's audio engine
    // does before anyone touches a control; the wrapper passes parameter
    // changes the plug-in makes on its first prepare back through the message
    // thread.
    static void startRunning (juce::AudioProcessor& plugin)
    {
        plugin.prepareToPlay (sampleRate, blockSize);
        processSilence (plugin);
    }

    static void processSilence (juce::AudioProcessor& plugin)
    {
        // Two channels, matching the stereo buses that every format accepts.
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        buffer.clear ();
        plugin.processBlock (buffer, midi);
        // Runs the message loop for 20 ms, so anything the wrapper posts to the message thread
        // arrives before the test reads the plug-in.
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    }

    static void setParameter (juce::AudioProcessor& plugin, const char* id, float value)
    {
        // Looks the parameter up by its id through HostedParameters rather than by its index,
        // because LV2 lists the parameters in an order of its own.
        auto* parameter = HostedParameters (plugin).find (id);
        // An ASSERT in a void helper returns only from the helper. A missing id records a failure,
        // but the calling test runs on.
        ASSERT_NE (parameter, nullptr) << id;
        // The value is normalised to the 0..1 range, as every host parameter expects.
        parameter->setValueNotifyingHost (value);
    }

    // A 220 Hz sine at -12 dBFS in both channels, starting at sample offset.
    static void fillSine (juce::AudioBuffer<float>& buffer, int offset)
    {
        // The phase comes from the absolute sample index offset + i. When each block is filled
        // with offset block * blockSize, the blocks join into one continuous sine; for example,
        // block 1 starts at sample 256.
        for (int channel = 0; channel < buffer.getNumChannels (); ++channel)
            for (int i = 0; i < buffer.getNumSamples (); ++i)
                buffer.setSample (channel, i,
                                  0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 *
                                                            (offset + i) / sampleRate));
    }

    // Tells the formats apart by the case name alone.
    static bool isVst3 () { return juce::String (GetParam ().name) == "VST3"; }

    PluginLoader loader;
};

TEST_P (HostHarness, ReportsTheProductIdentity)
{
    juce::String error;
    // describe returns the descriptions the bundle exposes without keeping an instance running;
    // exactly one is expected.
    const auto found = loader.describe (juce::File (GetParam ().bundle), error);
    ASSERT_EQ (found.size (), 1) << error;
    const auto& description = *found.getFirst ();

    EXPECT_EQ (description.name, "Scorch Box");
    EXPECT_EQ (description.manufacturerName, "Korvinate");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
    // JUCE's LV2 hosting reads neither the version nor the category.
    if (isVst3 ())
    {
        EXPECT_EQ (description.version, "1.0.1");
        EXPECT_EQ (description.category, "Fx|Distortion");
    }
}

TEST_P (HostHarness, AcceptsEqualMonoOrStereoBusesOnly)
{
    auto plugin = load ();
    ASSERT_NE (plugin, nullptr);
    const auto mono = juce::AudioChannelSet::mono (), stereo = juce::AudioChannelSet::stereo ();
    const auto surround = juce::AudioChannelSet::create5point1 ();

    // Only matching input and output pairs pass. Stereo to stereo is accepted in both formats,
    // while 5.1 and the mixed mono/stereo pairs are refused.
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutOf (stereo, stereo)));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutOf (surround, surround)));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutOf (stereo, mono)));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutOf (mono, stereo)));
    // LV2 ports are fixed at stereo; VST3 lets the host ask for mono.
    if (isVst3 ())
    {
        EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutOf (mono, mono)));
    }
}

TEST_P (HostHarness, ShowsTheTwelveParametersWithTheirNamesAndDefaults)
{
    auto plugin = load ();
    ASSERT_NE (plugin, nullptr);
    const auto& parameters = plugin->getParameters ();
    // The expected count adds the wrapper's bypass parameters from extraParameters. On a mismatch,
    // the dump shows every parameter the host actually sees.
    ASSERT_EQ (parameters.size (), 12 + GetParam ().extraParameters) << HostedParameters (*plugin).describeAll ();

    const char* names[] = { "Power",      "Gain",        "Bass", "Mid", "Treble",     "Volume",
                            "Input Gain", "Output Gain", "Mix",  "HQ",  "Noise Gate", "Circuit Type" };
    // Normalised defaults in the same order as names and scorchBoxIds: Power and Mix start at the
    // top, HQ, Noise Gate and Circuit Type at zero, and the rest at the middle of their range.
    const float defaults[] = { 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f };

    for (int i = 0; i < 12; ++i)
    {
        // scorchBoxIds gives the ids in the plug-in's own order, which both names and defaults
        // follow.
        const auto id = HostedParameters::scorchBoxIds ()[i];
        SCOPED_TRACE (id);
        const auto* parameter = HostedParameters (*plugin).find (id);
        ASSERT_NE (parameter, nullptr) << HostedParameters (*plugin).describeAll ();
        // VST3 keeps the plug-in's order; LV2 parameters are properties that
        // JUCE's LV2 hosting lists in an order of its own.
        if (isVst3 ())
        {
            EXPECT_EQ (parameter->getParameterIndex (), i);
        }
        EXPECT_EQ (parameter->getName (64), names[i]);
        EXPECT_FLOAT_EQ (parameter->getDefaultValue (), defaults[i]);
        // getValue is checked as well as the default, so a freshly loaded instance must already
        // sit at its defaults.
        EXPECT_FLOAT_EQ (parameter->getValue (), defaults[i]);
    }
}

// A plain TEST rather than TEST_P, because the hashed numeric ids belong to the VST3 format only.
TEST (HostHarnessVst3, ParameterIdsAreTheWrappersHashesOfTheIdStrings)
{
    PluginLoader loader;
    juce::String error;
    auto plugin = loader.load (juce::File (SCORCHBOX_BUILT_VST3), sampleRate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;

    for (int i = 0; i < 12; ++i)
    {
        // In VST3, indices 0..11 are the plug-in's own parameters, because the bypass comes after
        // them.
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (plugin->getParameters ()[i]);
        ASSERT_NE (hosted, nullptr);
        const auto id = HostedParameters::scorchBoxIds ()[i];
        // Projects and automation lanes refer to these numbers: they must never change.
        EXPECT_EQ (hosted->getParameterID (), juce::String (HostedParameters::vst3IdFor (id))) << id;
        // Rules out ids that are simply the parameter's index.
        EXPECT_NE (hosted->getParameterID (), juce::String (i)) << id;
    }
}

TEST (HostHarnessVst3, TextsAndTextToValueGoThroughThePlugIn)
{
    PluginLoader loader;
    juce::String error;
    auto plugin = loader.load (juce::File (SCORCHBOX_BUILT_VST3), sampleRate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;
    const HostedParameters parameters (*plugin);

    struct TextCase
    {
        const char* id;
        float value;
        const char* text;
    };
    // Value to text: even a small nonzero POWER such as 0.01 already reads On. IGAIN at 0.25 reads
    // -12.0 dB, while OGAIN at 1.0 reads 24.0 dB.
    const TextCase texts[] = {
        { "GAIN", 0.5f, "50.0 %" },   { "IGAIN", 0.25f, "-12.0 dB" }, { "MIX", 1.0f, "100.0 %" },
        { "OGAIN", 1.0f, "24.0 dB" }, { "POWER", 0.01f, "On" },       { "POWER", 0.0f, "Off" },
        { "HQ", 1.0f, "On" },         { "MODS", 0.5f, "Default" },
    };
    for (const auto& c : texts)
        EXPECT_EQ (parameters.find (c.id)->getText (c.value, 64), c.text) << c.id << " " << c.value;

    struct ValueCase
    {
        const char* id;
        const char* text;
        float value;
    };
    // Text to value: "12" on GAIN reads as 12 % and gives 0.12. "-24" on IGAIN gives the bottom,
    // 0.0. "300" is clamped to 1.0, and text that is not a number gives 0.0.
    const ValueCase values[] = {
        { "GAIN", "12", 0.12f },
        { "IGAIN", "-24", 0.0f },
        { "GAIN", "300", 1.0f },
        { "GAIN", "On", 0.0f },
    };
    for (const auto& c : values)
        EXPECT_NEAR (parameters.find (c.id)->getValueForText (c.text), c.value, 1.0e-6f) << c.id << " " << c.text;

    // The units are part of the value texts above, so every label must be empty.
    for (const auto& id : HostedParameters::scorchBoxIds ())
        EXPECT_EQ (parameters.find (id)->getLabel (), "") << id;
}

TEST_P (HostHarness, PowerOffPassesTheInputUnchangedWithNoLatencyOrTail)
{
    auto plugin = load ();
    ASSERT_NE (plugin, nullptr);
    startRunning (*plugin);
    setParameter (*plugin, "POWER", 0.0f);

    // The footswitch crossfades over a few milliseconds; after half a second
    // the pedal's output is the input, whatever the circuit does.
    juce::AudioBuffer<float> buffer (2, blockSize), input (2, blockSize);
    juce::MidiBuffer midi;
    // (int) (0.5 * 48000) / 256 = 24000 / 256 = 93 blocks, about 0.496 s of settling. The loop
    // then checks 8 more blocks sample by sample.
    const int settleBlocks = (int) (0.5 * sampleRate) / blockSize;
    for (int block = 0; block < settleBlocks + 8; ++block)
    {
        fillSine (input, block * blockSize);
        // buffer is processed in place, while input keeps the dry copy for the comparison.
        buffer.makeCopyOf (input);
        plugin->processBlock (buffer, midi);
        if (block < settleBlocks)
            continue;
        // After settling, each sample must match the dry input within 1e-6, which also rules out
        // any delay between input and output.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_NEAR (buffer.getSample (channel, i), input.getSample (channel, i), 1.0e-6f)
                    << "block " << block << " channel " << channel << " sample " << i;
    }

    // Bypassed, the plug-in may report neither latency nor tail.
    EXPECT_EQ (plugin->getLatencySamples (), 0);
    EXPECT_EQ (plugin->getTailLengthSeconds (), 0.0);
    plugin->releaseResources ();
}

TEST_P (HostHarness, TheDefaultSoundIsDistortedAndFinite)
{
    auto plugin = load ();
    ASSERT_NE (plugin, nullptr);
    startRunning (*plugin);

    juce::AudioBuffer<float> buffer (2, blockSize), input (2, blockSize);
    juce::MidiBuffer midi;
    // Both sums cover only blocks 20..39, after the first 20 blocks have let the sound settle.
    double difference = 0.0, energy = 0.0;
    for (int block = 0; block < 40; ++block)
    {
        fillSine (input, block * blockSize);
        buffer.makeCopyOf (input);
        plugin->processBlock (buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                const float out = buffer.getSample (channel, i);
                // Every sample is checked for NaN and infinity, including those in the first 20
                // blocks.
                ASSERT_TRUE (std::isfinite (out));
                if (block >= 20)
                {
                    energy += (double) out * out;
                    difference += std::abs (out - input.getSample (channel, i));
                }
            }
    }

    // The dry sine alone would give about 0.03125 per sample over 20 * 256 * 2 = 10240 samples,
    // that is 320. So an energy above 1 rules out a silenced output, and a summed difference above
    // 1 rules out a plain pass-through.
    EXPECT_GT (energy, 1.0);
    EXPECT_GT (difference, 1.0);
    plugin->releaseResources ();
}

// VST3 only: the test reads latency changes that the wrapper reports through the host interface.
TEST (HostHarnessVst3, HqReportsTheOversamplersLatencyAndStandardModeNone)
{
    PluginLoader loader;
    juce::String error;
    auto plugin = loader.load (juce::File (SCORCHBOX_BUILT_VST3), sampleRate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // A local version of the fixture's processSilence, written against this test's own plug-in,
    // with the same 20 ms dispatch.
    const auto processSilence = [&]
    {
        buffer.clear ();
        plugin->processBlock (buffer, midi);
        // The wrapper tells the host of a latency change from the message thread.
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    };
    processSilence ();

    HostedParameters (*plugin).find ("HQ")->setValueNotifyingHost (1.0f);
    // Two blocks, each followed by a message dispatch, give the HQ change time to reach the
    // reported latency.
    processSilence ();
    processSilence ();
    const int hqLatency = plugin->getLatencySamples ();
    // HQ must add a small positive latency under 16 samples, while the tail length stays zero.
    EXPECT_GT (hqLatency, 0);
    EXPECT_LT (hqLatency, 16);
    EXPECT_EQ (plugin->getTailLengthSeconds (), 0.0);

    HostedParameters (*plugin).find ("HQ")->setValueNotifyingHost (0.0f);
    processSilence ();
    processSilence ();
    // Switching HQ off again must bring the reported latency back to exactly zero.
    EXPECT_EQ (plugin->getLatencySamples (), 0);
}

TEST_P (HostHarness, StateSavedByTheHostRestoresEveryParameterBitExact)
{
    auto source = load ();
    ASSERT_NE (source, nullptr);
    startRunning (*source);

    // A fixed seed, so that a failing set of values repeats from run to run.
    juce::Random random (1234);
    std::vector<float> written;
    for (const auto& id : HostedParameters::scorchBoxIds ())
    {
        // A circuit type value that selects a circuit; everything else anywhere.
        const float value = id == "MODS" ? 2.0f / 23.0f : random.nextFloat ();
        auto* parameter = HostedParameters (*source).find (id);
        parameter->setValueNotifyingHost (value);
        // The value read back is kept rather than the one written, since the parameter may round
        // it to a step.
        written.push_back (parameter->getValue ());
    }

    // One processed block and a message dispatch come before the save, so the new values have
    // reached the plug-in.
    processSilence (*source);
    juce::MemoryBlock state;
    source->getStateInformation (state);
    // Guards against an empty or near-empty state block.
    ASSERT_GT (state.getSize (), 8u);

    auto restored = load ();
    ASSERT_NE (restored, nullptr);
    // The state is set before startRunning, so it has to survive the first prepare and the first
    // block.
    restored->setStateInformation (state.getData (), (int) state.getSize ());
    startRunning (*restored);

    for (int i = 0; i < 12; ++i)
    {
        const auto id = HostedParameters::scorchBoxIds ()[i];
        // EXPECT_EQ on floats: the restore must be bit-exact, not merely close.
        EXPECT_EQ (HostedParameters (*restored).find (id)->getValue (), written[(size_t) i]) << id;
    }
}

TEST_P (HostHarness, ExtremeSettingsAndInputsNeverGiveNanOrInfinity)
{
    auto plugin = load ();
    ASSERT_NE (plugin, nullptr);
    startRunning (*plugin);
    const HostedParameters parameters (*plugin);

    // Every parameter at 0 or 1 in turn for the two corners, then random
    // settings, each with full-scale-times-ten, denormal and silent input.
    const float inputs[] = { 10.0f, -10.0f, 1.0e-40f, 0.0f };
    juce::Random random (99);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Setting 0 puts every parameter at 0 and setting 1 puts every one at 1; settings 2..11 take
    // random values from the seeded generator.
    for (int setting = 0; setting < 12; ++setting)
    {
        for (const auto& id : HostedParameters::scorchBoxIds ())
        {
            const float value = setting == 0 ? 0.0f : setting == 1 ? 1.0f : random.nextFloat ();
            parameters.find (id)->setValueNotifyingHost (value);
        }
        for (const float level : inputs)
            for (int block = 0; block < 4; ++block)
            {
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (channel, i, (i % 64 < 32 ? level : -level) * (1.0f - (float) i / blockSize));
                // The plug-in is not reset between settings, so the internal state left by one
                // extreme case carries into the next.
                plugin->processBlock (buffer, midi);
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)))
                            << "setting " << setting << ", input level " << level << ", block " << block;
            }
    }
}

// Runs each TEST_P once for every entry of formats, with the variants named after the format, such
// as .../VST3 and .../LV2.
INSTANTIATE_TEST_SUITE_P (Bundles, HostHarness, ::testing::ValuesIn (formats),
                          [] (const ::testing::TestParamInfo<FormatCase>& bundle) { return bundle.param.name; });
} // namespace
