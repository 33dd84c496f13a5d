// The plug-in window and the audio together, as in a DAW: the editor opened and
// closed again and again while an audio thread keeps processing, and an open
// editor that must not change a single sample of the sound.

#include "HostedParameters.h"
#include "PluginLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
using korvinate::HostedParameters;
using korvinate::PluginLoader;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Runs the JUCE message loop on this thread for the given time, so posted messages and the
// editor's timers can fire.
void pump (int milliseconds)
{
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (milliseconds);
}

// Loads the VST3 bundle, prepares it and processes one silent block, then pumps 50 ms so that
// changes posted during the first prepare are delivered. If the load fails, it returns nullptr
// with the failure recorded.
std::unique_ptr<juce::AudioPluginInstance> loadRunning (PluginLoader& loader)
{
    juce::String error;
    auto plugin = loader.load (juce::File (SCORCHBOX_BUILT_VST3), sampleRate, blockSize, error);
    EXPECT_NE (plugin, nullptr) << error;
    if (plugin == nullptr)
        return plugin;
    plugin->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear ();
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);
    pump (50);
    return plugin;
}

// The returned pointer owns the editor; resetting it destroys the editor and closes its window.
std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioProcessor& plugin)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded ());
    if (editor != nullptr)
    {
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
    }
    return editor;
}

// The phase comes from the absolute position, so blocks filled at block * blockSize form one
// continuous 147 Hz sine of amplitude 0.3.
void fillInput (juce::AudioBuffer<float>& buffer, juce::int64 position)
{
    for (int channel = 0; channel < buffer.getNumChannels (); ++channel)
        for (int i = 0; i < buffer.getNumSamples (); ++i)
            buffer.setSample (channel, i,
                              0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 147.0 *
                                                       (double) (position + i) / sampleRate));
}
} // namespace

TEST (HostedEditorConformance, OpensAndClosesTwentyTimesWhileAnAudioThreadProcesses)
{
    PluginLoader loader;
    auto plugin = loadRunning (loader);
    ASSERT_NE (plugin, nullptr);
    const HostedParameters parameters (*plugin);

    // running stops the audio thread. blocks and faults are atomics because the audio thread
    // writes them while the main thread reads them at the end.
    std::atomic<bool> running{ true };
    std::atomic<int> blocks{ 0 }, faults{ 0 };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            // The loop runs until the main thread clears running, so the number of blocks depends
            // on timing.
            for (juce::int64 position = 0; running; position += blockSize)
            {
                fillInput (buffer, position);
                plugin->processBlock (buffer, midi);
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < blockSize; ++i)
                        if (!std::isfinite (buffer.getSample (channel, i)))
                            ++faults;
                ++blocks;
                // Roughly the pace of a real audio device, so that the window
                // and the audio share the machine the way they do in a DAW.
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto editor = openEditor (*plugin);
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (editor->isShowing ());
        // Host-side changes made while the editor is open. The last round, 19, leaves GAIN at
        // 19/20 and MODS at (19 % 4)/23 = 3/23, which the end of the test checks.
        parameters.find ("GAIN")->setValueNotifyingHost ((float) round / 20.0f);
        parameters.find ("MODS")->setValueNotifyingHost ((float) (round % 4) / 23.0f);
        pump (120); // two ticks of the editor's timer and more
        // Destroys the editor while the audio thread goes on processing; the 20 ms pump lets
        // teardown messages run before the next round.
        editor.reset ();
        pump (20);
    }
    running = false;
    audio.join ();

    EXPECT_EQ (faults.load (), 0);
    // With a 2 ms sleep per block and 20 rounds of about 140 ms each, far more than 20 blocks
    // should run. The check only proves that the audio thread actually processed.
    EXPECT_GT (blocks.load (), 20);
    EXPECT_FLOAT_EQ (parameters.find ("GAIN")->getValue (), 19.0f / 20.0f);
    EXPECT_FLOAT_EQ (parameters.find ("MODS")->getValue (), 3.0f / 23.0f);
}

TEST (HostedEditorConformance, AnOpenEditorDoesNotChangeTheSound)
{
    PluginLoader loader;
    // Two independent instances with the same settings; the one without an editor is the
    // reference.
    auto withEditor = loadRunning (loader), without = loadRunning (loader);
    ASSERT_TRUE (withEditor != nullptr && without != nullptr);
    for (auto* plugin : { withEditor.get (), without.get () })
    {
        HostedParameters (*plugin).find ("GAIN")->setValueNotifyingHost (0.8f);
        // Both instances get the same non-default settings before the comparison starts.
        HostedParameters (*plugin).find ("GATE")->setValueNotifyingHost (0.1f);
    }
    // Lets the parameter changes reach both instances before any audio is compared.
    pump (50);
    auto editor = openEditor (*withEditor);
    ASSERT_NE (editor, nullptr);

    juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 60; ++block)
    {
        fillInput (a, block * blockSize);
        // Both instances get an identical input block.
        b.makeCopyOf (a);
        withEditor->processBlock (a, midi);
        without->processBlock (b, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (a.getSample (channel, i), b.getSample (channel, i)) << "block " << block << " sample " << i;
        // The editor's timers run between the blocks.
        pump (block % 10 == 0 ? 60 : 2);
    }
    editor.reset ();
    pump (20);
}
