// The processor driven from several threads at once, as a host drives it: one
// audio thread runs processBlock without pause while the message thread writes
// parameters, reads the texts and fields the editor shows and runs the timers
// (editor, news store), news threads download from a local service, and a
// further thread makes the state calls. Each test checks its own result; under
// ThreadSanitizer (tools/sanitize.sh tsan) the same runs also prove that no two
// of these threads touch the same memory without synchronisation.

#include "../news/LocalNewsService.h"
#include "../news/NewsTestSupport.h"
#include "core/ScorchboxAudioProcessor.h"
#include "editor/ScorchboxAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

void pump (int milliseconds)
{
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (milliseconds);
}

void prepareAndRunOnce (ScorchboxAudioProcessor& processor)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear ();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    pump (5);
}

// Runs processBlock on its own thread, block after block, on a sine input,
// until stopped; counts blocks and samples that are not finite.
class AudioThread
{
public:
    explicit AudioThread (ScorchboxAudioProcessor& processorToRun) : processor (processorToRun)
    {
        thread = std::thread ([this] { run (); });
    }

    ~AudioThread () { stop (); }

    void stop ()
    {
        running = false;
        if (thread.joinable ())
            thread.join ();
    }

    int blocksProcessed () const { return blocks.load (); }
    int nonFiniteSamples () const { return nonFinite.load (); }

private:
    void run ()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;
        while (running)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = 0.5f * (float) std::sin (phase);
                phase += 2.0 * juce::MathConstants<double>::pi * 196.0 / sampleRate;
                buffer.setSample (0, i, sample);
                buffer.setSample (1, i, sample);
            }
            processor.processBlock (buffer, midi);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    if (!std::isfinite (buffer.getSample (channel, i)))
                        ++nonFinite;
            ++blocks;
        }
    }

    ScorchboxAudioProcessor& processor;
    std::atomic<bool> running{ true };
    std::atomic<int> blocks{ 0 }, nonFinite{ 0 };
    std::thread thread;
};

// Keeps writing until both a wall-clock time and a number of audio blocks have
// passed: slow sanitizer builds still see enough overlap.
template <typename Step> void keepGoing (const AudioThread& audio, int milliseconds, int minimumBlocks, Step&& step)
{
    const auto end = juce::Time::getMillisecondCounter () + (juce::uint32) milliseconds;
    for (int iteration = 0; juce::Time::getMillisecondCounter () < end || audio.blocksProcessed () < minimumBlocks;
         ++iteration)
        step (iteration);
}
} // namespace

TEST (ProcessorThreads, ParameterWritesFromTheMessageThreadReachTheAudioThread)
{
    ScorchboxAudioProcessor processor;
    prepareAndRunOnce (processor);

    juce::Random random (1833);
    std::vector<float> written ((size_t) ParamIndex::count);
    for (int i = 0; i < ParamIndex::count; ++i)
        written[(size_t) i] = processor.getParameterAt (i).getValue ();

    AudioThread audio (processor);
    int circuitChanges = 0;
    keepGoing (audio, 800, 200,
               [&] (int iteration)
               {
                   const int index = random.nextInt (ParamIndex::count);
                   const auto value = random.nextFloat ();
                   processor.getParameterAt (index).setValueNotifyingHost (value);
                   written[(size_t) index] = value;

                   // What the editor's timer and the host read meanwhile.
                   const auto circuitText = processor.getParameterAt (ParamIndex::mods).getText (0.5f, 64);
                   EXPECT_TRUE (circuitText == "Default" || circuitText == "Bright" || circuitText == "Hi Gain" ||
                                circuitText == "Modern")
                       << circuitText;
                   EXPECT_GE (processor.getActiveCircuitIndex (), 0);
                   EXPECT_GE (processor.getLatencySamples (), 0);
                   if (processor.consumeCircuitChanged ())
                       ++circuitChanges;
                   if (iteration % 16 == 0)
                       pump (1);
               });
    audio.stop ();

    EXPECT_EQ (audio.nonFiniteSamples (), 0);
    EXPECT_GT (circuitChanges, 0);
    for (int i = 0; i < ParamIndex::count; ++i)
        EXPECT_EQ (processor.getParameterAt (i).getValue (), written[(size_t) i]) << i;

    // The last writes are applied by the next block.
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear ();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.getActiveCircuitIndex (), processor.getCircuitParameterIndex ());
}

TEST (ProcessorThreads, StateCallsOnAnotherThreadWhileAudioRunsAndTheEditorIsOpen)
{
    // Three different states, made by other instances.
    std::vector<juce::MemoryBlock> states;
    for (int s = 0; s < 3; ++s)
    {
        ScorchboxAudioProcessor source;
        source.getParameterAt (ParamIndex::gain).setValue (0.2f + 0.3f * (float) s);
        source.getParameterAt (ParamIndex::mods).setValue ((float) s / 23.0f);
        source.getParameterAt (ParamIndex::hq).setValue (s == 1 ? 1.0f : 0.0f);
        source.currentPresetName = "State " + juce::String (s);
        source.newCurrentWidth = 700 + 70 * s;
        source.newCurrentHeight = 600 + 60 * s;
        states.emplace_back ();
        source.getStateInformation (states.back ());
    }

    ScorchboxAudioProcessor processor;
    prepareAndRunOnce (processor);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded ());
    ASSERT_NE (editor, nullptr);

    // Two preset files for the user to switch between.
    const auto presetFolder = juce::File::createTempFile ("thread-presets");
    ASSERT_TRUE (presetFolder.createDirectory ());
    const juce::File presets[] = { presetFolder.getChildFile ("Warm.kvp"), presetFolder.getChildFile ("Bright.kvp") };
    for (const auto& file : presets)
        ASSERT_TRUE (processor.savePresetFile (file).wasOk ());

    AudioThread audio (processor);
    std::atomic<bool> stateThreadRunning{ true };
    std::atomic<int> stateCalls{ 0 }, emptyStates{ 0 };
    std::thread stateThread (
        [&]
        {
            for (int call = 0; stateThreadRunning; ++call)
            {
                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
                if (saved.isEmpty ())
                    ++emptyStates;
                const auto& next = states[(size_t) call % states.size ()];
                processor.setStateInformation (next.getData (), (int) next.getSize ());
                ++stateCalls;
                std::this_thread::yield ();
            }
        });

    juce::Random random (7);
    keepGoing (audio, 1000, 200,
               [&] (int iteration)
               {
                   // The message thread: what a user does in the window (a knob
                   // turn, a preset chosen, the window resized) and the editor's
                   // 50 ms timer and every other timer in between.
                   processor.getParameterAt (ParamIndex::bass).setValueNotifyingHost (random.nextFloat ());
                   processor.loadPresetFile (presets[iteration % 2]);
                   if (iteration % 2 == 1)
                       editor->setSize (700 + random.nextInt (300), 600 + random.nextInt (250));
                   pump (iteration % 5 == 0 ? 10 : 1);
               });
    stateThreadRunning = false;
    stateThread.join ();
    audio.stop ();
    pump (60);
    editor.reset ();

    presetFolder.deleteRecursively ();

    EXPECT_GT (stateCalls.load (), 10);
    EXPECT_EQ (emptyStates.load (), 0);
    EXPECT_EQ (audio.nonFiniteSamples (), 0);

    // The processor reports one of the states or presets applied last, whole.
    juce::MemoryBlock now;
    processor.getStateInformation (now);
    const auto nowElement = juce::AudioProcessor::getXmlFromBinary (now.getData (), (int) now.getSize ());
    ASSERT_NE (nowElement, nullptr);
    const juce::StringArray names{ "State 0", "State 1", "State 2", "Warm", "Bright" };
    EXPECT_TRUE (names.contains (nowElement->getStringAttribute ("presetName")))
        << nowElement->getStringAttribute ("presetName");
}

TEST (ProcessorThreads, InstancesComeAndGoWhileAnotherOneProcesses)
{
    ScorchboxAudioProcessor running;
    prepareAndRunOnce (running);
    running.getParameterAt (ParamIndex::hq).setValueNotifyingHost (1.0f);
    AudioThread audio (running);

    // A second audio thread, as a host with two processing threads has.
    std::atomic<bool> secondRunning{ true };
    std::atomic<int> secondBlocks{ 0 };
    ScorchboxAudioProcessor other;
    prepareAndRunOnce (other);
    std::thread second (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            while (secondRunning)
            {
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (channel, i, 0.1f * (float) ((i % 32) - 16) / 16.0f);
                other.processBlock (buffer, midi);
                ++secondBlocks;
            }
        });

    juce::Random random (99);
    keepGoing (audio, 800, 100,
               [&] (int iteration)
               {
                   // A host adds an instance, runs it at another rate and removes it.
                   auto added = std::make_unique<ScorchboxAudioProcessor> ();
                   added->getParameterAt (ParamIndex::mods).setValueNotifyingHost (random.nextFloat ());
                   added->getParameterAt (ParamIndex::hq).setValueNotifyingHost ((float) (iteration % 2));
                   added->setRateAndBufferSizeDetails (96000.0, 128);
                   added->prepareToPlay (96000.0, 128);
                   juce::AudioBuffer<float> buffer (2, 128);
                   buffer.clear ();
                   juce::MidiBuffer midi;
                   added->processBlock (buffer, midi);
                   other.getParameterAt (ParamIndex::mods).setValueNotifyingHost (random.nextFloat ());
                   pump (2);
                   added.reset ();
               });
    secondRunning = false;
    second.join ();
    audio.stop ();

    EXPECT_EQ (audio.nonFiniteSamples (), 0);
    EXPECT_GT (secondBlocks.load (), 0);
}

TEST (ProcessorThreads, NewsArrivesWhileInstancesProcessAndTheirEditorsAreOpen)
{
    // A project with several instances opens: every one starts its download on
    // its news thread while audio and state calls already run, and every
    // editor's timer polls the store, whose own timer merges the download.
    LocalNewsService service;
    service.setAnswer ("/items", { 200, newstest::newsArray ({ { 501, "One", "https://k.example/1", "news" },
                                                               { 502, "Two", "https://k.example/2", "KRVPLG21I" },
                                                               { 503, "Three", "https://k.example/3", "news" } }) });
    newstest::ScopedNewsService localService (service.configFor ("/items"));

    constexpr int instanceCount = 4;
    std::vector<std::unique_ptr<ScorchboxAudioProcessor>> processors;
    std::vector<std::unique_ptr<juce::AudioProcessorEditor>> editors;
    for (int i = 0; i < instanceCount; ++i)
    {
        processors.push_back (std::make_unique<ScorchboxAudioProcessor> ());
        prepareAndRunOnce (*processors.back ());
        editors.emplace_back (processors.back ()->createEditorIfNeeded ());
        ASSERT_NE (editors.back (), nullptr);
    }

    AudioThread audio (*processors.front ());
    std::atomic<bool> stateThreadRunning{ true };
    std::thread stateThread (
        [&]
        {
            for (int call = 0; stateThreadRunning; ++call)
            {
                auto& processor = *processors[(size_t) call % processors.size ()];
                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
                processor.setStateInformation (saved.getData (), (int) saved.getSize ());
                std::this_thread::yield ();
            }
        });

    const auto allReady = [&]
    {
        for (const auto& processor : processors)
            if (!processor->getNewsStore ().isNewsReady ())
                return false;
        return true;
    };
    const bool ready = newstest::runMessageLoopUntil (allReady, 20000);
    pump (200); // a few more editor timer ticks after the last merge
    stateThreadRunning = false;
    stateThread.join ();
    audio.stop ();

    ASSERT_TRUE (ready);
    EXPECT_EQ (service.getRequests ().size (), (size_t) instanceCount);
    for (size_t i = 0; i < processors.size (); ++i)
    {
        const auto& store = processors[i]->getNewsStore ();
        EXPECT_EQ (store.getDownloadedItems ().size (), 3u) << i;
        auto* editor = dynamic_cast<ScorchboxAudioProcessorEditor*> (editors[i].get ());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getNewsComponent ().getBadge ().getCount (), store.getUnreadCount ()) << i;
    }
    EXPECT_EQ (audio.nonFiniteSamples (), 0);

    editors.clear ();
    processors.clear ();
}
