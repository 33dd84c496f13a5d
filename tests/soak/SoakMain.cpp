// Load and soak test: many hosted VST3 instances of the built plug-in in one
// process, as in a big DAW project.
//
//   scorchbox_soak [--seconds S] [--instances N] [--block SAMPLES] [--rate HZ]
//
// Defaults: 20 s, 32 instances, 256 samples, 48 kHz. Two audio threads process
// half the instances each, in real time (one block per block period). A third
// thread automates random parameters of random instances and makes state calls
// (reads every instance's state and checks it against the values written,
// restores states); the message thread opens and closes groups of windows
// when a display exists (run it under xvfb-run -a). At the end every value
// written must be read back, through the host and from the plug-in's own
// state. Prints the processing time per instance (as a share of one core in
// real time) and the worst time of a single block; speed is reported, never
// judged. Exits non-zero on a lost value, a NaN or infinity, or a failed call.

#include "../support/ScratchHome.h"
#include "HostedParameters.h"
#include "HostedState.h"
#include "PluginLoader.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace
{
using korvinate::HostedParameters;
using korvinate::PluginLoader;
using Clock = std::chrono::steady_clock;

constexpr int numParameters = 12;
// The attribute each parameter has in the plug-in's state element.
const char* const attributeNames[numParameters] = {
    "Power",     "Gain",       "Bass", "Mid", "Treble",    "Volume",
    "InputGain", "OutputGain", "Mix",  "HQ",  "NoiseGate", "CircuitType"
};
constexpr int modsIndex = 11;

struct Options
{
    double seconds = 20.0;
    int instances = 32;
    int block = 256;
    double rate = 48000.0;
};

bool parse (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        if (i + 1 >= argc)
            return false;
        const juce::String value (argv[++i]);
        if (argument == "--seconds")
            options.seconds = value.getDoubleValue ();
        else if (argument == "--instances")
            options.instances = value.getIntValue ();
        else if (argument == "--block")
            options.block = value.getIntValue ();
        else if (argument == "--rate")
            options.rate = value.getDoubleValue ();
        else
            return false;
    }
    return options.seconds > 0.0 && options.instances >= 2 && options.block >= 1 && options.rate >= 8000.0;
}

// What one instance's state holds, in host (normalised) values; the circuit
// type as the circuit index it stores.
std::optional<std::array<double, numParameters>> valuesInState (const juce::MemoryBlock& hostState)
{
    const auto chunk = korvinate::hostedstate::chunkFromVst3State (hostState);
    if (!chunk.has_value ())
        return std::nullopt;
    const auto element = korvinate::hostedstate::presetElementOf (*chunk);
    if (element == nullptr)
        return std::nullopt;
    std::array<double, numParameters> values{};
    for (int p = 0; p < numParameters; ++p)
    {
        if (!element->hasAttribute (attributeNames[p]))
            return std::nullopt;
        values[(size_t) p] = element->getDoubleAttribute (attributeNames[p]);
    }
    return values;
}

// Whether a value in a state is the one written: the circuit type is stored
// as its rounded index, everything else as the value itself.
bool stateHolds (double stored, float written, int p)
{
    if (p == modsIndex)
        return std::abs (stored - std::nearbyint (written * 23.0)) < 1.0e-9;
    return std::abs (stored - (double) written) < 1.0e-7;
}

struct Instance
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::array<juce::AudioProcessorParameter*, numParameters> parameters{};
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    // Audio thread only, read after it ends.
    double busySeconds = 0.0, worstBlockSeconds = 0.0;
    juce::int64 blocks = 0;
    // Counts blocks for the automation thread.
    std::atomic<juce::int64> blocksDone{ 0 };
    std::atomic<int> faults{ 0 };

    // Automation thread only, read after it ends: what each parameter must hold.
    std::array<float, numParameters> expected{};
    juce::int64 blocksAtLastWrite = 0;
};

// Runs a function on the message thread and waits for it: after it, every
// message posted before (the wrapper's forwarded parameter updates) is handled.
void onMessageThreadAndWait (std::function<void ()> function)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync (
        [&]
        {
            function ();
            done.signal ();
        });
    done.wait ();
}

int runSoak (const Options& options)
{
    PluginLoader loader;
    std::vector<std::unique_ptr<Instance>> instances;
    const auto loadStart = Clock::now ();
    for (int i = 0; i < options.instances; ++i)
    {
        juce::String error;
        auto instance = std::make_unique<Instance> ();
        instance->plugin = loader.load (juce::File (SCORCHBOX_BUILT_VST3), options.rate, options.block, error);
        if (instance->plugin == nullptr)
        {
            std::printf ("soak: instance %d failed to load: %s\n", i, error.toRawUTF8 ());
            return 1;
        }
        const HostedParameters lookup (*instance->plugin);
        for (int p = 0; p < numParameters; ++p)
        {
            instance->parameters[(size_t) p] = lookup.find (HostedParameters::scorchBoxIds ()[p]);
            if (instance->parameters[(size_t) p] == nullptr)
            {
                std::printf ("soak: parameter %d missing\n", p);
                return 1;
            }
        }
        instance->plugin->prepareToPlay (options.rate, options.block);
        juce::AudioBuffer<float> silence (2, options.block);
        silence.clear ();
        juce::MidiBuffer midi;
        instance->plugin->processBlock (silence, midi);
        instances.push_back (std::move (instance));
    }
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (200);
    for (auto& instance : instances)
        for (int p = 0; p < numParameters; ++p)
            instance->expected[(size_t) p] = instance->parameters[(size_t) p]->getValue ();
    const double loadSeconds = std::chrono::duration<double> (Clock::now () - loadStart).count ();

    // States to restore: made by the first instance in three settings, then
    // its own values again.
    std::vector<juce::MemoryBlock> states;
    {
        auto& first = *instances.front ();
        juce::Random random (1833);
        for (int s = 0; s < 3; ++s)
        {
            for (int p = 0; p < numParameters; ++p)
                first.parameters[(size_t) p]->setValueNotifyingHost (p == 9 ? (float) (s == 1) : random.nextFloat ());
            juce::AudioBuffer<float> silence (2, options.block);
            silence.clear ();
            juce::MidiBuffer midi;
            first.plugin->processBlock (silence, midi);
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
            states.emplace_back ();
            first.plugin->getStateInformation (states.back ());
        }
        for (int p = 0; p < numParameters; ++p)
            first.parameters[(size_t) p]->setValueNotifyingHost (first.expected[(size_t) p]);
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    }

    std::atomic<bool> audioRunning{ true }, automationRunning{ true };
    std::atomic<juce::int64> overruns{ 0 };
    const auto blockPeriod = std::chrono::duration<double> (options.block / options.rate);

    const auto audioThread = [&] (int which)
    {
        juce::AudioBuffer<float> buffer (2, options.block);
        juce::MidiBuffer midi;
        auto deadline = Clock::now ();
        for (juce::int64 cycle = 0; audioRunning; ++cycle)
        {
            for (size_t i = (size_t) which; i < instances.size (); i += 2)
            {
                auto& instance = *instances[i];
                const double frequency = 80.0 + 20.0 * (double) i;
                for (int channel = 0; channel < 2; ++channel)
                    for (int s = 0; s < options.block; ++s)
                        buffer.setSample (channel, s,
                                          0.4f *
                                              (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency *
                                                                (double) (cycle * options.block + s) / options.rate));
                const auto start = Clock::now ();
                instance.plugin->processBlock (buffer, midi);
                const double took = std::chrono::duration<double> (Clock::now () - start).count ();
                instance.busySeconds += took;
                instance.worstBlockSeconds = std::max (instance.worstBlockSeconds, took);
                ++instance.blocks;
                for (int channel = 0; channel < 2; ++channel)
                    for (int s = 0; s < options.block; ++s)
                        if (!std::isfinite (buffer.getSample (channel, s)))
                            ++instance.faults;
                ++instance.blocksDone;
            }
            deadline += std::chrono::duration_cast<Clock::duration> (blockPeriod);
            if (Clock::now () > deadline)
            {
                ++overruns;
                deadline = Clock::now (); // late: carry on without catching up
            }
            else
            {
                std::this_thread::sleep_until (deadline);
            }
        }
    };

    std::atomic<int> stateFaults{ 0 };
    std::atomic<juce::int64> writes{ 0 }, stateReads{ 0 }, stateRestores{ 0 };
    const auto automationThread = [&]
    {
        juce::Random random (4711);
        while (automationRunning)
        {
            auto& instance = *instances[(size_t) random.nextInt ((int) instances.size ())];
            for (int w = 0; w < 8; ++w)
            {
                const int p = random.nextInt (numParameters);
                const float value = random.nextFloat ();
                // The host's automation: a plain write, delivered with the next block.
                instance.parameters[(size_t) p]->setValue (value);
                instance.expected[(size_t) p] = value;
                ++writes;
            }
            instance.blocksAtLastWrite = instance.blocksDone.load ();

            if (random.nextInt (6) == 0)
            {
                // Once the writes have reached the plug-in (two blocks later),
                // its state must hold them.
                auto& other = *instances[(size_t) random.nextInt ((int) instances.size ())];
                while (automationRunning && other.blocksDone.load () < other.blocksAtLastWrite + 2)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                juce::MemoryBlock state;
                other.plugin->getStateInformation (state); // JUCE takes the message thread's lock
                ++stateReads;
                const auto values = valuesInState (state);
                if (!values.has_value ())
                    ++stateFaults;
                else
                    for (int p = 0; p < numParameters; ++p)
                        if (!stateHolds ((*values)[(size_t) p], other.expected[(size_t) p], p))
                        {
                            std::printf ("soak: state of an instance holds %s = %g, written %g\n", attributeNames[p],
                                         (*values)[(size_t) p], (double) other.expected[(size_t) p]);
                            ++stateFaults;
                        }

                if (random.nextInt (3) == 0)
                {
                    // A restore: from now on the restored values are the ones to read back.
                    const auto& restore = states[(size_t) random.nextInt ((int) states.size ())];
                    other.plugin->setStateInformation (restore.getData (), (int) restore.getSize ());
                    onMessageThreadAndWait ([] {});
                    const auto restored = valuesInState (restore);
                    if (restored.has_value ())
                        for (int p = 0; p < numParameters; ++p)
                            other.expected[(size_t) p] = p == modsIndex ? (float) ((*restored)[(size_t) p] / 23.0)
                                                                        : (float) (*restored)[(size_t) p];
                    ++stateRestores;
                }
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    };

    std::thread audio0 (audioThread, 0), audio1 (audioThread, 1), automation (automationThread);

    // The message thread: windows of a quarter of the instances at a time.
    const bool haveDisplay = juce::Desktop::getInstance ().getDisplays ().getPrimaryDisplay () != nullptr;
    int editorOpens = 0;
    const int group = std::max (1, options.instances / 4);
    const auto end =
        Clock::now () + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (options.seconds));
    for (int round = 0; Clock::now () < end; ++round)
    {
        if (haveDisplay)
        {
            for (auto& instance : instances)
                instance->editor.reset ();
            for (int k = 0; k < group; ++k)
            {
                auto& instance = *instances[(size_t) ((round * group + k) % options.instances)];
                instance.editor.reset (instance.plugin->createEditorIfNeeded ());
                if (instance.editor != nullptr)
                {
                    instance.editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
                    instance.editor->setVisible (true);
                    ++editorOpens;
                }
            }
        }
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (1500);
    }

    automationRunning = false;
    // The state calls of JUCE's VST3 hosting take the message-manager lock:
    // keep the message loop turning until the automation thread has finished,
    // or joining it would wait for a lock this thread can never give up.
    std::atomic<bool> automationFinished{ false };
    std::thread joiner (
        [&]
        {
            automation.join ();
            automationFinished = true;
        });
    while (!automationFinished)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    joiner.join ();
    // A few more blocks deliver the last writes; then the audio stops.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (200);
    audioRunning = false;
    audio0.join ();
    audio1.join ();
    for (auto& instance : instances)
        instance->editor.reset ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (200);

    // Every value written is there: on the host's side and in the plug-in's state.
    int lost = 0, faults = 0;
    for (size_t i = 0; i < instances.size (); ++i)
    {
        auto& instance = *instances[i];
        faults += instance.faults.load ();
        juce::MemoryBlock state;
        instance.plugin->getStateInformation (state);
        const auto values = valuesInState (state);
        for (int p = 0; p < numParameters; ++p)
        {
            const float host = instance.parameters[(size_t) p]->getValue ();
            const bool inState =
                values.has_value () && stateHolds ((*values)[(size_t) p], instance.expected[(size_t) p], p);
            const bool onHost = p == modsIndex ? std::abs (host - instance.expected[(size_t) p]) < 1.0e-6f
                                               : host == instance.expected[(size_t) p];
            if (!inState || !onHost)
            {
                ++lost;
                std::printf ("soak: instance %d %s: written %.9g, host reads %.9g, state holds %.9g\n", (int) i,
                             attributeNames[p], (double) instance.expected[(size_t) p], (double) host,
                             values.has_value () ? (*values)[(size_t) p] : -1.0);
            }
        }
    }

    // Figures.
    double busy = 0.0, worst = 0.0, least = 1.0e9, most = 0.0;
    juce::int64 blocks = 0;
    int worstInstance = 0;
    for (size_t i = 0; i < instances.size (); ++i)
    {
        const auto& instance = *instances[i];
        const double audioSeconds = (double) instance.blocks * options.block / options.rate;
        const double share = audioSeconds > 0.0 ? instance.busySeconds / audioSeconds : 0.0;
        least = std::min (least, share);
        most = std::max (most, share);
        busy += instance.busySeconds;
        blocks += instance.blocks;
        if (instance.worstBlockSeconds > worst)
        {
            worst = instance.worstBlockSeconds;
            worstInstance = (int) i;
        }
    }
    const double audioSeconds = (double) blocks * options.block / options.rate;
    std::printf ("soak: %d VST3 instances held, loaded in %.1f s; %.0f s run, %d kHz, %d-sample blocks\n",
                 options.instances, loadSeconds, options.seconds, (int) (options.rate / 1000.0), options.block);
    std::printf (
        "soak: %lld blocks processed (%.1f s of audio per instance), %lld late cycles of the two audio threads\n",
        (long long) blocks, audioSeconds / options.instances, (long long) overruns.load ());
    std::printf ("soak: CPU per instance %.3f %% of one core on average (least %.3f %%, most %.3f %%)\n",
                 100.0 * busy / audioSeconds, 100.0 * least, 100.0 * most);
    std::printf ("soak: worst block %.3f ms (instance %d; the block period is %.3f ms)\n", 1000.0 * worst,
                 worstInstance, 1000.0 * options.block / options.rate);
    std::printf ("soak: %lld parameter writes, %lld state reads, %lld state restores, %d windows opened%s\n",
                 (long long) writes.load (), (long long) stateReads.load (), (long long) stateRestores.load (),
                 editorOpens, haveDisplay ? "" : " (no display)");
    std::printf ("soak: %d values lost, %d state faults, %d non-finite samples\n", lost, stateFaults.load (), faults);

    instances.clear ();
    return lost == 0 && stateFaults.load () == 0 && faults == 0 && blocks > 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (!parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: scorchbox_soak [--seconds S] [--instances N] [--block SAMPLES] [--rate HZ]\n");
        return 2;
    }

    // A scratch home, like the host harness: nothing the instances write
    // (settings, presets, news cache) reaches the real one.
    const testsupport::ScratchHome scratchHome ("scorchbox-soak");
    juce::ScopedJuceInitialiser_GUI juce;
    return runSoak (options);
}
