// Scorch Box beside Debian's peer distortion plug-ins, all loaded through lilv
// into this one process and run interleaved on the same input with the same
// block size: each round processes the same stretch of audio with every
// plug-in in turn, so that load changes on the machine hit all of them alike.
//
//   build/bench/peers/scorchbox_peer_bench [--rate 48000] [--block 256]
//       [--seconds 0.5] [--rounds 41] [--markdown]
//
// For each plug-in, from the median round: CPU time per sample per channel (a mono peer processes
// one channel, Scorch Box two), the real-time factor (seconds of audio per
// CPU second, per instance) and the ratio of its per-channel cost to Scorch
// Box in standard mode (gate off), with the gate on (GATE 0.3) and in HQ.
// Peers that are not installed are left out of the table.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#ifndef SCORCHBOX_LV2_BUNDLE
// The build defines this as the path of the plug-in's own LV2 bundle; main keeps only the folder
// that contains it.
#define SCORCHBOX_LV2_BUNDLE ""
#endif

namespace
{
// All three configurations of the plug-in under test share this URI. main also checks it against
// the first result, and patch parameter names are built from it.
constexpr const char* scorchBoxUri = "https://korvinate.com/plugins/scorchbox";

// One configuration to measure: a plug-in and the control values it runs with.
struct Subject
{
    // Printed in the table, and used by the cost lookup in main to find a row.
    std::string label;
    // lilv finds the plug-in by this URI; for patch parameters it is also the prefix before the
    // colon.
    std::string uri;
    // By control port symbol, or for a plug-in that takes its parameters as
    // patch messages (the framework's LV2 wrapper), by the parameter's name
    // after the plug-in URI and a colon. Others keep their defaults.
    std::map<std::string, float> controls;
};

// urid:map and unmap for every plug-in of the process.
class UridMap
{
public:
    // IDs start at 1 because 0 is not a valid LV2 URID. The index i maps to i + 1, and a URI seen
    // before gets its old ID back. Lookup is a linear search.
    LV2_URID map (const char* uri)
    {
        for (size_t i = 0; i < uris.size (); ++i)
            if (uris[i] == uri)
                return (LV2_URID) (i + 1);
        uris.emplace_back (uri);
        return (LV2_URID) uris.size ();
    }

    const char* unmap (LV2_URID urid) const
    {
        // Returns null for 0 or for any ID that was never handed out.
        return urid >= 1 && urid <= uris.size () ? uris[urid - 1].c_str () : nullptr;
    }

    // Plain C trampolines: the handle is the UridMap that main put into the map and unmap
    // features.
    static LV2_URID mapCallback (LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<UridMap*> (handle)->map (uri);
    }
    static const char* unmapCallback (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        return static_cast<UridMap*> (handle)->unmap (urid);
    }

private:
    std::vector<std::string> uris;
};

// Counts CPU time for the calling thread only, so wall-clock waits and work on other threads are
// not included.
double cpuSeconds ()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

// A loaded, activated plug-in with all its ports connected.
class Runner
{
public:
    // Builds the whole plug-in setup: it instantiates the plug-in, connects every port to a buffer
    // owned here, and activates it. If instantiation fails, it returns early with a null instance,
    // which isValid reports and the destructor skips.
    Runner (LilvWorld* world, const LilvPlugin* plugin, const Subject& subject, double rate, int blockSize,
            const LV2_Feature* const* features, LV2_URID_Map* map) :
        blockSize (blockSize)
    {
        // The forge and the patch URIDs are set up before the early return; sendParameters needs
        // them.
        lv2_atom_forge_init (&forge, map);
        patchSet = map->map (map->handle, LV2_PATCH__Set);
        patchProperty = map->map (map->handle, LV2_PATCH__property);
        patchValue = map->map (map->handle, LV2_PATCH__value);

        instance = lilv_plugin_instantiate (plugin, rate, features);
        if (instance == nullptr)
            return;

        LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);

        const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
        // A port without a default yields NaN here, which the control branch below replaces with
        // 0.
        std::vector<float> minimum (numPorts), maximum (numPorts), defaults (numPorts);
        lilv_plugin_get_port_ranges_float (plugin, minimum.data (), maximum.data (), defaults.data ());
        // Sized once, before any port is connected: connected ports keep pointers into this
        // vector, so it must never grow afterwards.
        controlValues.resize (numPorts, 0.0f);

        // A copy: each control matched to a port symbol is removed, and whatever is left must go
        // to the plug-in as patch messages.
        auto parameters = subject.controls;
        for (uint32_t p = 0; p < numPorts; ++p)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
            const bool isInput = lilv_port_is_a (plugin, port, inputClass);
            const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
            if (lilv_port_is_a (plugin, port, audioClass))
            {
                // The audio buffers sit inside inner vectors, so their data pointers stay valid
                // when the outer vector reallocates.
                auto& buffers = isInput ? inputs : outputs;
                buffers.emplace_back ((size_t) blockSize, 0.0f);
                lilv_instance_connect_port (instance, p, buffers.back ().data ());
            }
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                float value = std::isnan (defaults[p]) ? 0.0f : defaults[p];
                // For example, GAIN on a plug-in with a control port of that symbol sets the
                // port's value directly and is removed from the pending map.
                if (const auto found = parameters.find (symbol); found != parameters.end ())
                {
                    value = found->second;
                    parameters.erase (found);
                }
                controlValues[p] = value;
                lilv_instance_connect_port (instance, p, &controlValues[p]);
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                // Each atom buffer lives in its own heap allocation, so the connected address
                // stays fixed while the list grows.
                atomBuffers.emplace_back (std::make_unique<AtomBuffer> (isInput));
                lilv_instance_connect_port (instance, p, &atomBuffers.back ()->atom);
                // Only the first atom input receives patch messages; any other atom inputs just
                // get an empty sequence each block.
                if (isInput && messageInput == nullptr)
                    messageInput = atomBuffers.back ().get ();
            }
            else
            {
                // Anything else (CV): a silent block.
                spareBuffers.emplace_back ((size_t) blockSize, 0.0f);
                lilv_instance_connect_port (instance, p, spareBuffers.back ().data ());
            }
        }

        // Each unmatched control becomes the URID of "<plug-in URI>:<name>" plus its value,
        // waiting for the first block.
        for (const auto& [name, value] : parameters)
            pendingParameters.emplace_back (map->map (map->handle, (subject.uri + ":" + name).c_str ()), value);
        lilv_node_free (audioClass);
        lilv_node_free (controlClass);
        lilv_node_free (atomClass);
        lilv_node_free (inputClass);
        lilv_instance_activate (instance);
    }

    ~Runner ()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    bool isValid () const
    {
        // Needs at least one audio input, as many outputs as inputs, and an atom input if any
        // patch parameters are still waiting. A 1-in, 2-out plug-in therefore fails.
        return instance != nullptr && !inputs.empty () && inputs.size () == outputs.size () &&
               (pendingParameters.empty () || messageInput != nullptr);
    }
    // The channel count is the number of audio inputs, which isValid has made equal to the number
    // of outputs.
    int channels () const { return (int) inputs.size (); }

    // Runs the source through in blocks; returns the CPU seconds of the run calls.
    double process (const std::vector<float>& source, std::vector<float>* firstOutput)
    {
        double seconds = 0.0;
        // Only whole blocks are run. At 48000 Hz, 0.5 s is 24000 samples, so with 256-sample
        // blocks 93 blocks run and the last 192 samples are dropped.
        for (size_t start = 0; start + (size_t) blockSize <= source.size (); start += (size_t) blockSize)
        {
            // The same mono source goes to every input channel.
            for (auto& input : inputs)
                std::copy (source.begin () + (long) start, source.begin () + (long) start + blockSize, input.begin ());
            // Every block starts with an empty input sequence, and the output space is restored to
            // full size after the plug-in shrank it.
            for (auto& atom : atomBuffers)
                atom->reset ();
            // Parameters go out once, in the first block the runner ever processes, so they land
            // in the unmeasured warm-up round.
            if (!pendingParameters.empty ())
                sendParameters ();
            // Only the run call itself is timed; copying input and building messages stay outside
            // the measurement.
            const double before = cpuSeconds ();
            lilv_instance_run (instance, (uint32_t) blockSize);
            seconds += cpuSeconds () - before;
            if (firstOutput != nullptr)
                firstOutput->insert (firstOutput->end (), outputs[0].begin (), outputs[0].end ());
        }
        return seconds;
    }

    // Must be called before any Runner is built, because every AtomBuffer reads these types in its
    // constructor.
    static void setAtomTypes (LV2_URID sequence, LV2_URID chunk)
    {
        sequenceType = sequence;
        chunkType = chunk;
    }

private:
    // The parameter values as patch:Set messages at the start of the next block.
    void sendParameters ()
    {
        // The forge writes the sequence header and then runs on into the space array that follows
        // it in AtomBuffer.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (&messageInput->atom),
                                   sizeof (LV2_Atom_Sequence) + sizeof (messageInput->space));
        LV2_Atom_Forge_Frame sequenceFrame;
        // Each message has frame time 0, so every value applies from the first sample of the
        // block.
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
        for (const auto& [parameter, value] : pendingParameters)
        {
            LV2_Atom_Forge_Frame objectFrame;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &objectFrame, 0, patchSet);
            lv2_atom_forge_key (&forge, patchProperty);
            lv2_atom_forge_urid (&forge, parameter);
            lv2_atom_forge_key (&forge, patchValue);
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &objectFrame);
        }
        lv2_atom_forge_pop (&forge, &sequenceFrame);
        // Clearing the list makes later blocks send nothing; the reset at the start of the next
        // block empties the sequence again.
        pendingParameters.clear ();
    }

    // An empty event sequence for an input, space for events for an output.
    struct AtomBuffer
    {
        explicit AtomBuffer (bool isInput) : input (isInput) { reset (); }
        void reset ()
        {
            atom.atom.type = input ? sequenceType : chunkType;
            // An input is announced as an empty sequence, which is just the body header. An output
            // is given the size of the space the plug-in may fill.
            atom.atom.size = input ? (uint32_t) sizeof (LV2_Atom_Sequence_Body) : (uint32_t) sizeof (space);
            atom.body.unit = 0;
            atom.body.pad = 0;
        }

        LV2_Atom_Sequence atom{};
        uint8_t space[16384]{};
        bool input;
    };

    // Static because LV2 gives every plug-in of the process the same URIDs from the one shared
    // map.
    static inline LV2_URID sequenceType = 0, chunkType = 0;

    LilvInstance* instance = nullptr;
    int blockSize;
    std::vector<std::vector<float>> inputs, outputs, spareBuffers;
    std::vector<float> controlValues;
    std::vector<std::unique_ptr<AtomBuffer>> atomBuffers;
    AtomBuffer* messageInput = nullptr;
    std::vector<std::pair<LV2_URID, float>> pendingParameters;
    LV2_Atom_Forge forge{};
    LV2_URID patchSet = 0, patchProperty = 0, patchValue = 0;
};

struct Result
{
    Subject subject;
    std::unique_ptr<Runner> runner;
    std::vector<double> roundSeconds; // CPU seconds of each round
    double channelSamplesPerRound = 0.0;
    double audioSecondsPerRound = 0.0;
    bool changesTheSignal = false;

    // The median round: a shared machine's load comes in bursts, which the
    // median leaves out and a sum would not.
    double medianSeconds () const
    {
        auto sorted = roundSeconds;
        std::sort (sorted.begin (), sorted.end ());
        const size_t n = sorted.size ();
        return n % 2 == 1 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
    }
    // For example, a 1 ms median over 23808 samples times 2 channels gives about 21 ns.
    double nsPerChannelSample () const { return 1e9 * medianSeconds () / channelSamplesPerRound; }
    // For example, 0.496 s of audio in a 1 ms median round gives a factor of about 496.
    double realTimeFactor () const { return audioSecondsPerRound / medianSeconds (); }
};

std::vector<float> guitarLikeSource (double rate, double seconds)
{
    // A plucked 110 Hz note with overtones, struck again every second.
    std::vector<float> source ((size_t) (rate * seconds));
    for (size_t i = 0; i < source.size (); ++i)
    {
        // Time restarts at zero each second, which gives the new pluck and resets the decay.
        const double t = std::fmod ((double) i / rate, 1.0);
        const double w = 2.0 * 3.14159265358979323846 * 110.0 * t;
        source[i] =
            (float) (0.25 * std::exp (-3.0 * t) * (std::sin (w) + 0.3 * std::sin (2.0 * w) + 0.1 * std::sin (3.0 * w)));
    }
    return source;
}

void scratchEnvironment ()
{
    // Scorch Box instances read and write settings: keep them off the real folders.
    char folder[] = "/tmp/scorchbox-peer-bench-XXXXXX";
    // mkdtemp fills in the X characters with a new folder name. If it fails, the environment is
    // left as it was.
    if (mkdtemp (folder) != nullptr)
    {
        setenv ("HOME", folder, 1);
        setenv ("SCORCHBOX_DOCUMENTS_DIR", (std::string (folder) + "/CommonDocuments").c_str (), 1);
        // No news download running beside the measured rounds.
        setenv ("SCORCHBOX_OFFLINE", "1", 1);
    }
}
} // namespace

int main (int argc, char** argv)
{
    double rate = 48000.0, seconds = 0.5;
    int blockSize = 256, rounds = 41;
    bool markdown = false;
    // A flag that needs a value but comes last on the line, or any unknown argument, prints the
    // usage and exits with status 2.
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--rate" && hasValue)
            rate = std::atof (argv[++i]);
        else if (arg == "--block" && hasValue)
            blockSize = std::atoi (argv[++i]);
        else if (arg == "--seconds" && hasValue)
            seconds = std::atof (argv[++i]);
        else if (arg == "--rounds" && hasValue)
            rounds = std::atoi (argv[++i]);
        else if (arg == "--markdown")
            markdown = true;
        else
        {
            std::fprintf (stderr, "usage: %s [--rate R] [--block N] [--seconds S] [--rounds N] [--markdown]\n",
                          argv[0]);
            return 2;
        }
    }

    scratchEnvironment ();

    // The peers from the system's LV2 path, Scorch Box from this build.
    std::string lv2Path = SCORCHBOX_LV2_BUNDLE;
    // Keeps only the folder that holds the bundle, because LV2_PATH lists folders that contain
    // bundles.
    lv2Path = lv2Path.substr (0, lv2Path.find_last_of ('/'));
    if (const char* systemPath = std::getenv ("LV2_PATH"))
        lv2Path += std::string (":") + systemPath;
    else
        lv2Path += ":/usr/lib/lv2:/usr/local/lib/lv2:/usr/lib/x86_64-linux-gnu/lv2";
    // Must be set before lilv_world_load_all, which reads LV2_PATH to find the bundles.
    setenv ("LV2_PATH", lv2Path.c_str (), 1);

    LilvWorld* world = lilv_world_new ();
    lilv_world_load_all (world);
    const LilvPlugins* plugins = lilv_world_get_all_plugins (world);

    UridMap uridMap;
    LV2_URID_Map map{ &uridMap, UridMap::mapCallback };
    LV2_URID_Unmap unmap{ &uridMap, UridMap::unmapCallback };
    // Registered before any Runner exists, as setAtomTypes requires.
    Runner::setAtomTypes (uridMap.map (LV2_ATOM__Sequence), uridMap.map (LV2_ATOM__Chunk));
    // The sequence size matches the 16384-byte space of each AtomBuffer.
    const int32_t blockLength = blockSize, sequenceSize = 16384;
    const float sampleRate = (float) rate;
    const LV2_URID intType = uridMap.map (LV2_ATOM__Int), floatType = uridMap.map (LV2_ATOM__Float);
    // The minimum, maximum and nominal block lengths are all the one block size, which matches the
    // fixed block length promised below. The list ends with an all-zero entry.
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, uridMap.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType,
          &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, uridMap.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType,
          &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, uridMap.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType,
          &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, uridMap.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, uridMap.map ("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float),
          floatType, &sampleRate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature{ LV2_URID__map, &map }, unmapFeature{ LV2_URID__unmap, &unmap };
    const LV2_Feature optionsFeature{ LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    // These two features carry no data; they only promise that the block length is bounded and
    // never changes.
    const LV2_Feature boundedFeature{ LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature fixedFeature{ LV2_BUF_SIZE__fixedBlockLength, nullptr };
    const LV2_Feature* const features[] = { &mapFeature,     &unmapFeature, &optionsFeature,
                                            &boundedFeature, &fixedFeature, nullptr };

    // The standard configuration must come first, because main refuses to run unless the first
    // result loaded is the plug-in under test. The labels must match the strings passed to cost
    // below.
    const std::vector<Subject> subjects = {
        { "Scorch Box standard", scorchBoxUri, { { "GAIN", 0.7f }, { "GATE", 0.0f }, { "HQ", 0.0f } } },
        { "Scorch Box gate on", scorchBoxUri, { { "GAIN", 0.7f }, { "GATE", 0.3f }, { "HQ", 0.0f } } },
        { "Scorch Box HQ", scorchBoxUri, { { "GAIN", 0.7f }, { "GATE", 0.0f }, { "HQ", 1.0f } } },
        { "GxBoss DS1", "http://guitarix.sourceforge.net/plugins/gx_bossds1_#_bossds1_", {} },
        { "GxTubeScreamer", "http://guitarix.sourceforge.net/plugins/gxts9#ts9sim", {} },
        { "GxRat", "http://guitarix.sourceforge.net/plugins/gx_aclipper_#_aclipper_", {} },
        { "GxMXR Distortion", "http://guitarix.sourceforge.net/plugins/gx_mxrdist_#_mxrdist_", {} },
        { "GxBigMuffPi", "http://guitarix.sourceforge.net/plugins/gx_bmp_#_bmp_", {} },
        { "ZamTube", "urn:zamaudio:ZamTube", {} },
    };

    std::vector<Result> results;
    for (const auto& subject : subjects)
    {
        LilvNode* uri = lilv_new_uri (world, subject.uri.c_str ());
        const LilvPlugin* plugin = lilv_plugins_get_by_uri (plugins, uri);
        lilv_node_free (uri);
        if (plugin == nullptr)
        {
            std::fprintf (stderr, "%s: not installed (%s), left out\n", subject.label.c_str (), subject.uri.c_str ());
            continue;
        }
        Result result;
        result.subject = subject;
        // Built even if it turns out invalid; skipping the result destroys the runner, which frees
        // any instance it made.
        result.runner = std::make_unique<Runner> (world, plugin, subject, rate, blockSize, features, &map);
        if (!result.runner->isValid ())
        {
            std::fprintf (stderr, "%s: could not be instantiated, left out\n", subject.label.c_str ());
            continue;
        }
        results.push_back (std::move (result));
    }
    // Also fails when the plug-in under test loaded but its standard configuration did not come
    // out first.
    if (results.empty () || results[0].subject.uri != scorchBoxUri)
    {
        std::fprintf (stderr, "Scorch Box was not found in %s\n", lv2Path.c_str ());
        return 1;
    }

    const auto source = guitarLikeSource (rate, seconds);
    // One unmeasured round settles every plug-in (Scorch Box switches HQ on its
    // first block) and shows that each one changes the signal.
    for (auto& result : results)
    {
        std::vector<float> output;
        result.runner->process (source, &output);
        // Output and source line up sample for sample, because both start at the first block. Any
        // difference above 1e-4 counts as a change.
        for (size_t i = 0; i < output.size () && !result.changesTheSignal; ++i)
            result.changesTheSignal = std::fabs (output[i] - source[i]) > 1e-4f;
        if (!result.changesTheSignal)
            std::fprintf (stderr, "warning: %s passes the signal unchanged\n", result.subject.label.c_str ());
    }
    // Round by round, every plug-in processes the same audio before the next round begins, so a
    // burst of machine load affects all of them in the same round.
    for (int round = 0; round < rounds; ++round)
        for (auto& result : results)
        {
            result.roundSeconds.push_back (result.runner->process (source, nullptr));
            // Counts only the whole blocks that process ran. This is the same value every round
            // and is simply set again each time.
            const double processed = (double) (source.size () / (size_t) blockSize * (size_t) blockSize);
            result.channelSamplesPerRound = processed * result.runner->channels ();
            result.audioSecondsPerRound = processed / rate;
        }

    // Returns NaN for a label that did not load, so its ratio columns print as nan.
    const auto cost = [&results] (const char* label)
    {
        for (const auto& r : results)
            if (r.subject.label == label)
                return r.nsPerChannelSample ();
        return std::nan ("");
    };
    const double standard = cost ("Scorch Box standard"), gateOn = cost ("Scorch Box gate on"),
                 hq = cost ("Scorch Box HQ");

    std::printf ("%d rounds of %.2f s at %.0f Hz in blocks of %d, interleaved; median round\n\n", rounds, seconds, rate,
                 blockSize);
    if (markdown)
    {
        std::printf (
            "| Plug-in | Channels | ns / sample / channel | Real-time factor | vs standard | vs gate on | vs HQ |\n");
        std::printf ("|---|---:|---:|---:|---:|---:|---:|\n");
    }
    else
        std::printf ("%-22s %8s %12s %12s %10s %10s %10s\n", "plug-in", "channels", "ns/smp/ch", "rt factor",
                     "/standard", "/gate on", "/HQ");
    for (const auto& r : results)
    {
        const double ns = r.nsPerChannelSample ();
        if (markdown)
            std::printf ("| %s | %d | %.1f | %.0f | %.2f | %.2f | %.2f |\n", r.subject.label.c_str (),
                         r.runner->channels (), ns, r.realTimeFactor (), ns / standard, ns / gateOn, ns / hq);
        else
            std::printf ("%-22s %8d %12.1f %12.0f %10.2f %10.2f %10.2f\n", r.subject.label.c_str (),
                         r.runner->channels (), ns, r.realTimeFactor (), ns / standard, ns / gateOn, ns / hq);
    }

    // The cost of turning the gate on, as a ratio of the per-channel cost of the two
    // configurations of the plug-in under test.
    std::printf ("\ngate on / gate off: %.3f\n", gateOn / standard);
    const double boss = cost ("GxBoss DS1");
    if (!std::isnan (boss))
        std::printf ("Scorch Box gate on / GxBoss DS1: %.3f\n", gateOn / boss);

    // The runners free their instances here, before the world that holds the plug-in data is
    // freed.
    results.clear ();
    lilv_world_free (world);
    return 0;
}
