// The built LV2 loaded the way hosts load it (the bundle's library and its
// descriptor, with the features it requires) and run with what hosts send:
// blocks of every length, longer ones than announced included, parameter
// messages switching HQ and the gate, the enabled port toggled, and input a
// host should never send. Every output sample must be finite and, for sane
// input, within what the circuit can reach.

#include "StressSupport.h"

#include <gtest/gtest.h>

// The LV2 headers JUCE carries trip -Wparentheses in a macro-free declaration.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>
#pragma GCC diagnostic pop

#include <dlfcn.h>

#include <limits>
#include <map>
#include <string>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr const char* pluginUri = "https://korvinate.com/plugins/scorchbox";

// The host's URID map: one number per URI, stable for the host's lifetime.
class UridMap
{
public:
    // A known URI returns its existing number. A new URI gets the map's size before insertion plus
    // one, so ids run 1, 2, 3 and 0 is never handed out. For a known URI the candidate number is
    // computed anyway and discarded by emplace.
    LV2_URID map (const char* uri)
    {
        const auto inserted = ids.emplace (uri, (LV2_URID) ids.size () + 1);
        return inserted.first->second;
    }

    LV2_URID_Map* feature () noexcept { return &mapFeature; }

private:
    static LV2_URID mapCallback (LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<UridMap*> (handle)->map (uri);
    }

    std::map<std::string, LV2_URID> ids;
    // The feature carries this object's address as its handle, so the map must not move or be
    // copied while the plug-in holds the feature.
    LV2_URID_Map mapFeature{ this, mapCallback };
};

class Lv2Instance
{
public:
    // These values are the port indices passed to connect_port.
    enum Port : uint32_t
    {
        audioIn1,
        audioIn2,
        audioOut1,
        audioOut2,
        controlIn,
        controlOut,
        latency,
        freeWheeling,
        enabled
    };

    explicit Lv2Instance (int32_t maxBlockToAnnounce) : maxBlock (maxBlockToAnnounce)
    {
        const auto bundle = stress::bundleFromEnvironment ("SCORCHBOX_STRESS_LV2", SCORCHBOX_BUILT_LV2);
        // The shared library is expected inside the bundle as lib, the bundle's name without
        // extension, then .so; for example, Foo.lv2 holds libFoo.so.
        const auto binary = bundle.getChildFile ("lib" + bundle.getFileNameWithoutExtension () + ".so");
        library = dlopen (binary.getFullPathName ().toRawUTF8 (), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
        {
            error = dlerror ();
            return;
        }
        const auto getDescriptor = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
        // Asks for descriptors at increasing indices until one carries the plug-in URI or the
        // plug-in returns null. A missing lv2_descriptor symbol skips the loop and leads to the
        // error below.
        for (uint32_t i = 0; getDescriptor != nullptr && descriptor == nullptr; ++i)
        {
            const auto* candidate = getDescriptor (i);
            if (candidate == nullptr)
                break;
            if (std::string (candidate->URI) == pluginUri)
                descriptor = candidate;
        }
        if (descriptor == nullptr)
        {
            error = "no descriptor for " + std::string (pluginUri);
            return;
        }

        // Announces maxBlock as the maximum block length. The option points at the member, so the
        // value stays valid after instantiation. The all-zero second entry ends the list.
        options[0] = { LV2_OPTIONS_INSTANCE,      0,        urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                       urids.map (LV2_ATOM__Int), &maxBlock };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        const LV2_Feature mapFeature{ LV2_URID__map, urids.feature () };
        const LV2_Feature optionsFeature{ LV2_OPTIONS__options, options };
        // Claims bounded block lengths, a promise the first test then breaks on purpose.
        const LV2_Feature boundedFeature{ LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

        // The bundle path is passed with a trailing separator.
        const auto bundlePath = bundle.getFullPathName () + "/";
        handle = descriptor->instantiate (descriptor, sampleRate, bundlePath.toRawUTF8 (), features);
        // Every failure records a message and returns with handle still null. The destructor then
        // skips deactivate and cleanup and closes the library only if it was opened.
        if (handle == nullptr)
        {
            error = "instantiate failed";
            return;
        }

        lv2_atom_forge_init (&forge, urids.feature ());
        // The control, latency, free-wheeling and enabled ports point at members once. Audio ports
        // are instead connected on every run, because each call may bring different buffers.
        descriptor->connect_port (handle, controlIn, controlInBuffer.data ());
        descriptor->connect_port (handle, controlOut, controlOutBuffer.data ());
        descriptor->connect_port (handle, latency, &latencyValue);
        descriptor->connect_port (handle, freeWheeling, &freeWheelingValue);
        descriptor->connect_port (handle, enabled, &enabledValue);
        descriptor->activate (handle);
    }

    ~Lv2Instance ()
    {
        if (handle != nullptr)
        {
            descriptor->deactivate (handle);
            descriptor->cleanup (handle);
        }
        if (library != nullptr)
            dlclose (library);
    }

    const std::string& getError () const noexcept { return error; }

    // Queues a parameter change (patch:Set of the parameter's URI) for the next run.
    void set (const char* parameter, float value)
    {
        // The property URI is the plug-in URI, a colon and the given name. Changes pile up until
        // the next run sends them all together.
        pending.emplace_back (std::string (pluginUri) + ":" + parameter, value);
    }

    void setEnabled (bool isEnabled) noexcept { enabledValue = isEnabled ? 1.0f : 0.0f; }

    void run (stress::HostBlock& block, uint32_t n)
    {
        writeControlInput ();
        auto* out = reinterpret_cast<LV2_Atom*> (controlOutBuffer.data ());
        // Before every run the output atom's size is set to the buffer's capacity, because the
        // plug-in writes its output sequence into that space. 2048 words of 8 bytes, less the
        // 8-byte atom header, gives 16376 bytes.
        out->size = (uint32_t) (controlOutBuffer.size () * sizeof (uint64_t) - sizeof (LV2_Atom));
        out->type = 0;
        for (uint32_t c = 0; c < 2; ++c)
        {
            descriptor->connect_port (handle, audioIn1 + c, block.inputs ()[c]);
            descriptor->connect_port (handle, audioOut1 + c, block.outputs ()[c]);
        }
        descriptor->run (handle, n);
    }

    float getLatency () const noexcept { return latencyValue; }

private:
    void writeControlInput ()
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (controlInBuffer.data ()),
                                   controlInBuffer.size () * sizeof (uint64_t));
        LV2_Atom_Forge_Frame sequence;
        // A sequence is written even when nothing is pending, so every run gets a valid event
        // sequence, possibly empty, timed in frames.
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& [uri, value] : pending)
        {
            LV2_Atom_Forge_Frame object;
            // Each change is a patch:Set at frame 0. Its property is the mapped parameter URI and
            // its value is a float atom.
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, urids.map (uri.c_str ()));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
        }
        lv2_atom_forge_pop (&forge, &sequence);
        // Clearing the queue makes each change go out exactly once.
        pending.clear ();
    }

    int32_t maxBlock;
    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    std::string error;
    UridMap urids;
    LV2_Options_Option options[2]{};
    LV2_Atom_Forge forge{};
    // uint64_t storage keeps the atom buffers 8-byte aligned, as atoms require.
    std::vector<uint64_t> controlInBuffer = std::vector<uint64_t> (2048);
    std::vector<uint64_t> controlOutBuffer = std::vector<uint64_t> (2048);
    std::vector<std::pair<std::string, float>> pending;
    // enabledValue starts at 1, so the plug-in runs enabled until a test changes it.
    float latencyValue = 0.0f, freeWheelingValue = 0.0f, enabledValue = 1.0f;
};

TEST (Lv2Stress, BlocksOfEveryLengthWithHqGateAndBypassSwitching)
{
    // Announces 512 samples as the maximum, although some lengths below exceed it.
    Lv2Instance plugin (512);
    ASSERT_EQ (plugin.getError (), "");
    stress::OutputCheck check (stress::circuitCeiling);
    juce::Random random (5);
    stress::HostBlock block (4096);

    // Longer blocks than announced (600, 4096) come from hosts that ignore
    // the bound they were asked for.
    const int lengths[] = { 512, 0, 1, 7, 511, 600, 64, 4096, 2, 256 };
    // 40 rounds of 10 lengths give 400 runs. This counter drives the switches below.
    int runs = 0;
    for (int round = 0; round < 40; ++round)
        for (const int n : lengths)
        {
            // HQ flips every 5 runs, on at run 0 and off at run 5. The gate flips every 7 runs
            // between 0.1 and 0. Enabled flips every 11 runs and starts off, since (0 / 11) % 2 is
            // 0, so runs 0 to 10 are disabled and runs 11 to 21 enabled.
            if (runs % 5 == 0)
                plugin.set ("HQ", (runs / 5) % 2 == 0 ? 1.0f : 0.0f);
            if (runs % 7 == 0)
                plugin.set ("GATE", (runs / 7) % 2 == 0 ? 0.1f : 0.0f);
            if (runs % 11 == 0)
                plugin.setEnabled ((runs / 11) % 2 == 1);
            // Two runs in every nine (remainders 0 and 1) get silent input; the rest get level
            // 0.5.
            block.fillInput (random, runs % 9 < 2 ? 0.0f : 0.5f);
            plugin.run (block, (uint32_t) n);
            // Zero-length runs are checked too, so the check also sees empty blocks.
            check.block (block.outputs (), 2, n);
            ++runs;
        }
    EXPECT_TRUE (check.passed ()) << check.describe ();
}

// NaN, infinity and absurd levels are not audio, but a broken plug-in before
// this one can send them: the output must stay finite, and the plug-in must
// sound normal again afterwards.
TEST (Lv2Stress, InputNoHostShouldSendLeavesNoNonFiniteOutput)
{
    Lv2Instance plugin (256);
    ASSERT_EQ (plugin.getError (), "");
    juce::Random random (9);
    stress::HostBlock block (256);
    const float bad[] = { std::numeric_limits<float>::quiet_NaN (), std::numeric_limits<float>::infinity (),
                          -std::numeric_limits<float>::infinity (), 1.0e30f, -3.0e38f };

    for (const bool hq : { false, true })
    {
        plugin.set ("HQ", hq ? 1.0f : 0.0f);
        for (const float value : bad)
        {
            SCOPED_TRACE (testing::Message () << "input " << value << ", HQ " << hq);
            block.fillInput (random, 0.5f);
            // Every 17th sample (0, 17, ..., 255, so 16 per channel) carries the bad value; the
            // rest is ordinary input.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; i += 17)
                    block.inputs ()[c][i] = value;
            plugin.run (block, 256);
            // This block only has to stay finite; it is not held to the circuit ceiling.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    ASSERT_TRUE (std::isfinite (block.outputs ()[c][i])) << "channel " << c << ", sample " << i;

            stress::OutputCheck check (stress::circuitCeiling);
            for (int recovery = 0; recovery < 8; ++recovery)
            {
                block.fillInput (random, 0.5f);
                plugin.run (block, 256);
                // The first clean block after the bad one is run but left out of the check. The
                // next seven must stay within the ceiling.
                if (recovery > 0)
                    check.block (block.outputs (), 2, 256);
            }
            EXPECT_TRUE (check.passed ()) << check.describe ();
            // The peak test shows the plug-in did not fall into lasting silence.
            EXPECT_GT (check.getPeak (), 0.01f) << "the plug-in stayed silent after the bad input";
        }
    }
}
} // namespace
