// The built VST3 under what real hosts do, and what some do although the
// rules forbid it: reactivated from another thread while its process thread
// runs (Ardour's answer to a latency change, which HQ causes), state set and
// processing re-set up while processing, bypass and HQ toggled, blocks of
// every length. Every output sample must be finite and within what the
// circuit can reach.

#include "RawVst3Host.h"
#include "StressSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
using namespace Steinberg;
using stress::RawVst3Plugin;

constexpr double sampleRate = 48000.0;

struct LoadedPlugin
{
    LoadedPlugin () : plugin (stress::bundleFromEnvironment ("SCORCHBOX_STRESS_VST3", SCORCHBOX_BUILT_VST3)) {}

    bool start (int maxBlock)
    {
        if (plugin.getError ().isNotEmpty ())
            return false;
        plugin.setBusArrangements (2);
        plugin.setupProcessing (sampleRate, maxBlock);
        plugin.activate ();
        hq = plugin.findParameter ("HQ");
        gate = plugin.findParameter ("Noise Gate");
        gain = plugin.findParameter ("Gain");
        mods = plugin.findParameter ("Circuit Type");
        bypass = plugin.getBypassParameter ();
        return hq != Vst::kNoParamId && bypass != Vst::kNoParamId && gate != Vst::kNoParamId;
    }

    RawVst3Plugin plugin;
    Vst::ParamID hq = Vst::kNoParamId, gate = Vst::kNoParamId, gain = Vst::kNoParamId, mods = Vst::kNoParamId,
                 bypass = Vst::kNoParamId;
};

// Runs a host's control calls over and over on a thread of their own until
// destroyed.
class ControlThread
{
public:
    explicit ControlThread (std::function<void (int round)> callsToMake) :
        calls (std::move (callsToMake)),
        thread ([this] { run (); })
    {
    }

    ~ControlThread ()
    {
        stop = true;
        thread.join ();
    }

    int getRounds () const noexcept { return rounds.load (); }

private:
    void run ()
    {
        juce::Random random (11);
        while (!stop)
        {
            calls (rounds++);
            // Irregular pauses, so that the calls land at every point of a block.
            std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (400)));
        }
    }

    std::function<void (int)> calls;
    std::atomic<bool> stop{ false };
    std::atomic<int> rounds{ 0 };
    std::thread thread;
};

// The process thread's side: noisy blocks with silences, HQ switched every
// few blocks, the gate on, bypass now and then.
class ProcessLoop
{
public:
    ProcessLoop (LoadedPlugin& pluginToDrive, int blockSizeToUse) :
        loaded (pluginToDrive),
        blockSize (blockSizeToUse),
        block (blockSizeToUse)
    {
    }

    void runFor (double seconds)
    {
        const auto until = juce::Time::getMillisecondCounterHiRes () + seconds * 1000.0;
        while (juce::Time::getMillisecondCounterHiRes () < until)
            step ();
    }

    void step ()
    {
        changes.clear ();
        if (blocks % 8 == 0)
            changes.add (loaded.hq, 0, (blocks / 8) % 2 == 0 ? 1.0 : 0.0);
        if (blocks % 13 == 0)
            changes.add (loaded.gate, 0, (blocks / 13) % 2 == 0 ? 0.1 : 0.0);
        if (blocks % 29 == 0)
            changes.add (loaded.bypass, blockSize / 2, (blocks / 29) % 2 == 0 ? 1.0 : 0.0);
        block.fillInput (random, blocks % 16 < 4 ? 0.0f : 0.5f);
        loaded.plugin.process (block.inputs (), block.outputs (), 2, blockSize, &changes);
        check.block (block.outputs (), 2, blockSize);
        ++blocks;
    }

    stress::OutputCheck check{ stress::circuitCeiling };
    int blocks = 0;

private:
    LoadedPlugin& loaded;
    int blockSize;
    stress::HostBlock block;
    stress::ParameterChangeList changes;
    juce::Random random{ 7 };
};

// Ardour 7 answers kLatencyChanged by deactivating and activating the
// plug-in at once, on the thread that reported it (the plug-in's message
// thread), while its own process thread goes on calling process.
TEST (Vst3Stress, LatencyRestartReactivatesWhileAudioRuns)
{
    LoadedPlugin loaded;
    ASSERT_TRUE (loaded.start (1024)) << loaded.plugin.getError ();
    auto& plugin = loaded.plugin;
    plugin.onRestart = [&plugin] (int32 flags)
    {
        if ((flags & (Vst::kLatencyChanged | Vst::kReloadComponent)) != 0)
        {
            plugin.deactivate ();
            plugin.activate ();
        }
    };

    ProcessLoop audio (loaded, 1024);
    audio.runFor (stress::secondsFromEnvironment (4.0));

    EXPECT_GT (plugin.getRestartCount (), 0) << "no latency change reached the host";
    EXPECT_TRUE (audio.check.passed ()) << audio.check.describe () << " (" << audio.blocks << " blocks, "
                                        << plugin.getRestartCount () << " restarts)";
}

// Control calls a host may make from another thread while audio runs; each
// must leave every block either whole or silent.
TEST (Vst3Stress, ControlCallsOverlappingBlocksNeverLeakGarbage)
{
    struct Case
    {
        const char* name;
        std::function<void (LoadedPlugin&, const std::vector<juce::MemoryBlock>&, int round)> call;
    };
    const Case cases[] = {
        { "deactivate and activate",
          [] (LoadedPlugin& p, auto&, int) { p.plugin.deactivate (), p.plugin.activate (); } },
        { "processing stopped and started (reset)",
          [] (LoadedPlugin& p, auto&, int)
          {
              p.plugin.setProcessing (false);
              p.plugin.setProcessing (true);
          } },
        { "same set-up again while active",
          [] (LoadedPlugin& p, auto&, int) { p.plugin.setupProcessing (sampleRate, 1024); } },
        { "state restored", [] (LoadedPlugin& p, auto& states, int round)
          { p.plugin.setState (states[(size_t) round % states.size ()]); } },
        { "editor view created and released",
          [] (LoadedPlugin& p, auto&, int) { p.plugin.createAndReleaseEditorView (); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoadedPlugin loaded;
        ASSERT_TRUE (loaded.start (1024)) << loaded.plugin.getError ();

        // States to restore: the defaults, and a loud HQ setting of another circuit.
        std::vector<juce::MemoryBlock> states{ loaded.plugin.getState () };
        {
            stress::ParameterChangeList changes;
            stress::HostBlock block (64);
            changes.add (loaded.hq, 0, 1.0);
            changes.add (loaded.gain, 0, 1.0);
            changes.add (loaded.mods, 0, 2.0 / 23.0);
            loaded.plugin.process (block.inputs (), block.outputs (), 2, 64, &changes);
            states.push_back (loaded.plugin.getState ());
        }

        ProcessLoop audio (loaded, 1024);
        int rounds = 0;
        {
            ControlThread control ([&] (int round) { c.call (loaded, states, round); });
            audio.runFor (stress::secondsFromEnvironment (2.0));
            rounds = control.getRounds ();
        }
        EXPECT_GT (rounds, 10);
        EXPECT_TRUE (audio.check.passed ())
            << audio.check.describe () << " (" << audio.blocks << " blocks, " << rounds << " control rounds)";
    }
}

// Hosts re-set up processing with new block sizes between runs, and some
// send blocks of no samples (a parameter flush) or another channel count than
// the one they announced.
TEST (Vst3Stress, NewBlockSizesEmptyBlocksAndOtherChannelCounts)
{
    LoadedPlugin loaded;
    ASSERT_TRUE (loaded.start (512)) << loaded.plugin.getError ();
    auto& plugin = loaded.plugin;
    juce::Random random (3);
    stress::OutputCheck check (stress::circuitCeiling);
    stress::ParameterChangeList changes;

    for (const int announced : { 1, 64, 1000, 4096, 17 })
    {
        plugin.deactivate ();
        plugin.setupProcessing (sampleRate, announced);
        plugin.activate ();
        for (const bool hq : { false, true })
            for (const int channels : { 2, 1, 3 })
                for (const int n : { 0, 1, announced / 3, announced })
                {
                    SCOPED_TRACE (testing::Message () << "announced " << announced << ", block " << n << ", "
                                                      << channels << " channels, HQ " << hq);
                    stress::HostBlock block (std::max (n, 1), channels);
                    block.fillInput (random, 0.5f);
                    changes.clear ();
                    changes.add (loaded.hq, 0, hq ? 1.0 : 0.0);
                    EXPECT_EQ (plugin.process (block.inputs (), block.outputs (), channels, n, &changes), kResultOk);
                    if (channels == 2)
                        check.block (block.outputs (), channels, n);
                    else
                        for (int c = 0; c < channels; ++c)
                            for (int i = 0; i < n; ++i)
                                ASSERT_TRUE (std::isfinite (block.outputs ()[c][i]));
                }
    }
    EXPECT_TRUE (check.passed ()) << check.describe ();
}
} // namespace
